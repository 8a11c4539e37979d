#!/usr/bin/env bash
# Cross-builds the windows preset and runs all its tests under a fresh, headless Wine:
# the unit tests, every end-to-end case and yesbox's tests, and the language server driven by
# the protocol's client; then packs the zip and uses it
# at the cmd.exe prompt as the README's Windows section says.
#   scripts/test-windows.sh [--jobs N] [ctest arguments...]   (N: the build's jobs; default the cores)
set -euo pipefail
cd "$(dirname "$0")/.."

session=build/windows-wine
jobs=$(nproc)
if [ "${1:-}" = --jobs ]; then
    jobs=$2
    shift 2
fi

# The session boots while the build runs; it is stopped however the run ends, and
# ctest's status stays the script's.
mkdir -p "$session"
scripts/wine-session.sh start "$session" >"$session/start.log" 2>&1 &
starting=$!
stop_session() {
    wait "$starting" 2>/dev/null || true
    scripts/wine-session.sh stop "$session"
}
trap stop_session EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "== windows"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

if ! wait "$starting"; then
    cat "$session/start.log" >&2
    exit 1
fi
# shellcheck disable=SC1091
. "$session/wine-env.sh"
ctest --preset windows "$@"

echo "== the language server under Wine"
python3 tests/clients/lsp/lsp_protocol.py --wine=/usr/lib/wine/wine64 \
    build/windows/bin/quillet-lsp.exe build/windows/bin/quillet.exe

echo "== the zip at the prompt"
rm -f build/windows/packages/quillet-*-win64.zip
(cd build/windows && cpack -G ZIP) >build/windows/cpack-zip.log 2>&1 || { cat build/windows/cpack-zip.log >&2; exit 1; }
echo "== the links of the zip's pages"
python3 tests/docs/zip_links.py "$(ls build/windows/packages/quillet-*-win64.zip)"
python3 tests/e2e/zip_at_prompt.py --wrapper /usr/lib/wine/wine64 \
    --zip "$(ls build/windows/packages/quillet-*-win64.zip)"
