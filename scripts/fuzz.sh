#!/usr/bin/env bash
# Fuzzes for the given number of seconds in all (default 60): five sixths of it the checks and
# the rewriting passes (pipeline_fuzz), the rest the language server: its framing and JSON
# layer (lsp_framing_fuzz), then the server over them (lsp_server_fuzz), half each; each in
# JOBS processes side by side (default 1). Further arguments go
# to libFuzzer.
#   scripts/fuzz.sh [SECONDS] [JOBS] [LIBFUZZER-FLAG...]
# The corpora grow in build/fuzz/corpus, build/fuzz/lsp-corpus and build/fuzz/lsp-server-corpus; a
# failing input lands in build/fuzz/artifacts and replays with:
# build/fuzz/bin/pipeline_fuzz build/fuzz/artifacts/crash-... (or the target of its run).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus build/fuzz/lsp-corpus build/fuzz/lsp-server-corpus build/fuzz/artifacts
python3 tests/fuzz/seed_corpus.py build/fuzz/corpus
cp tests/fuzz/lsp_framing_seeds/* build/fuzz/lsp-corpus/
cp tests/fuzz/lsp_server_seeds/* build/fuzz/lsp-server-corpus/

lsp_seconds=$((seconds / 6 > 0 ? seconds / 6 : 1))
pipeline_seconds=$((seconds - lsp_seconds > 0 ? seconds - lsp_seconds : 1))
server_seconds=$((lsp_seconds / 2 > 0 ? lsp_seconds / 2 : 1))
framing_seconds=$((lsp_seconds - server_seconds > 0 ? lsp_seconds - server_seconds : 1))

# fuzz TARGET SECONDS DICT CORPUS [FLAG...]
fuzz() {
    local target=$1 time=$2 dict=$3 corpus=$4
    shift 4
    local args=(-max_total_time="$time" -print_final_stats=1 -max_len=4096 -timeout=10
                -dict="$dict" -artifact_prefix=build/fuzz/artifacts/)
    if [ "$jobs" -gt 1 ]; then
        args+=(-fork="$jobs")
    fi
    "build/fuzz/bin/$target" "${args[@]}" "$@" "$corpus"
}

fuzz pipeline_fuzz "$pipeline_seconds" tests/fuzz/pipeline_fuzz.dict build/fuzz/corpus "$@"
fuzz lsp_framing_fuzz "$framing_seconds" tests/fuzz/lsp_framing_fuzz.dict build/fuzz/lsp-corpus "$@"
fuzz lsp_server_fuzz "$server_seconds" tests/fuzz/lsp_framing_fuzz.dict build/fuzz/lsp-server-corpus "$@"
