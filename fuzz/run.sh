#!/bin/sh
# Builds the fuzz targets with clang and runs each for a while, as many at a
# time as there are cores:
#   fuzz/run.sh [SECONDS [TARGET...]]     (30 seconds each, every target)
# Corpora grow in $FUZZBUILD/corpus/TARGET (seeds are written afresh to
# $FUZZBUILD/seeds); a crash, hang or sanitizer report is saved in
# $FUZZBUILD/artifacts as TARGET-crash-..., TARGET-timeout-..., and replays
# with: $FUZZBUILD/fuzz_TARGET FILE
# With FUZZSMOKE=1 every target starts from its seeds alone and what it
# finds new is thrown away (the short run of CI: the targets build and run).
set -eu
secs=${1:-30}
[ $# -gt 0 ] && shift
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZBUILD:-$top/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

# clang with its libFuzzer and sanitizer runtimes (Debian), when missing.
sh "$top/tools/deps.sh" clang++=clang \
    "/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a=libclang-rt-14-dev"

CXX=${CXX:-clang++} cmake -S "$top/fuzz" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"

targets=${*:-$("$build/mkseeds" --list)}
rm -rf "$build/seeds"
"$build/mkseeds" "$build/seeds"
mkdir -p "$build/artifacts"
corpora=$build/corpus
if [ "${FUZZSMOKE:-0}" = 1 ]; then
    corpora=$build/smoke-corpus
    rm -rf "$corpora"
fi

# One target: its log in $build/fuzz_TARGET.log, "TARGET" in $build/failed
# when it found something.
runone() {
    t=$1
    mkdir -p "$corpora/$t"
    if ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
        UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
        "$build/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        "$corpora/$t" "$build/seeds/$t" >/dev/null 2>"$build/fuzz_$t.log"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log")
        new=$(sed -n 's/^stat::new_units_added: *//p' "$build/fuzz_$t.log")
        echo "== fuzz_$t: $secs s, $runs runs, $new new inputs"
    else
        echo "== fuzz_$t: FINDING"
        tail -n 40 "$build/fuzz_$t.log"
        echo "$t" >>"$build/failed"
    fi
}

rm -f "$build/failed"
running=0
for t in $targets; do
    runone "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait
if [ -s "$build/failed" ]; then
    echo "fuzz: findings in: $(tr '\n' ' ' <"$build/failed")(see $build/artifacts and $build/fuzz_TARGET.log)"
    exit 1
fi
echo "fuzz: no findings"
