#!/usr/bin/env bash
# Fuzzes the checks and the rewriting passes for the given number of seconds (default 60),
# in JOBS processes side by side (default 1); further arguments go to libFuzzer.
#   scripts/fuzz.sh [SECONDS] [JOBS] [LIBFUZZER-FLAG...]
# The corpus grows in build/fuzz/corpus; a failing input lands in build/fuzz/artifacts and
# replays with: build/fuzz/bin/pipeline_fuzz build/fuzz/artifacts/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
shift $(($# < 2 ? $# : 2))

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
python3 tests/fuzz/seed_corpus.py build/fuzz/corpus

args=(-max_total_time="$seconds" -print_final_stats=1 -max_len=4096 -timeout=10
      -dict=tests/fuzz/pipeline_fuzz.dict -artifact_prefix=build/fuzz/artifacts/)
if [ "$jobs" -gt 1 ]; then
    args+=(-fork="$jobs")
fi
build/fuzz/bin/pipeline_fuzz "${args[@]}" "$@" build/fuzz/corpus
