#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
# native (g++, with the clients of quillet --check: Vim and pre-commit, and the README's
# transcripts), sanitizers (clang++), the plain paths without vector instructions
# natively and cross-built for aarch64 under qemu-user, Windows under Wine, a short
# fuzz run, the end-to-end table under Valgrind, and the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
step() { echo; echo "== $*"; }

build_preset() {
    cmake --preset "$1" -DBUILD_TESTING=ON >/dev/null
    cmake --build --preset "$1" -j "$jobs"
}

step "native release build (g++)"
build_preset release
ctest --preset release -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer build (clang++)"
build_preset asan
ctest --preset asan -j "$jobs"

# The plain and aarch64 presets build only the programs and the unit tests: what ctest runs.
step "plain C++ paths, without vector instructions (g++)"
build_preset plain
ctest --preset plain -j "$jobs"

step "end-to-end table under Valgrind"
QUILLET_E2E_WRAPPER="valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite" \
    ctest --preset release -L e2e -j "$jobs"

if [ -x scripts/test-windows.sh ]; then
    step "Windows build under Wine"
    scripts/test-windows.sh
fi

step "aarch64 cross build under qemu-user"
build_preset aarch64
ctest --preset aarch64 -j "$jobs"

step "fuzzing, briefly"
scripts/fuzz.sh "${QUILLET_FUZZ_SECONDS:-60}"

if [ -x scripts/test-package.sh ]; then
    step "packages"
    scripts/test-package.sh build/release build/windows
fi

echo
echo "== all tests passed"
