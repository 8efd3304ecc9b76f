#!/bin/sh
# Builds the fuzz targets with clang and runs each in turn for a while:
#   fuzz/run.sh [SECONDS [TARGET...]]     (30 seconds each, every target)
# Corpora grow in $FUZZBUILD/corpus/TARGET (seeds are written afresh to
# $FUZZBUILD/seeds); a crash, hang or sanitizer report is saved in
# $FUZZBUILD/artifacts as TARGET-crash-..., TARGET-timeout-..., and replays
# with: $FUZZBUILD/fuzz_TARGET FILE
set -eu
secs=${1:-30}
[ $# -gt 0 ] && shift
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZBUILD:-$top/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

CXX=${CXX:-clang++} cmake -S "$top/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"

targets=${*:-"idx lst dat inf links dhlink dn sls gaiji kana search"}
rm -rf "$build/seeds"
"$build/mkseeds" "$build/seeds"
mkdir -p "$build/artifacts"
failed=""
for t in $targets; do
    seeds=$t
    [ "$t" = links ] && seeds=inf
    mkdir -p "$build/corpus/$t"
    echo "== fuzz_$t: $secs s"
    if ! ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
        "$build/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=64 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        "$build/corpus/$t" "$build/seeds/$seeds" 2>"$build/fuzz_$t.log"; then
        failed="$failed $t"
        tail -n 40 "$build/fuzz_$t.log"
    else
        grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$build/fuzz_$t.log" || true
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz: findings in:$failed (see $build/artifacts and $build/fuzz_TARGET.log)"
    exit 1
fi
echo "fuzz: no findings"
