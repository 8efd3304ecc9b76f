#!/usr/bin/env bash
# How many EDICT entries the spelling index finds by their first written
# form: a fixed sample of the entries whose written form holds anything but
# kana (the reading index serves the others), taken from the EDICT file
# (EUC-JP, converted with iconv), each looked up in the EDICT dictionary
# (make realdict) through one kotomaru reading the terms from standard input
# with --json. An entry is found when an entry printed for its form has that
# form in its headword line: the text in its 【】, a part of it between ・,
# or the whole line (the characters that EUC-JP and code page 932 map to
# different Unicode characters, such as 〜 and ～, taken as one). The goal
# is 97 %; the script fails below it.
#   bash bench/spelling-sample.sh [BUILD] [COUNT] [SEED]
#   (EDICT=/usr/share/edict/edict, COUNT 200, SEED 16; COUNT 0: every entry)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
count=${2:-200}
seed=${3:-16}
edict=${EDICT:-/usr/share/edict/edict}
sh "$root/tools/deps.sh" jq
[ -x "$build/kotomaru" ] || make -C "$root" BUILD="$build" all >/dev/null
[ -f "$build/realdict/index/db120000.idx" ] || make -C "$root" BUILD="$build" realdict >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The first written form: the first field, up to a ';' (EDICT2), without a
# marker such as (P); the entries whose form is not all kana and ー.
iconv -f EUC-JP -t UTF-8 "$edict" | tail -n +2 | sed -E 's/[ ;(\[].*//' |
    LC_ALL=C.UTF-8 grep -vxP '[\x{3041}-\x{3096}\x{30A1}-\x{30FA}\x{30FC}]+' >"$tmp/forms" || true
if [ "$count" -gt 0 ]; then
    awk -v seed="$seed" 'BEGIN { srand(seed) } { print rand() "\t" $0 }' "$tmp/forms" |
        sort -n >"$tmp/shuffled"
    head -n "$count" "$tmp/shuffled" | cut -f2 >"$tmp/sample"
else
    cp "$tmp/forms" "$tmp/sample"
fi
n=$(wc -l <"$tmp/sample")

"$build/kotomaru" "-d$build/realdict" --json - <"$tmp/sample" |
    jq -r '.term as $typed | ($typed | gsub("〜"; "～") | gsub("−"; "－") | gsub("‖"; "∥") | gsub("—"; "―")
              | gsub("¢"; "￠") | gsub("£"; "￡") | gsub("¬"; "￢")) as $t
        | [.results[]? | .text | split("\n")[0]
           | (if test("【") then sub("^[^【]*【"; "") | sub("】.*$"; "") else . end)
           | (., split("・")[])]
        | (if any(.[]; . == $t) then "found" else "missing" end) + "\t" + $typed' >"$tmp/result"
found=$(grep -c '^found' "$tmp/result" || true)
[ "$(wc -l <"$tmp/result")" = "$n" ] || { echo "spelling-sample: not one answer per term" >&2; exit 1; }
grep '^missing' "$tmp/result" | cut -f2 | sed 's/^/  not found: /' >"$tmp/missing" || true
head -n 20 "$tmp/missing"
awk -v f="$found" -v n="$n" 'BEGIN {
    p = n ? 100 * f / n : 0
    printf "%d of %d sampled EDICT entries found by their first written form: %.1f %% (goal 97 %%): %s\n",
        f, n, p, (p >= 97 ? "met" : "NOT met")
    exit (p >= 97 ? 0 : 1)
}'
