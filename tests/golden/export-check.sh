#!/bin/bash
# Checks --export on a real dictionary (make realdict): one object per entry
# the compiler wrote, every line valid JSON and valid UTF-8, each text
# position once, every list record's entry present, and a sample of the
# objects equal to the printed entries at the same positions (-cu).
# Usage: tests/golden/export-check.sh [BUILD-DIR [DICT-DIR]]
#   EXPECT: the number of entries the compiler reported ("wrote ...: N
#   entries"); 267375 for the EDICT file of Debian's edict package.
#   SAMPLE: how many objects to compare with the print (200).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
dict=${2:-$build/realdict}
expect=${EXPECT:-267375}
sample=${SAMPLE:-200}
prog=$build/kotomaru
[ -x "$prog" ] || { echo "$0: no program $prog" >&2; exit 2; }
[ -d "$dict" ] || { echo "$0: no dictionary $dict (make realdict)" >&2; exit 2; }
sh "$root/tools/deps.sh" jq || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-export.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "export-check: $*" >&2
    status=1
}

"$prog" -d"$dict" --export >"$work/all.jsonl" || fail "--export ended with status $?"
n=$(wc -l <"$work/all.jsonl")
[ "$n" -eq "$expect" ] || fail "$n objects, expected $expect"
iconv -f UTF-8 -t UTF-8 "$work/all.jsonl" >/dev/null 2>&1 || fail "not valid UTF-8"
jq -c . "$work/all.jsonl" >/dev/null || fail "not valid JSON"
errors=$(jq -c 'select(has("errors"))' "$work/all.jsonl" | wc -l)
[ "$errors" -eq 0 ] || fail "$errors error objects"
jq -r .position "$work/all.jsonl" >"$work/positions"
dups=$(sort "$work/positions" | uniq -d | wc -l)
[ "$dups" -eq 0 ] || fail "$dups positions exported more than once"
records=$("$prog" -d"$dict" -l | grep -c "$(printf '\t')")
heads=$(jq -c 'select(has("headword"))' "$work/all.jsonl" | wc -l)
[ "$heads" -eq "$records" ] || fail "$heads objects with a headword, $records list records"

# Every (n/SAMPLE)-th object, printed back and compared with the position
# display of its position, all positions in one run.
step=$(((n + sample - 1) / sample))
[ "$step" -ge 1 ] || step=1
awk -v s="$step" 'NR % s == 1 || s == 1' "$work/all.jsonl" >"$work/sample.jsonl"
jq -j '.text + "\n" + ([.links[] | .label + ": " + .file + "\n"] | add // "")
    + (if (.links | length) > 0 then "\n" else "" end)' "$work/sample.jsonl" >"$work/json.txt"
mapfile -t pos < <(jq -r .position "$work/sample.jsonl")
"$prog" -d"$dict" -cu "${pos[@]}" >"$work/printed.txt"
cmp -s "$work/json.txt" "$work/printed.txt" ||
    fail "the sample differs from the printed entries: $(diff "$work/json.txt" "$work/printed.txt" | head -5)"

[ $status = 0 ] && echo "export-check: $n objects, $heads with a headword, ${#pos[@]} compared with the print: all good"
exit $status
