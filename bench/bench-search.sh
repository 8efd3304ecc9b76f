#!/usr/bin/env bash
# Word search and full print on the EDICT dictionary (make realdict) and on
# the same four times over (make realdict4x), timed with hyperfine against
# standard tools doing the same work on the same data:
#   prefix    か* (ka*) printing every entry, against grep -c of the keys that
#             begin with か in the index's own key list (kotomaru -x), grep
#             both byte-wise (LC_ALL=C) and in C.UTF-8 (the locale of a
#             default session here, in which it reads the Shift-JIS keys as
#             invalid UTF-8, as the first measurements did);
#   exact     ことば (kotoba), against look(1) on the sorted key list;
#   print     -p and -ce -p, against cat and iconv over the printed text.
# Each line gives the median with min and max in ms and the ratio of
# kotomaru's median to the tool's; then the growth of each median from 1x to
# 4x. Last, the peak resident size of every kind of search and of -p.
# Usage: bash bench/bench-search.sh [BUILD-DIR]
#   BENCH_RUNS: least hyperfine runs per command (default 20).
# Other work on the machine moves the figures: read min and median together.
set -euo pipefail
build=${1:-build}
runs=${BENCH_RUNS:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
# hyperfine, /usr/bin/time (the shell's time keyword hides a missing one) and
# look, installed when missing.
need=""
command -v hyperfine >/dev/null 2>&1 || need="$need hyperfine"
[ -x /usr/bin/time ] || need="$need time"
command -v look >/dev/null 2>&1 || need="$need bsdextrautils"
if [ -n "$need" ]; then
    if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
    echo "installing:$need" >&2
    # shellcheck disable=SC2086 # need is a list of package names
    $SUDO apt-get update -qq && $SUDO apt-get install -y -qq $need >/dev/null
fi
[ -x "$build/kotomaru" ] || { echo "bench-search: $build/kotomaru not built" >&2; exit 1; }
bin=$(cd "$build" && pwd)/kotomaru
[ -d "$build/realdict" ] || sh "$root/tools/realdict.sh" "$build" "$build/realdict"
[ -d "$build/realdict4x" ] || sh "$root/tools/realdict.sh" "$build" "$build/realdict4x" 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The standard tools' inputs for one dictionary: its keys as kotomaru lists
# them (Shift-JIS, index order, which is byte order), the same in UTF-8 sorted
# for look (hyperfine takes only UTF-8 words, and look needs a word), a grep
# pattern file for か at the start of a key, and the printed text.
prepare() {
    local dict=$1 out=$2
    mkdir -p "$out"
    "$bin" "-d$dict" -x | sed -e '/^$/d' -e 's/ ([0-9]*)$//' >"$out/keys.sjis"
    iconv -f CP932 -t UTF-8 "$out/keys.sjis" | sort >"$out/keys.utf8"
    printf '^\202\251\n' >"$out/ka.pat"
    "$bin" "-d$dict" -p >"$out/text.sjis"
}

# hyperfine over named commands (name, command, name, command, ...; no shell
# between); one CSV row each: command,mean,stddev,median,user,system,min,max
# (seconds), kotomaru's first; names without commas. LOCALE, when set, is
# the locale they run in.
timeall() {
    local csv=$1 args=()
    shift
    while [ $# -gt 0 ]; do
        args+=(-n "$1" "$2")
        shift 2
    done
    LC_ALL=${LOCALE:-C} hyperfine -N --style none --warmup 3 --min-runs "$runs" \
        --export-csv "$csv" "${args[@]}" >/dev/null 2>&1
}

# The operation's name and its CSVs at 1x and 4x (the same commands in each).
report() {
    local name=$1 one=$2 four=$3
    awk -F, -v name="$name" '
        FNR == 1 { f++; next }
        { n = FNR - 1; cmd[n] = $1; med[f, n] = $4; lo[f, n] = $7; hi[f, n] = $8; rows = n }
        END {
            for (s = 1; s <= 2; s++)
                for (i = 1; i <= rows; i++) {
                    printf "%-8s %s  %-26s %8.2f ms (%7.2f .. %7.2f)", i == 1 ? name : "",
                        s == 1 ? "1x" : "4x", cmd[i], med[s, i] * 1000, lo[s, i] * 1000, hi[s, i] * 1000
                    if (i > 1) printf "   kotomaru / this %5.2f", med[s, 1] / med[s, i]
                    printf "\n"
                }
            printf "%-8s growth 1x to 4x:", name
            for (i = 1; i <= rows; i++)
                printf "%s %s %.2f", i == 1 ? "" : ",", cmd[i], med[2, i] / med[1, i]
            printf "\n"
        }' "$one" "$four"
}

for scale in 1 4; do
    d=$build/realdict
    [ "$scale" = 1 ] || d=$build/realdict4x
    w=$work/$scale
    prepare "$d" "$w"
    hits=$("$bin" "-d$d" -l 'ka*' | grep -c .)
    keys=$(grep -c -f "$w/ka.pat" "$w/keys.sjis")
    echo "${scale}x: $(wc -l <"$w/keys.sjis") keys; ka* prints $hits entries under $keys keys"
    timeall "$w/prefix.csv" "kotomaru ka*" "$bin -d$d ka*" \
        "grep -c (LC_ALL=C)" "grep -c -f $w/ka.pat $w/keys.sjis"
    LOCALE=C.UTF-8 timeall "$w/prefixutf8.csv" \
        "grep -c (C.UTF-8)" "grep -c -f $w/ka.pat $w/keys.sjis"
    tail -n +2 "$w/prefixutf8.csv" >>"$w/prefix.csv"
    timeall "$w/exact.csv" "kotomaru kotoba" "$bin -d$d kotoba" \
        "look" "look ことば $w/keys.utf8"
    timeall "$w/print.csv" "kotomaru -p" "$bin -d$d -p" "cat" "cat $w/text.sjis"
    timeall "$w/printeuc.csv" "kotomaru -ce -p" "$bin -d$d -ce -p" \
        "iconv to EUC-JP-MS" "iconv -f CP932 -t EUC-JP-MS $w/text.sjis"
done
for t in prefix exact print printeuc; do
    report "$t" "$work/1/$t.csv" "$work/4/$t.csv"
done

# Peak resident size (KiB, the largest of three runs); the first line is the
# program's start-up alone (the usage text), the floor under every other.
echo "peak resident size, KiB:     1x      4x"
peak() {
    local most=0 r
    for _ in 1 2 3; do
        r=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
        [ "$r" -gt "$most" ] && most=$r
    done
    echo "$most"
}
set -f # the terms are not file names
while IFS='|' read -r name args; do
    # shellcheck disable=SC2086 # args are words
    printf '  %-24s %7s %7s\n' "$name" "$(peak "$bin" ${args//DICT/$build/realdict})" \
        "$(peak "$bin" ${args//DICT/$build/realdict4x})"
done <<'EOF'
start-up alone|-v
exact|-dDICT kotoba
prefix ka*|-dDICT ka*
suffix *kou|-dDICT *kou
key list -x ka*|-dDICT -x ka*
headword list -l ka*|-dDICT -l ka*
every key -x|-dDICT -x
kanji reading -m2 ka*|-dDICT -m2 ka*
kanji strokes -m2 /12|-dDICT -m2 /12
kanji radical -m2 //3|-dDICT -m2 //3
print -p|-dDICT -p
print -ce -p|-dDICT -ce -p
EOF
