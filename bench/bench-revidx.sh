#!/bin/sh
# Suffix index build (-f) against the C locale's sort of the build's own work
# lines, on the real dictionary (make realdict), on it four and sixteen times
# over (make realdict4x, realdict16x: SCALES, 1 4 16, says which) and on a
# synthetic one larger than the build's memory budget
# (tools/mkrevbench), with hyperfine: medians with min and max, the ratio of
# the medians, each side's peak resident size (the build's split into
# anonymous and file-backed, bench/rss), and the growth from scale to scale.
# Every built index is checked byte for byte against the one the steps run
# one at a time make through the host's sort.
#   sh bench/bench-revidx.sh [BUILDDIR] [KEYS]
# KEYS: keys of the synthetic dictionary (default 1000000; 0 leaves it out).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
keys=${2:-1000000}
runs=${RUNS:-10}

if [ ! -x "$build/kotomaru" ] || [ ! -x "$build/mkrevbench" ] || [ ! -x "$build/kotomaru-mkdict" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOTOMARU_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
fi
sh "$root/tools/deps.sh" hyperfine time
[ -d "$build/realdict" ] || sh "$root/tools/realdict.sh" "$build" "$build/realdict"
scales=${SCALES:-1 4 16}
for scale in $scales; do
    [ "$scale" = 1 ] && continue
    [ -d "$build/realdict${scale}x" ] || sh "$root/tools/realdict.sh" "$build" "$build/realdict${scale}x" "$scale"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prog=$build/kotomaru
g++ -O2 "$root/bench/rss.cpp" -o "$tmp/rss"

# One dictionary: LABEL DICT. Prints its line and keeps the medians for the
# growth line in $tmp/LABEL.medians.
measure() {
    label=$1 dict=$2 w=$tmp/$1
    mkdir -p "$w/steps" "$w/build"
    # The work lines from STEP1 on its own; the reference index from them
    # through the host's sort and STEP3.
    (cd "$w/steps" && "$prog" "-d$dict" -f1 >/dev/null)
    mv "$w/steps/work1.tmp" "$w/lines.txt"
    LC_ALL=C sort "$w/lines.txt" >"$w/steps/work2.tmp"
    (cd "$w/steps" && "$prog" "-d$dict" -f3 >/dev/null)
    (cd "$w/build" && "$prog" "-d$dict" -f >/dev/null)
    cmp -s "$w/build/db110000.idx" "$w/steps/db110000.idx" ||
        { echo "$label: -f differs from -f1, sort, -f3" >&2; exit 1; }
    left=$(ls -A "$w/build" | grep -v '^db110000\.idx$' || true)
    [ -z "$left" ] || { echo "$label: -f left $left" >&2; exit 1; }
    lines=$(wc -l <"$w/lines.txt")

    (cd "$w/build" && hyperfine -N --warmup 2 --runs "$runs" --export-csv "$w/times.csv" \
        -n build "$prog -d$dict -f" \
        -n sort "env LC_ALL=C sort $w/lines.txt -o $w/sorted.txt" >/dev/null)
    rss=$(cd "$w/build" && "$tmp/rss" "$prog" "-d$dict" -f 2>&1 >/dev/null | tail -n 1)
    srss=$(/usr/bin/time -f %M env LC_ALL=C sort "$w/lines.txt" -o "$w/sorted.txt" 2>&1 | tail -n 1)
    # hyperfine's columns: command,mean,stddev,median,user,system,min,max (seconds)
    awk -F, -v label="$label" -v lines="$lines" -v rss="$rss" -v srss="$srss" \
        -v keep="$tmp/$label.medians" 'NR > 1 { med[$1] = $4; lo[$1] = $7; hi[$1] = $8 }
        END {
            split(rss, r, " ")
            printf "%-10s %8d lines  -f %6.1f ms (%.1f..%.1f)  sort %6.1f ms (%.1f..%.1f)  ratio %.2f  peak -f %d KiB (anonymous %d, file-backed %d), sort %d KiB\n",
                label, lines, med["build"] * 1000, lo["build"] * 1000, hi["build"] * 1000,
                med["sort"] * 1000, lo["sort"] * 1000, hi["sort"] * 1000,
                med["build"] / med["sort"], r[1], r[2], r[3], srss
            printf "%s %s\n", med["build"], med["sort"] > keep
        }' "$w/times.csv"
}

echo "suffix index build (-f) against LC_ALL=C sort of its work lines; medians (min..max) of $runs runs"
line=growth
prev=""
for scale in $scales; do
    d=$build/realdict
    [ "$scale" = 1 ] || d=$build/realdict${scale}x
    measure "${scale}x" "$d"
    read -r b s <"$tmp/${scale}x.medians"
    [ -n "$prev" ] && line="$line $(awk -v b0="${prev% *}" -v s0="${prev#* }" -v b="$b" -v s="$s" \
        -v n="$pscale->${scale}x" 'BEGIN { printf "%s: -f %.2fx, sort %.2fx;", n, b / b0, s / s0 }')"
    prev="$b $s"
    pscale=${scale}x
done
echo "$line"

if [ "$keys" -gt 0 ]; then
    "$build/mkrevbench" "$tmp/synthetic" "$keys" >/dev/null
    measure synthetic "$tmp/synthetic"
fi
