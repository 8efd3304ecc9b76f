#!/bin/sh
# Suffix index build (-f) of a 1,000,000-key forward index, timed against a
# byte-order sort of the same work-file lines, which the build runs inside.
#   sh bench/bench-revidx.sh [BUILDDIR] [KEYS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
keys=${2:-1000000}

if [ ! -x "$build/kotomaru" ] || [ ! -x "$build/mkrevbench" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOTOMARU_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target kotomaru mkrevbench >/dev/null
fi
sh "$(dirname "$0")/../tools/deps.sh" hyperfine time

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dict=$tmp/dict
mkdir "$tmp/work"
"$build/mkrevbench" "$dict" "$keys"
cd "$tmp/work"

# The lines the build sorts, from a first step run on its own.
"$build/kotomaru" "-d$dict" -f1 >/dev/null
mv work1.tmp "$tmp/lines.txt"

hyperfine --warmup 1 --runs 5 --export-csv "$tmp/times.csv" \
    -n build "'$build/kotomaru' '-d$dict' -f" \
    -n sort "LC_ALL=C sort '$tmp/lines.txt' > '$tmp/sorted.txt'"

# The result is checked, not only timed: as large as the forward index,
# every key present, leaf keys in ascending order, no work files left.
fwdsize=$(wc -c < "$dict/index/db100000.idx")
revsize=$(wc -c < db110000.idx)
[ "$fwdsize" -eq "$revsize" ] || { echo "size $revsize, forward $fwdsize" >&2; exit 1; }
[ ! -e work1.tmp ] && [ ! -e work2.tmp ] || { echo "work files left" >&2; exit 1; }
mv db110000.idx "$dict/index/"
"$build/kotomaru" "-d$dict" -r > "$tmp/keys.txt"
listed=$(LC_ALL=C grep -c ' ([0-9]*)$' "$tmp/keys.txt" || true)
[ "$listed" -eq "$keys" ] || { echo "$listed keys listed of $keys" >&2; exit 1; }
LC_ALL=C grep ' ([0-9]*)$' "$tmp/keys.txt" | LC_ALL=C sort -c || { echo "leaf keys out of order" >&2; exit 1; }

# Memory: the builder holds two pages whatever the index size. Its own
# steps are measured apart from STEP2, whose figure is the sort command's.
rm -f "$tmp/work/db110000.idx"
for step in 1 2 3; do
    rss=$(/usr/bin/time -f %M "$build/kotomaru" "-d$dict" -f$step 2>&1 >/dev/null | tail -n 1)
    case $step in
    2) echo "STEP2 (the sort command) peak resident size ${rss} KiB" ;;
    *) echo "STEP$step peak resident size ${rss} KiB for $keys keys" ;;
    esac
done

awk -F, 'NR > 1 { mean[$1] = $2 }
    END { printf "build %.3f s, sort %.3f s, ratio build/sort %.2f\n",
          mean["build"], mean["sort"], mean["build"] / mean["sort"] }' "$tmp/times.csv"
