#!/usr/bin/env bash
# The full-text index on the real dictionary (1x): its build time (goal:
# under 10 s) and size; the time of a query, one process each, over words
# and phrases taken from the dictionary's own text (goal: p99 under 20 ms)
# against grep -F over the same text (the UTF-8 of --export); and the check
# that the index answers exactly what an independent scan of --export finds
# for "to eat", as a phrase and as two words.
#   bash bench/bench-fulltext.sh [BUILD]     (FTQUERIES=200 queries)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
command -v jq >/dev/null || sh "$root/tools/deps.sh" jq
n=${FTQUERIES:-200}
ms() { echo "scale=2; ($2 - $1) / 1000000" | bc; }

echo "-- build: $dict1"
times=()
for i in 1 2 3; do
    rm -f "$tmp/db130000.db"
    a=$(date +%s%N)
    (cd "$tmp" && "$bin" -d "$dict1" --build-fulltext >/dev/null)
    b=$(date +%s%N)
    times+=("$(ms "$a" "$b")")
done
build=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
size=$(stat -c %s "$tmp/db130000.db")
text=$(($(stat -c %s "$dict1/data/dh01.dat") + $(stat -c %s "$dict1/data/dh02.dat")))
printf 'goal: build %.0f ms (under 10000), %d bytes (%.1f times the texts, %d bytes)\n' \
    "$build" "$size" "$(echo "scale=2; $size / $text" | bc)" "$text"
mkdir -p "$tmp/dict/index"
for d in data list; do ln -s "$dict1/$d" "$tmp/dict/$d"; done
for f in "$dict1"/index/*; do ln -s "$f" "$tmp/dict/index/"; done
rm -f "$tmp/dict/index/db130000.db"
mv "$tmp/db130000.db" "$tmp/dict/index/db130000.db"
dict=$tmp/dict

# The texts as --export gives them, one entry a line (for grep and jq).
"$bin" -d "$dict" --export >"$tmp/main.jsonl"
"$bin" -d "$dict" --export -m2 >"$tmp/kanji.jsonl"
jq -r '.text | gsub("\n"; " ")' "$tmp/main.jsonl" >"$tmp/main.txt"

# Queries the index answers: a word of three characters or more of every
# so many entries' glosses, and some phrases (shorter words scan: below).
LC_ALL=C.UTF-8 awk 'NR % 1000 == 0 && NF >= 3 && length($3) >= 3 { print $3 }' "$tmp/main.txt" |
    head -n $((n - 4)) >"$tmp/queries"
printf '%s\n' '"to eat"' '"to drink"' 'water' 'computer' >>"$tmp/queries"
: >"$tmp/ft" && : >"$tmp/few" && : >"$tmp/grep"
while IFS= read -r q; do
    a=$(date +%s%N)
    "$bin" -d "$dict" --text -l "$q" >"$tmp/out"
    b=$(date +%s%N)
    t=$(ms "$a" "$b")
    echo "$t" >>"$tmp/ft"
    # Most of the time of a query that finds tens of thousands of entries
    # goes to reading and printing them.
    [ "$(wc -l <"$tmp/out")" -le 1000 ] && echo "$t" >>"$tmp/few"
    g=${q//\"/}
    a=$(date +%s%N)
    grep -c -F -- "$g" "$tmp/main.txt" >/dev/null || true
    b=$(date +%s%N)
    ms "$a" "$b" >>"$tmp/grep"
done <"$tmp/queries"
pct() { sort -n "$1" | awk -v p="$2" '{ v[NR] = $1 } END { i = int(NR * p / 100 + 0.5); if (i < 1) i = 1; print v[i] }'; }
printf 'goal: query p50 %s ms, p99 %s ms (under 20), %d queries, one process each\n' \
    "$(pct "$tmp/ft" 50)" "$(pct "$tmp/ft" 99)" "$(wc -l <"$tmp/queries")"
printf '      the %d that find at most 1,000 entries: p50 %s ms, p99 %s ms\n' \
    "$(wc -l <"$tmp/few")" "$(pct "$tmp/few" 50)" "$(pct "$tmp/few" 99)"
printf '      grep -c -F over the text (C locale): p50 %s ms, p99 %s ms\n' \
    "$(pct "$tmp/grep" 50)" "$(pct "$tmp/grep" 99)"
for q in ab ta; do
    a=$(date +%s%N)
    "$bin" -d "$dict" --text -l "$q" >/dev/null
    b=$(date +%s%N)
    echo "scan: a query of two characters ($q) $(ms "$a" "$b") ms"
done

# The independent scan: every entry of both texts whose text holds the
# phrase, and every one that holds both words.
check() {
    local query=$1 filter=$2 m=$3 file=$4
    jq -r "select(.text | $filter) | .position" "$file" | sort >"$tmp/want"
    "$bin" -d "$dict" $m --json --text -l "$query" | jq -r '.results[].position' | sort >"$tmp/got"
    if cmp -s "$tmp/want" "$tmp/got"; then
        echo "check: $query $m: $(wc -l <"$tmp/got") entries, exactly those of the scan"
    else
        echo "check: $query $m: differs from the scan ($(wc -l <"$tmp/got") against $(wc -l <"$tmp/want"))"
        exit 1
    fi
}
check '"to eat"' 'contains("to eat")' "" "$tmp/main.jsonl"
check 'to eat' 'contains("to") and contains("eat")' "" "$tmp/main.jsonl"
check 'eat' 'contains("eat")' -m2 "$tmp/kanji.jsonl"
check '食べ' 'contains("食べ")' "" "$tmp/main.jsonl"
