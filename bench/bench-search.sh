#!/usr/bin/env bash
# Word search and full print on a generated dictionary of 200,000 entries,
# timed against the same work done by standard tools: `look` on a sorted key
# file for the lookups, `cat` and `iconv` over the same text for -p.
set -euo pipefail
build=${1:-build}
entries=${BENCH_ENTRIES:-200000}
sh "$(dirname "$0")/../tools/deps.sh" hyperfine time
for t in kotomaru mkbench; do
    [ -x "$build/$t" ] || { echo "bench-search: $build/$t not built" >&2; exit 1; }
done
bin=$(cd "$build" && pwd)/kotomaru
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/mkbench" "$work" "$entries"
# shellcheck disable=SC1091
. "$work/terms"
export LC_ALL=C

# Times two commands (run without a shell, so the words are split by
# hyperfine) and prints their means and the ratio kotomaru / tool.
compare() {
    local name=$1 ours=$2 theirs=$3 csv=$work/$1.csv
    hyperfine -N --style none --warmup 3 --min-runs 10 --export-csv "$csv" "$ours" "$theirs" 2>/dev/null
    awk -F, -v name="$name" 'NR == 2 { a = $2 } NR == 3 { b = $2 }
        END { printf "%-16s kotomaru %8.2f ms   tool %8.2f ms   ratio %6.2f\n", name, a * 1000, b * 1000, a / b }' "$csv"
}

compare exact "$bin -d$work $exact" "look '$exactkey	' $work/keys.txt"
compare prefix "$bin -d$work $prefix*" "look $prefixkey $work/keys.txt"
compare prefix-keys "$bin -d$work -x $prefix*" "look $prefixkey $work/keys.txt"
compare print-sjis "$bin -d$work -p" "cat $work/text.sjis"
compare print-euc "$bin -d$work -ce -p" "iconv -f SHIFT_JIS -t EUC-JP $work/text.sjis"

# Memory: one page per reader and one entry at a time, whatever the hits.
rss=$(/usr/bin/time -f %M "$bin" "-d$work" -p 2>&1 >/dev/null | tail -n 1)
echo "print peak resident size ${rss} KiB for $entries entries"
