#!/usr/bin/env bash
# Full print with UTF-8 output (-cu) against the same print in Shift-JIS, and
# against the Shift-JIS print piped through iconv(1) to UTF-8.
set -euo pipefail
build=${1:-build}
entries=${BENCH_ENTRIES:-200000}
sh "$(dirname "$0")/../tools/deps.sh" hyperfine
for t in kotomaru mkbench; do
    [ -x "$build/$t" ] || { echo "bench-utf8: $build/$t not built" >&2; exit 1; }
done
bin=$(cd "$build" && pwd)/kotomaru
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/mkbench" "$work" "$entries" >/dev/null
export LC_ALL=C
csv=$work/utf8.csv
hyperfine --style none --warmup 3 --min-runs 10 --export-csv "$csv" \
    "$bin -d$work -p >/dev/null" \
    "$bin -d$work -cu -p >/dev/null" \
    "$bin -d$work -p | iconv -f CP932 -t UTF-8 >/dev/null" 2>/dev/null
awk -F, 'NR == 2 { s = $2 } NR == 3 { u = $2 } NR == 4 { i = $2 }
    END {
        printf "print-sjis       %8.2f ms\n", s * 1000
        printf "print-utf8       %8.2f ms   ratio to sjis %5.2f (target below 1.5)\n", u * 1000, u / s
        printf "sjis | iconv     %8.2f ms   ratio utf8 / pipe %5.2f (target below 1)\n", i * 1000, u / i
    }' "$csv"
