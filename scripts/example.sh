#!/usr/bin/env bash
# Builds quillet and converts a copy of the bundled example, shows the result, then compiles
# the converted text with its headers and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
if [ ${#need[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "example: missing Debian packages: ${need[*]} (sudo apt-get install ${need[*]})" >&2
        exit 1
    fi
    apt-get update -q </dev/null && apt-get install -y -q --no-install-recommends "${need[@]}" </dev/null
fi

# A build of its own, without the tests, so that nothing else needs installing.
cmake --preset release -B build/example-release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/example-release --target quillet >/dev/null

work=build/example
rm -rf "$work" && mkdir -p "$work"
cp examples/greeting.cpp examples/greeting.h examples/tchar_stand_in.h "$work/"
cd "$work"
echo "\$ quillet greeting.cpp"
../example-release/bin/quillet greeting.cpp
echo
echo "\$ cat greeting.c   # written beside the copy in $work/"
cat greeting.c
echo
echo "\$ cc -std=c99 -Wall -Werror -o greeting greeting.c && ./greeting"
cc -std=c99 -Wall -Werror -o greeting greeting.c
./greeting
