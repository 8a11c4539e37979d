#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# native (g++, with the clients of quillet --check: Vim and pre-commit, and the README's
# transcripts), the fuzz target's seeds and a short fuzz run, sanitizers (clang++), the plain
# paths without vector instructions natively, the end-to-end table under Valgrind, the
# mutation check, Windows under Wine, the plain paths cross-built for aarch64 under
# qemu-user, and the packages.
#
#   scripts/test.sh [--jobs N]    N: the parallel jobs of every build and test (default: the cores)
#
# Each stage prints its name and, when it ends, its result and time; its whole output goes
# to build/test-logs/STAGE.log, whose last lines are shown when it fails. A failed stage
# does not stop the later ones; the run ends with one line per stage and fails if any did.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
while [ $# -gt 0 ]; do
    case $1 in
    --jobs) jobs=${2:-}; shift 2 || shift ;;
    --jobs=*) jobs=${1#--jobs=}; shift ;;
    *) echo "test.sh: unknown argument '$1'; usage: scripts/test.sh [--jobs N]" >&2; exit 2 ;;
    esac
done
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "test.sh: --jobs takes a whole number of 1 or more" >&2
    exit 2
fi
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
summary=()
failed=0

clock() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# stage NAME COMMAND...: runs the command, its output into the stage's log.
stage() {
    local name=$1 slug log status began
    shift
    slug=$(tr -cs 'a-z0-9' '-' <<<"${name,,}")
    slug=${slug%-}
    log=$logs/${slug#-}.log
    echo "== $name"
    began=$SECONDS
    # In the background, so that errexit holds inside the command (an if would lift it).
    "$@" >"$log" 2>&1 &
    if wait $!; then
        status=passed
    else
        status=failed
        failed=1
        tail -n 40 "$log" | sed 's/^/   | /'
    fi
    # What ctest and the runners say of the tests that did not run.
    grep -E '^[0-9]+% tests passed|\(Skipped\)|^[0-9]+ of [0-9]+ mutations|^Done [0-9]+ runs' \
        "$log" | sed 's/^/   /' || true
    echo "   $status in $(clock $((SECONDS - began))) (log: $log)"
    summary+=("$(printf '%-62s %s in %s' "$name" "$status" "$(clock $((SECONDS - began)))")")
}

skip_stage() {
    echo "== $1: skipped, $2"
    summary+=("$(printf '%-62s skipped: %s' "$1" "$2")")
}

build_preset() {
    cmake --preset "$1" -DBUILD_TESTING=ON
    cmake --build --preset "$1" -j "$jobs"
}

preset_stage() {
    build_preset "$1"
    ctest --preset "$1" -j "$jobs"
}

fuzz_stage() {
    cmake --preset fuzz
    cmake --build --preset fuzz -j "$jobs"
    ctest --preset fuzz
    scripts/fuzz.sh "$1"
}

valgrind_stage() {
    # No gdb server: a run the kill test ends by SIGKILL would leave its files in /tmp, and a later
    # run of another user with the same process number could not make its own.
    QUILLET_E2E_WRAPPER="valgrind -q --vgdb=no --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite" \
        ctest --preset release -L e2e -j "$jobs"
}

stage "installing what is missing" scripts/install-deps.sh
stage "native release build (g++)" preset_stage release
fuzz_seconds=${QUILLET_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
    stage "fuzz target: its seeds, then ${fuzz_seconds} s of fuzzing" fuzz_stage "$fuzz_seconds"
else
    skip_stage "fuzz target" "QUILLET_FUZZ_SECONDS is 0"
fi
stage "AddressSanitizer + UndefinedBehaviorSanitizer build (clang++)" preset_stage asan
# The plain and aarch64 presets build only the programs and the unit tests: what ctest runs.
stage "plain C++ paths, without vector instructions (g++)" preset_stage plain
stage "end-to-end table under Valgrind" valgrind_stage
stage "mutation check" tests/mutations/run_mutations.py --jobs "$jobs"
stage "Windows build under Wine" scripts/test-windows.sh --jobs "$jobs" -j "$jobs"
stage "aarch64 cross build under qemu-user" preset_stage aarch64
stage "packages" scripts/test-package.sh build/release build/windows

echo
for line in "${summary[@]}"; do
    echo "$line"
done
if [ "$failed" -ne 0 ]; then
    echo "== some stages failed"
    exit 1
fi
echo "== all tests passed"
