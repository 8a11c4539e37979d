#!/usr/bin/env bash
# Times quillet side by side with the input/output floor, cp, cat and Uncrustify on the same
# generated sources, prints a table with the targets, then runs the per-pass microbenchmarks.
#
#   scripts/bench.sh
#
# Environment: RUNS (timed runs of the fast tools, default 11), UNCRUSTIFY_RUNS (default 3),
# PASS_BENCH_ARGS (extra flags for pass_bench), KEEP=1 keeps the scratch directory.
# Sizes are in MB of 1048576 bytes; MB/s is computed from the median time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/release
bin=$build/bin
scratch=$root/build/bench-scratch
runs=${RUNS:-11}
uncrustify_runs=${UNCRUSTIFY_RUNS:-3}
mib=1048576

echo "== building (release preset)"
[ -f "$build/CMakeCache.txt" ] || cmake --preset release >/dev/null
if ! log=$(cmake --build --preset release --target quillet gen_source io_floor pass_bench 2>&1); then
    echo "$log" >&2
    exit 1
fi

if ! command -v uncrustify >/dev/null && [ "$(id -u)" -eq 0 ]; then
    echo "== installing uncrustify"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q --no-install-recommends uncrustify </dev/null >/dev/null ||
        { apt-get update -q </dev/null >/dev/null &&
          apt-get install -y -q --no-install-recommends uncrustify </dev/null >/dev/null; }
fi
have_uncrustify=0
command -v uncrustify >/dev/null && have_uncrustify=1
[ $have_uncrustify -eq 1 ] || echo "bench: uncrustify is missing (install it as root); its rows are skipped" >&2

rm -rf "$scratch"
mkdir -p "$scratch/units"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Only the comment conversion and its grouping; every other option keeps its default.
cat >uncrustify.cfg <<'EOF'
cmt_cpp_to_c = true
cmt_cpp_group = true
cmt_star_cont = true
EOF

echo "== generating sources"
declare -A expected
generate() {  # generate NAME ARGS...: runs gen_source, remembers the expected output size
    local name=$1
    shift
    local counts
    counts=$("$bin/gen_source" "$@")
    expected[$name]=${counts##*expected_bytes=}
    echo "   $name: $counts"
}
generate 1mb --bytes $((1 * mib)) --seed 1 s1.cpp
generate 16mb --bytes $((16 * mib)) --seed 16 s16.cpp
generate 64mb --bytes $((64 * mib)) --seed 64 s64.cpp
generate units --bytes 51200 --seed 1000 --files 200 units
units=(units/unit_*.cpp)

declare -A source_bytes=(
    [1mb]=$(stat -c %s s1.cpp) [16mb]=$(stat -c %s s16.cpp) [64mb]=$(stat -c %s s64.cpp)
    [units]=$(cat "${units[@]}" | wc -c)
)
largest_unit=$(stat -c %s "${units[@]}" | sort -n | tail -1)
declare -A file_of=([1mb]=s1.cpp [16mb]=s16.cpp [64mb]=s64.cpp)

declare -A times peak

# run KEY CMD...: one timed run, stdout discarded; the wall time is appended to times[KEY].
run() {
    local key=$1
    shift
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    times[$key]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') "
}

# Statistics over the recorded runs.
best() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | head -1; }
median() {
    tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g |
        awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
verdict() { awk "BEGIN { print ($1) ? \"PASS\" : \"FAIL\" }"; }

# measure KEY CMD...: one run under /usr/bin/time -v for the peak resident set.
measure() {
    local key=$1
    shift
    /usr/bin/time -v -o rss.txt "$@" >/dev/null
    peak[$key]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' rss.txt)
}

# timed_measure KEY CMD...: both at once, for the slow tool.
timed_measure() {
    local key=$1
    shift
    run "$key" /usr/bin/time -v -o rss.txt "$@"
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' rss.txt)
    [ -n "${peak[$key]:-}" ] && [ "${peak[$key]}" -ge "$kb" ] || peak[$key]=$kb
}

# Every timed run writes fresh files and starts with nothing left to flush: the previous
# round's outputs are removed and written back first, untimed. Truncating a file written
# moments before makes ext4 flush its pending data, and pending data throttles new writes;
# either would time an earlier run's writes instead of this one's.
settle() {  # settle FILE...: removes the files, then flushes what is pending
    rm -f "$@"
    sync
}

fast_tools() {  # fast_tools SIZE: one round of every fast tool on one input
    local size=$1 src=${file_of[$1]}
    settle "${src%.cpp}.c"
    run "quillet/$size" "$bin/quillet" "$src"
    settle floor.out
    run "floor/$size" "$bin/io_floor" "$src" floor.out
    settle cp.out
    run "cp/$size" cp "$src" cp.out
    run "cat/$size" cat "$src"
}

echo "== timing quillet, io_floor, cp and cat ($runs rounds, interleaved)"
for ((round = 1; round <= runs; ++round)); do
    for size in 1mb 16mb 64mb; do
        fast_tools $size
    done
    settle units/*.c
    run quillet/units "$bin/quillet" "${units[@]}"
done
for size in 1mb 16mb 64mb; do
    measure "quillet/$size" "$bin/quillet" "${file_of[$size]}"
    measure "floor/$size" "$bin/io_floor" "${file_of[$size]}" floor.out
    measure "cp/$size" cp "${file_of[$size]}" cp.out
    measure "cat/$size" cat "${file_of[$size]}"
done
measure quillet/units "$bin/quillet" "${units[@]}"

# The destinations must have exactly the length the generator predicted.
for size in 1mb 16mb 64mb; do
    got=$(stat -c %s "${file_of[$size]%.cpp}.c")
    [ "$got" = "${expected[$size]}" ] ||
        { echo "bench: quillet wrote $got bytes for $size, expected ${expected[$size]}" >&2; exit 1; }
done
got=$(cat units/unit_*.c | wc -c)
[ "$got" = "${expected[units]}" ] ||
    { echo "bench: quillet wrote $got bytes for the units, expected ${expected[units]}" >&2; exit 1; }

if [ $have_uncrustify -eq 1 ]; then
    echo "== timing uncrustify ($uncrustify_runs runs each, each followed by three of quillet)"
    uncrustify=(uncrustify -c uncrustify.cfg -l C -q --suffix .unc)
    # The load on a shared machine drifts over the seconds Uncrustify takes, so each of its
    # runs is paired with quillet on the same input right after it; the ratios compare the
    # pairs. One Uncrustify run spans seconds and evens out the machine's hiccups, which a
    # quillet run of milliseconds may catch whole: a pair takes the best of three of those.
    paired_quillet() {  # paired_quillet KEY OUTPUTS SOURCE...: the best of three runs
        local key=$1 outputs=$2
        shift 2
        local take
        for take in 1 2 3; do
            settle $outputs  # unquoted: a pattern of files
            run "take/$key" "$bin/quillet" "$@"
        done
        times[$key]+="$(best "take/$key") "
        unset "times[take/$key]"
    }
    for ((round = 1; round <= uncrustify_runs; ++round)); do
        settle units/*.unc
        timed_measure uncrustify/units "${uncrustify[@]}" "${units[@]}"
        paired_quillet paired/units "units/*.c" "${units[@]}"
        settle s1.cpp.unc
        timed_measure uncrustify/1mb "${uncrustify[@]}" s1.cpp
        paired_quillet paired/1mb s1.c s1.cpp
    done
fi


echo
echo "== results (best and median wall seconds; MB = 1048576 bytes; paired: the best of three"
echo "   quillet runs right after each Uncrustify run)"
printf '%-11s %-22s %5s %10s %10s %10s %10s\n' tool input runs best median "MB/s" "peak MB"
row() {  # row TOOL SIZE LABEL
    local key=$1/$2
    [ -n "${times[$key]:-}" ] || return 0
    local count
    count=$(wc -w <<<"${times[$key]}")
    local peak_mb=-
    [ -z "${peak[$key]:-}" ] || peak_mb=$(calc %.1f "${peak[$key]} / 1024")
    printf '%-11s %-22s %5d %10.4f %10.4f %10.1f %10s\n' "$1" "$3" "$count" "$(best "$key")" \
        "$(median "$key")" "$(calc %.6f "${source_bytes[$2]} / $mib / $(median "$key")")" "$peak_mb"
}
for size in 1mb 16mb 64mb; do
    label="${size%mb} MB ($(calc %.2f "${source_bytes[$size]} / $mib") MB)"
    for tool in quillet floor cp cat uncrustify paired; do
        row $tool $size "$label"
    done
done
for tool in quillet uncrustify paired; do
    row $tool units "200 files ($(calc %.2f "${source_bytes[units]} / $mib") MB)"
done

echo
echo "== targets (value: ratio of the medians, which decides; by best: ratio of the best times)"
printf '%-46s %9s %9s %10s  %s\n' measure value "by best" target verdict
target() { printf '%-46s %9s %9s %10s  %s\n' "$@"; }
# time_ratio NUMERATOR DENOMINATOR STAT: the ratio of the two keys' STAT times.
time_ratio() { calc %.2f "$($3 "$1") / $($3 "$2")"; }
ratio_row() {  # ratio_row LABEL NUMERATOR DENOMINATOR OPERATOR LIMIT
    local by_median by_best
    by_median=$(time_ratio "$2" "$3" median)
    by_best=$(time_ratio "$2" "$3" best)
    if [ -n "$4" ]; then
        target "$1" "$by_median" "$by_best" "$4 $5" "$(verdict "$by_median $4 $5")"
    else
        target "$1" "$by_median" "$by_best" "" ""
    fi
}
ratio_row "quillet / io_floor, 64 MB" quillet/64mb floor/64mb "<=" 5
ratio_row "quillet / cp, 64 MB (for reference)" quillet/64mb cp/64mb "" ""
ratio_row "quillet time(64 MB) / time(16 MB)" quillet/64mb quillet/16mb "<=" 4.5
if [ $have_uncrustify -eq 1 ]; then
    ratio_row "uncrustify / quillet, 200 files" uncrustify/units paired/units ">=" 100
    # "Far more" than on the 200 files: read as five times that target. Uncrustify's time
    # per MB on the one file is about 7.5 times its time on the 50 KB files here, which
    # bounds how far the ratio can grow for a tool that is linear with a cost per process.
    ratio_row "uncrustify / quillet, 1 MB file" uncrustify/1mb paired/1mb ">=" 500
else
    target "uncrustify / quillet" "-" "-" "" "SKIP"
fi
# Peak RSS at most 2.2 x the source + 16 MB; one file is in memory at a time, so the largest
# source sets the limit.
for size in 1mb 16mb 64mb units; do
    largest=${source_bytes[$size]} label="${size%mb} MB"
    [ $size = units ] && largest=$largest_unit label="200 files"
    limit=$(calc %.1f "(2.2 * $largest + 16 * $mib) / $mib")
    used=$(calc %.1f "${peak[quillet/$size]} / 1024")
    target "quillet peak RSS MB, $label" "$used" "-" "<= $limit" "$(verdict "$used <= $limit")"
done

echo
echo "== per-pass microbenchmarks (16 MB text in memory)"
# shellcheck disable=SC2086
"$bin/pass_bench" --work_dir="$scratch" ${PASS_BENCH_ARGS:-}
