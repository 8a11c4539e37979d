#!/usr/bin/env bash
# Times quillet side by side with the input/output floor, cp, cat and Uncrustify on the same
# generated sources, and quillet --check (in the default, json and sarif reports, and with a
# baseline that records every problem of its source) beside the
# conversion and beside the check modes of
# Uncrustify, clang-format and cppcheck (those installed), prints tables with the targets,
# then runs the per-pass microbenchmarks, the reading of a 16 MB didOpen beside a memcpy, and
# quillet-lsp beside the check in memory, a round trip and quillet --check (bench/lsp_bench.cpp).
#
#   scripts/bench.sh
#   BASELINE=/path/to/other/bin/quillet scripts/bench.sh
#
# Environment: RUNS (timed runs of the fast tools, default 11), UNCRUSTIFY_RUNS (runs of each
# slow peer, default 3), PASS_BENCH_ARGS (extra flags for pass_bench), KEEP=1 keeps the scratch
# directory, BASELINE (another build of quillet, say of an earlier commit: timed in the same
# rounds on the 64 MB file and the 200 files, with its ratios beside the built one's).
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
baseline=
if [ -n "${BASELINE:-}" ]; then
    [ -x "$BASELINE" ] || { echo "bench: BASELINE=$BASELINE is not a program" >&2; exit 1; }
    baseline=$(realpath "$BASELINE")
fi

echo "== building (release preset)"
[ -f "$build/CMakeCache.txt" ] || cmake --preset release >/dev/null
if ! log=$(cmake --build --preset release --target quillet quillet-lsp gen_source io_floor pass_bench json_bench \
        lsp_bench 2>&1); then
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

# The check modes beside quillet --check, each run on all 200 files in one command. Each
# exits with 1 when it finds something to report. clang-tidy is no peer: it must compile
# each file, and the generated files include headers that do not exist.
declare -A check_command=(
    [uncrustify]="uncrustify -c uncrustify.cfg -l C -q --check"
    [clang-format]="clang-format --dry-run --Werror"
    [cppcheck]="cppcheck -q --error-exitcode=1"
)
check_peers=()
for peer in uncrustify clang-format cppcheck; do
    if command -v $peer >/dev/null; then
        check_peers+=("$peer")
    else
        echo "bench: $peer is not installed; its check row is skipped" >&2
    fi
done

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
# A blank before every line feed: every line breaks that rule once, and no other.
declare -A lines_of
generate_blank_ended() {  # generate_blank_ended NAME ARGS...: remembers the number of lines
    local counts
    counts=$("$bin/gen_source" --blank-ends "${@:2}")
    lines_of[$1]=${counts##*lines=}
    echo "   $1: $counts"
}
generate_blank_ended 4mb-blank --bytes $((4 * mib)) --seed 4 b4.cpp
generate_blank_ended 16mb-blank --bytes $((16 * mib)) --seed 16 b16.cpp
# A baseline that records every problem of the 16 MB one, for --check --baseline.
"$bin/quillet" --write-baseline b16-recorded.txt b16.cpp 2>/dev/null

declare -A source_bytes=(
    [1mb]=$(stat -c %s s1.cpp) [16mb]=$(stat -c %s s16.cpp) [64mb]=$(stat -c %s s64.cpp)
    [units]=$(cat "${units[@]}" | wc -c)
    [4mb-blank]=$(stat -c %s b4.cpp) [16mb-blank]=$(stat -c %s b16.cpp)
)
largest_unit=$(stat -c %s "${units[@]}" | sort -n | tail -1)
declare -A file_of=([1mb]=s1.cpp [16mb]=s16.cpp [64mb]=s64.cpp [4mb-blank]=b4.cpp [16mb-blank]=b16.cpp)

declare -A times peak

# run KEY CMD...: one timed run, stdout discarded; the wall time is appended to times[KEY].
# Returns the command's status.
run() {
    local key=$1
    shift
    local status=0
    local start=$EPOCHREALTIME
    "$@" >/dev/null || status=$?
    local end=$EPOCHREALTIME
    times[$key]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }') "
    return $status
}

# A check exits with 1 when it reports something; any other failure stops the bench.
found_problems() {  # found_problems STATUS WHAT
    [ "$1" -eq 1 ] || { echo "bench: $2 exited with $1" >&2; exit 1; }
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
# Returns the command's status.
measure() {
    local key=$1
    shift
    local status=0
    /usr/bin/time -v -o rss.txt "$@" >/dev/null || status=$?
    peak[$key]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' rss.txt)
    return $status
}

# timed_measure KEY CMD...: both at once, for the slow tools. Returns the command's status.
timed_measure() {
    local key=$1
    shift
    local status=0
    run "$key" /usr/bin/time -v -o rss.txt "$@" || status=$?
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' rss.txt)
    [ -n "${peak[$key]:-}" ] && [ "${peak[$key]}" -ge "$kb" ] || peak[$key]=$kb
    return $status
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
    if [ -n "$baseline" ] && [ "$size" = 64mb ]; then
        settle "${src%.cpp}.c"
        run "baseline/$size" "$baseline" "$src"
    fi
    settle floor.out
    run "floor/$size" "$bin/io_floor" "$src" floor.out
    settle cp.out
    run "cp/$size" cp "$src" cp.out
    run "cat/$size" cat "$src"
}

# fix_blank_ended SIZE: one timed quillet --fix of a fresh copy of the blank-ended file, which
# mends every line; the copy, made untimed, is settled first like every written file.
# fix_blank_ended SIZE [KEY PROGRAM]: the same with another build, timed under KEY.
fix_blank_ended() {
    local copy=fix-${file_of[$1]}
    rm -f "$copy"
    cp "${file_of[$1]}" "$copy"
    sync
    run "${2:-fix}/$1" "${3:-$bin/quillet}" --fix "$copy" 2>/dev/null ||
        { echo "bench: ${3:-quillet} --fix $copy exited with $?" >&2; exit 1; }
}

check_blank_ended() {  # check_blank_ended SIZE: one timed quillet --check, which finds problems
    settle
    run "check/$1" "$bin/quillet" --check "${file_of[$1]}" 2>/dev/null ||
        found_problems $? "quillet --check ${file_of[$1]}"
}

# The floor with its buffer mapped as huge pages, as quillet maps a large one: timed on the
# 64 MB file in the same rounds, beside the plain floor.
huge_floor_round() {
    settle floor.out
    run floor-huge/64mb "$bin/io_floor" --huge-pages s64.cpp floor.out
}

echo "== timing quillet${baseline:+, the baseline}, io_floor, cp, cat and quillet --check ($runs rounds, interleaved)"
for ((round = 1; round <= runs; ++round)); do
    for size in 1mb 16mb 64mb; do
        fast_tools $size
    done
    huge_floor_round
    settle units/*.c
    run quillet/units "$bin/quillet" "${units[@]}"
    if [ -n "$baseline" ]; then
        settle units/*.c
        run baseline/units "$baseline" "${units[@]}"
    fi
    settle
    run check/units "$bin/quillet" --check "${units[@]}"
    [ -z "$baseline" ] || run base-check/units "$baseline" --check "${units[@]}"
    for form in json sarif; do
        run "check-$form/units" "$bin/quillet" --check --output-format=$form "${units[@]}"
        run "check-$form/16mb-blank" "$bin/quillet" --check --output-format=$form b16.cpp 2>/dev/null ||
            found_problems $? "quillet --check --output-format=$form b16.cpp"
    done
    check_blank_ended 4mb-blank
    check_blank_ended 16mb-blank
    settle
    run recorded/16mb-blank "$bin/quillet" --check --baseline b16-recorded.txt b16.cpp 2>/dev/null ||
        { echo "bench: quillet --check --baseline b16-recorded.txt b16.cpp exited with $?" >&2; exit 1; }
    fix_blank_ended 4mb-blank
    fix_blank_ended 16mb-blank
    [ -z "$baseline" ] || fix_blank_ended 16mb-blank base-fix "$baseline"
done
if [ -n "$baseline" ]; then
    measure baseline/64mb "$baseline" s64.cpp
    measure baseline/units "$baseline" "${units[@]}"
    # Kept apart, to be compared with quillet's once quillet has written its own.
    mkdir baseline-out
    cp s64.c units/unit_*.c baseline-out/
fi
for size in 1mb 16mb 64mb; do
    measure "quillet/$size" "$bin/quillet" "${file_of[$size]}"
    measure "floor/$size" "$bin/io_floor" "${file_of[$size]}" floor.out
    measure "cp/$size" cp "${file_of[$size]}" cp.out
    measure "cat/$size" cat "${file_of[$size]}"
done
measure check/units "$bin/quillet" --check "${units[@]}"
for size in 4mb-blank 16mb-blank; do
    measure "check/$size" "$bin/quillet" --check "${file_of[$size]}" 2>/dev/null ||
        found_problems $? "quillet --check ${file_of[$size]}"
done
measure quillet/units "$bin/quillet" "${units[@]}"

# The page faults of the 64 MB conversion and of both floors: the minor and major faults that
# getrusage gives /usr/bin/time for the process, and its peak resident set.
declare -A faults
measure_faults() {  # measure_faults KEY CMD...
    local key=$1
    shift
    /usr/bin/time -v -o faults.txt "$@" >/dev/null
    faults[$key]=$(awk -F': ' '/page faults/ { sum += $2 } END { print sum }' faults.txt)
    peak[$key]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' faults.txt)
}
memory_tools=(quillet floor floor-huge)
[ -z "$baseline" ] || memory_tools=(quillet baseline floor floor-huge)
# quillet last, so that s64.c holds its own conversion for the checks below.
for tool in baseline floor floor-huge quillet; do
    case $tool in
    baseline)
        [ -n "$baseline" ] || continue
        settle s64.c
        measure_faults baseline/64mb "$baseline" s64.cpp
        ;;
    floor)
        settle floor.out
        measure_faults floor/64mb "$bin/io_floor" s64.cpp floor.out
        ;;
    floor-huge)
        settle floor.out
        measure_faults floor-huge/64mb "$bin/io_floor" --huge-pages s64.cpp floor.out
        ;;
    quillet)
        settle s64.c
        measure_faults quillet/64mb "$bin/quillet" s64.cpp
        ;;
    esac
done

# The destinations must have exactly the length the generator predicted.
for size in 1mb 16mb 64mb; do
    got=$(stat -c %s "${file_of[$size]%.cpp}.c")
    [ "$got" = "${expected[$size]}" ] ||
        { echo "bench: quillet wrote $got bytes for $size, expected ${expected[$size]}" >&2; exit 1; }
done
got=$(cat units/unit_*.c | wc -c)
[ "$got" = "${expected[units]}" ] ||
    { echo "bench: quillet wrote $got bytes for the units, expected ${expected[units]}" >&2; exit 1; }
if [ -n "$baseline" ]; then
    for file in s64.c units/unit_*.c; do
        cmp -s "$file" "baseline-out/${file##*/}" ||
            { echo "bench: note: the baseline's conversions differ from quillet's ($file)" >&2; break; }
    done
fi

# quillet --fix must have taken exactly the blanks before each line end away.
for size in 4mb-blank 16mb-blank; do
    sed 's/[ \t]*$//' "${file_of[$size]}" | cmp -s - "fix-${file_of[$size]}" ||
        { echo "bench: quillet --fix did not mend ${file_of[$size]} as expected" >&2; exit 1; }
done

# quillet --check must report each line of the blank-ended files once, in order, all with one
# message. reported[SIZE] holds the lines so reported and the number of messages seen.
declare -A reported
for size in 4mb-blank 16mb-blank; do
    src=${file_of[$size]}
    status=0
    "$bin/quillet" --check "$src" >reports.txt 2>/dev/null || status=$?
    found_problems $status "quillet --check $src"
    reported[$size]=$(awk -F: -v path="$src" '
        $1 == path && $2 == NR { ++lines }
        { sub(/^[^:]*:[^:]*:[^:]*: /, ""); messages[$0] }
        END { for (m in messages) ++kinds; print lines + 0, kinds + 0 }' reports.txt)
done

# The load on a shared machine drifts over the seconds a slow peer takes, so each of its runs
# is paired with quillet on the same input right after it; the ratios compare the pairs. One
# slow run spans seconds and evens out the machine's hiccups, which a quillet run of
# milliseconds may catch whole: a pair takes the best of three of those.
paired_quillet() {  # paired_quillet KEY OUTPUTS ARG...: the best of three runs of quillet ARG...
    local key=$1 outputs=$2
    shift 2
    local take
    # shellcheck disable=SC2086  # $outputs unquoted: a pattern of files
    for take in 1 2 3; do
        settle $outputs
        run "take/$key" "$bin/quillet" "$@"
        # The baseline's takes alternate with quillet's, so that both meet the same load.
        if [ -n "$baseline" ] && [ "$key" = paired/units ]; then
            settle $outputs
            run take/base-paired/units "$baseline" "$@"
        fi
    done
    local taken
    for taken in "$key" base-paired/units; do
        [ -n "${times[take/$taken]:-}" ] || continue
        times[$taken]+="$(best "take/$taken") "
        unset "times[take/$taken]"
    done
}
peers=
[ $have_uncrustify -eq 0 ] || peers="uncrustify's conversion"
if [ ${#check_peers[@]} -gt 0 ]; then
    listed=$(IFS=,; echo "${check_peers[*]}")
    peers+="${peers:+ and }the checks of ${listed//,/, }"
fi
if [ -n "$peers" ]; then
    echo "== timing $peers ($uncrustify_runs runs each, each followed by three of quillet${baseline:+ and of the baseline on the conversion})"
fi
uncrustify=(uncrustify -c uncrustify.cfg -l C -q --suffix .unc)
for ((round = 1; round <= uncrustify_runs; ++round)); do
    if [ $have_uncrustify -eq 1 ]; then
        settle units/*.unc
        timed_measure uncrustify/units "${uncrustify[@]}" "${units[@]}"
        paired_quillet paired/units "units/*.c" "${units[@]}"
        settle s1.cpp.unc
        timed_measure uncrustify/1mb "${uncrustify[@]}" s1.cpp
        paired_quillet paired/1mb s1.c s1.cpp
    fi
    for peer in "${check_peers[@]}"; do
        read -ra command <<<"${check_command[$peer]}"
        settle
        timed_measure "check-$peer/units" "${command[@]}" "${units[@]}" 2>/dev/null ||
            found_problems $? "$peer's check"
        paired_quillet "check-paired-$peer/units" "" --check "${units[@]}"
    done
done


echo
echo "== results (best and median wall seconds; MB = 1048576 bytes; paired: the best of three"
echo "   quillet runs right after each Uncrustify run)"
[ -z "$baseline" ] ||
    echo "   baseline: $baseline, in the same rounds; base-paired: its best of three beside paired's"
heading() { printf '%-13s %-27s %5s %10s %10s %10s %10s\n' tool input runs best median "MB/s" "peak MB"; }
row() {  # row TOOL SIZE NAME LABEL: the times of key TOOL/SIZE, shown as NAME
    local key=$1/$2
    [ -n "${times[$key]:-}" ] || return 0
    local count
    count=$(wc -w <<<"${times[$key]}")
    local peak_mb=-
    [ -z "${peak[$key]:-}" ] || peak_mb=$(calc %.1f "${peak[$key]} / 1024")
    printf '%-13s %-27s %5d %10.4f %10.4f %10.1f %10s\n' "$3" "$4" "$count" "$(best "$key")" \
        "$(median "$key")" "$(calc %.6f "${source_bytes[$2]} / $mib / $(median "$key")")" "$peak_mb"
}
heading
for size in 1mb 16mb 64mb; do
    label="${size%mb} MB ($(calc %.2f "${source_bytes[$size]} / $mib") MB)"
    for tool in quillet baseline floor cp cat uncrustify paired; do
        row $tool $size $tool "$label"
    done
done
units_label="200 files ($(calc %.2f "${source_bytes[units]} / $mib") MB)"
for tool in quillet baseline uncrustify paired base-paired; do
    row $tool units $tool "$units_label"
done

echo
echo "== check mode (quillet --check and each peer's check, writing nothing; paired: the best of"
echo "   three quillet --check runs right after each run of the peer above; blank ends: a blank"
echo "   before every line feed; recorded: with --baseline of all its problems)"
heading
row check units "quillet" "$units_label"
for form in json sarif; do
    row "check-$form" units "quillet $form" "$units_label"
done
for peer in "${check_peers[@]}"; do
    row "check-$peer" units "$peer" "$units_label"
    row "check-paired-$peer" units paired "$units_label"
done
for size in 4mb-blank 16mb-blank; do
    row check $size quillet "${size%mb-blank} MB, blank ends ($(calc %.2f "${source_bytes[$size]} / $mib") MB)"
done
for form in json sarif; do
    row "check-$form" 16mb-blank "quillet $form" "16 MB, blank ends"
done
row recorded 16mb-blank "recorded" "16 MB, blank ends"

echo
echo "== fix mode (quillet --fix of a copy of the blank-ended file: every line mended in place)"
for size in 4mb-blank 16mb-blank; do
    row fix $size quillet "${size%mb-blank} MB, blank ends ($(calc %.2f "${source_bytes[$size]} / $mib") MB)"
done

echo
echo "== targets (value: ratio of the medians, which decides; by best: ratio of the best times)"
printf '%-50s %9s %9s %10s  %s\n' measure value "by best" target verdict
target() { printf '%-50s %9s %9s %10s  %s\n' "$@"; }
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
if [ -n "$baseline" ]; then
    ratio_row "baseline / io_floor, 64 MB" baseline/64mb floor/64mb "" ""
    # The same floor divides both, so this is the one ratio over the other: held within 10%.
    ratio_row "quillet / baseline, 64 MB" quillet/64mb baseline/64mb "<=" 1.10
fi
ratio_row "quillet / cp, 64 MB (for reference)" quillet/64mb cp/64mb "" ""
ratio_row "quillet time(64 MB) / time(16 MB)" quillet/64mb quillet/16mb "<=" 4.5
if [ -n "$baseline" ]; then
    ratio_row "quillet / baseline, 200 files" quillet/units baseline/units "<=" 1.10
    ratio_row "quillet / baseline, --check of the 200 files" check/units base-check/units "<=" 1.10
    ratio_row "quillet / baseline, --fix 16 MB blank ends" fix/16mb-blank base-fix/16mb-blank \
        "<=" 1.10
fi
if [ $have_uncrustify -eq 1 ]; then
    ratio_row "uncrustify / quillet, 200 files" uncrustify/units paired/units ">=" 100
    if [ -n "$baseline" ]; then
        ratio_row "uncrustify / baseline, 200 files" uncrustify/units base-paired/units "" ""
        # The baseline's Uncrustify ratio over quillet's, both from the same Uncrustify runs.
        ratio_row "quillet / baseline, 200 files, paired" paired/units base-paired/units "<=" 1.10
    fi
    # "Far more" than on the 200 files: read as five times that target. Uncrustify's time
    # per MB on the one file is about 7.5 times its time on the 50 KB files here, which
    # bounds how far the ratio can grow for a tool that is linear with a cost per process.
    ratio_row "uncrustify / quillet, 1 MB file" uncrustify/1mb paired/1mb ">=" 500
else
    target "uncrustify / quillet" "-" "-" "" "SKIP"
fi
ratio_row "quillet --check / convert, 200 files" check/units quillet/units "<=" 1
for form in json sarif; do
    ratio_row "quillet --check $form / convert, 200 files" "check-$form/units" quillet/units "<=" 1.5
    ratio_row "--check $form / gcc, 16 MB blank ends (for reference)" "check-$form/16mb-blank" \
        check/16mb-blank "" ""
done
for peer in uncrustify clang-format cppcheck; do
    if [ -n "${times[check-$peer/units]:-}" ]; then
        ratio_row "$peer check / quillet --check, 200 files" "check-$peer/units" \
            "check-paired-$peer/units" "" ""
    else
        target "$peer check / quillet --check" "-" "-" "" "SKIP"
    fi
done
ratio_row "--check time(16 MB) / time(4 MB), blank ends" check/16mb-blank check/4mb-blank "<=" 4.5
ratio_row "--fix, 16 MB blank ends / conversion, 16 MB" fix/16mb-blank quillet/16mb "<=" 2
ratio_row "--check --baseline of all / --check, 16 MB blank" recorded/16mb-blank \
    check/16mb-blank "<=" 1.5
ratio_row "--fix time(16 MB) / time(4 MB), blank ends" fix/16mb-blank fix/4mb-blank "<=" 4.5
for size in 4mb-blank 16mb-blank; do
    read -r lines kinds <<<"${reported[$size]}"
    target "quillet --check lines reported, ${size%mb-blank} MB blank ends" "$lines" "-" \
        "= ${lines_of[$size]}" "$(verdict "$lines == ${lines_of[$size]} && $kinds == 1")"
done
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
echo "== memory, 64 MB (the medians of the rounds above; floor-huge: io_floor --huge-pages; faults:"
echo "   minor and major page faults, from getrusage; peak: resident set, / source: over its size)"
printf '%-13s %10s %10s %10s %10s %10s %10s %10s\n' tool median "/ floor" "/ huge" faults "/ floor" \
    "peak MB" "/ source"
for tool in "${memory_tools[@]}"; do
    key=$tool/64mb
    printf '%-13s %10.4f %10s %10s %10d %10s %10.1f %10.2f\n' "$tool" "$(median "$key")" \
        "$(time_ratio "$key" floor/64mb median)" "$(time_ratio "$key" floor-huge/64mb median)" \
        "${faults[$key]}" "$(calc %.2f "${faults[$key]} / ${faults[floor/64mb]}")" \
        "$(calc %.1f "${peak[$key]} / 1024")" "$(calc %.2f "${peak[$key]} * 1024 / ${source_bytes[64mb]}")"
done
echo
printf '%-50s %9s %9s %10s  %s\n' measure value "by best" target verdict
ratio_row "quillet / io_floor, 64 MB" quillet/64mb floor/64mb "<=" 1.5
ratio_row "quillet / io_floor --huge-pages, 64 MB" quillet/64mb floor-huge/64mb "" ""
ratio_row "io_floor --huge-pages / io_floor, 64 MB" floor-huge/64mb floor/64mb "" ""
fault_ratio=$(calc %.2f "${faults[quillet/64mb]} / ${faults[floor/64mb]}")
target "quillet / io_floor page faults, 64 MB" "$fault_ratio" "-" "<= 1.1" "$(verdict "$fault_ratio <= 1.1")"
rss_ratio=$(calc %.2f "${peak[quillet/64mb]} * 1024 / ${source_bytes[64mb]}")
target "quillet peak RSS / source, 64 MB" "$rss_ratio" "-" "<= 1.5" "$(verdict "$rss_ratio <= 1.5")"

echo
echo "== per-pass microbenchmarks (16 MB text in memory)"
# shellcheck disable=SC2086
"$bin/pass_bench" --work_dir="$scratch" ${PASS_BENCH_ARGS:-}

echo
echo "== the language server's JSON layer (a 16 MB source in a didOpen)"
"$bin/json_bench"

echo
echo "== quillet-lsp beside the check in memory, a round trip and quillet --check"
"$bin/lsp_bench" "$bin/quillet-lsp" "$bin/quillet"
