#!/usr/bin/env bash
# Fuzzes the checks and the rewriting passes for the given number of seconds (default 60).
#   scripts/fuzz.sh [SECONDS] [JOBS]
# The corpus grows in build/fuzz/corpus; crash inputs land in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus build/fuzz/artifacts
python3 tests/fuzz/seed_corpus.py build/fuzz/corpus

args=(-max_total_time="$seconds" -print_final_stats=1 -max_len=4096 -timeout=10
      -artifact_prefix=build/fuzz/artifacts/)
if [ "$jobs" -gt 1 ]; then
    args+=(-fork="$jobs" -ignore_crashes=0)
fi
build/fuzz/bin/pipeline_fuzz "${args[@]}" build/fuzz/corpus
