#!/usr/bin/env bash
# Cross-builds the windows preset and runs all its tests under a fresh, headless Wine:
# the unit tests, every end-to-end case and yesbox's tests.
#   scripts/test-windows.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

session=build/windows-wine
jobs=$(nproc)

scripts/wine-session.sh start "$session"
# The server and the display go, however the run ends; ctest's status stays the script's.
trap 'scripts/wine-session.sh stop "$session"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# shellcheck disable=SC1091
. "$session/wine-env.sh"

echo "== windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows "$@"
