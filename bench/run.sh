#!/bin/sh
# Every benchmark of bench/ against one build, on the real dictionary
# (make realdict) and on the same four and sixteen times over (make
# realdict4x, realdict16x: 2.3 GB), made first when they are missing (SCALES,
# default "1 4 16", the scales measured):
#   sh bench/run.sh [BUILD-DIR]
# bench-lookup.sh   exact lookup per process against look(1), net of process start
# bench-print.sh    the full print in every output code against iconv(1) and cat(1)
# bench-search.sh   prefix search against grep -c over the same keys
# bench-revidx.sh   the suffix index build against sort(1) of its work lines
# and the other bench-*.sh. Each prints its figures as medians with min and
# max, a ratio line per goal and a 1x to 4x to 16x growth line per
# operation. With BASELINE=OTHER-BUILD, bench-versus.sh sets this build
# against that one side by side. ROUNDS and RUNS (see lib.sh) trade time for
# steadier figures.
build=${1:-build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
dir=$(dirname "$0")
root=$(cd "$dir/.." && pwd)
for scale in ${SCALES:-1 4 16}; do
    target=realdict
    [ "$scale" = 1 ] || target=realdict${scale}x
    [ -f "$build/$target/data/dh01.dat" ] && continue
    echo "== making $build/$target"
    make -C "$root" BUILD="$build" $target >/dev/null 2>&1 || exit 1
done
status=0
for b in bench-lookup.sh bench-print.sh bench-search.sh bench-revidx.sh; do
    [ -f "$dir/$b" ] || continue
    echo "== $b"
    bash "$dir/$b" "$build" || status=1
done
for b in "$dir"/bench-*.sh; do
    case $(basename "$b") in
    bench-lookup.sh | bench-print.sh | bench-search.sh | bench-revidx.sh) continue ;;
    bench-versus.sh)
        [ -n "${BASELINE:-}" ] || continue
        echo "== bench-versus.sh $BASELINE"
        bash "$b" "$BASELINE" "$build" || status=1
        continue
        ;;
    esac
    echo "== $(basename "$b")"
    bash "$b" "$build" || status=1
done
exit $status
