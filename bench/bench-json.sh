#!/usr/bin/env bash
# Results as data on the EDICT-built dictionary (make realdict), as ratios
# measured in one run:
#   - exact lookups read from standard input by one process against the
#     same lookups as one process each (BENCH_SAMPLE processes timed and
#     scaled to all BENCH_LOOKUPS, since 100,000 processes take minutes);
#     goal: at most 1/20;
#   - the same lookups against dictd(8) answering the same words on the same
#     dictionary (its entries as a dictd database made with dictfmt), all of
#     them pipelined on one connection (dictd --inetd); goal: at most 1/10;
#   - --json of searches against their printed -cu form; goal: at most 1.5;
#   - --export of the whole dictionary against -p over the same text, and
#     the peak resident size of each, anonymous and file-backed (and of the
#     export of the dictionary sixteen times over, when build/realdict16x
#     is there); goal: export time at most twice -p -cu's, its anonymous
#     memory at most 8 MiB.
# Other work on the machine makes single figures indicative; hyperfine
# reports mean, min and max of each.
set -euo pipefail
build=${1:-build}
dict=${2:-$build/realdict}
lookups=${BENCH_LOOKUPS:-100000}
sample=${BENCH_SAMPLE:-2000}
sh "$(dirname "$0")/../tools/deps.sh" hyperfine time /usr/sbin/dictd=dictd dictfmt
bin=$(cd "$build" && pwd)/kotomaru
[ -x "$bin" ] || { echo "bench-json: $bin not built" >&2; exit 1; }
[ -d "$dict" ] || { echo "bench-json: no dictionary $dict (make realdict)" >&2; exit 1; }
dict=$(cd "$dict" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# Terms: keys of the whole-dictionary index spread over all of it, typed
# as UTF-8 kana (keys with ASCII are left out: a digit would make a
# position, a full stop an escape).
"$bin" -d"$dict" -cu -x | sed 's/ ([0-9]*)$//' | grep -v '[ -~]' | grep -v '^$' >"$work/keys"
nkeys=$(wc -l <"$work/keys")
awk -v n="$lookups" -v k="$nkeys" 'BEGIN { srand(15) } { key[NR] = $0 }
    END { for (i = 0; i < n; i++) print key[int(rand() * k) + 1] }' "$work/keys" >"$work/terms"
head -n "$sample" "$work/terms" >"$work/sample"

# Runs hyperfine on the commands (through sh -c, for their redirections)
# and leaves "mean min max" in seconds per command in $work/NAME.
timed() {
    local name=$1 runs=$2
    shift 2
    hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$work/$name.csv" "$@" >/dev/null 2>&1
    awk -F, 'NR > 1 { print $2, $7, $8 }' "$work/$name.csv" >"$work/$name"
}
row() { sed -n "${2}p" "$work/$1"; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
line() { # name, mean min max of ours, mean min max of theirs, goal text
    local name=$1 a=$2 amin=$3 amax=$4 b=$5 bmin=$6 bmax=$7 goal=$8
    printf '%-28s %12s [%s..%s]  vs %12s [%s..%s]  ratio %s  (%s)\n' "$name" "$(ms "$a")" \
        "$(ms "$amin")" "$(ms "$amax")" "$(ms "$b")" "$(ms "$bmin")" "$(ms "$bmax")" \
        "$(ratio "$a" "$b")" "$goal"
}

# The answers agree: one process reading the sample answers as the
# processes do.
"$bin" -d"$dict" -cu - <"$work/sample" >"$work/one.out"
xargs -d '\n' -n 1 "$bin" -d"$dict" -cu <"$work/sample" >"$work/many.out"
cmp -s "$work/one.out" "$work/many.out" || { echo "bench-json: answers differ" >&2; exit 1; }

timed stdin 5 "$bin -d$dict -cu - <$work/terms >/dev/null" \
    "$bin -d$dict --json - <$work/terms >/dev/null"
timed procs 3 "xargs -d '\\n' -n 1 $bin -d$dict -cu <$work/sample >/dev/null"
read -r one onemin onemax <<<"$(row stdin 1)"
read -r p pmin pmax <<<"$(row procs 1)"
scale=$(awk -v a="$lookups" -v b="$sample" 'BEGIN { print a / b }')
read -r all allmin allmax <<<"$(awk -v s="$scale" -v a="$p" -v b="$pmin" -v c="$pmax" \
    'BEGIN { print a * s, b * s, c * s }')"
echo "$lookups exact lookups ($nkeys keys); processes: $sample timed, scaled by $scale"
line "stdin vs one process each" "$one" "$onemin" "$onemax" "$all" "$allmin" "$allmax" "goal <= 0.05"
read -r j jmin jmax <<<"$(row stdin 2)"
line "stdin --json vs -cu" "$j" "$jmin" "$jmax" "$one" "$onemin" "$onemax" "goal <= 1.5"

# dictd on the same entries: each headword's reading (its text up to 【)
# with the entry's text, the same words DEFINEd one after another on one
# connection (the server's own standard input and output, --inetd).
"$bin" -d"$dict" --export | python3 -c '
import json, sys
out = open(sys.argv[1], "w", encoding="utf-8")
for line in sys.stdin:
    o = json.loads(line)
    if "text" not in o or "headword" not in o:
        continue
    out.write(o["headword"].split("【")[0] + "\n")
    for l in o["text"].rstrip("\n").split("\n"):
        out.write("        " + l + "\n")
' "$work/dictd.src"
# (A database of UTF-8 wants a UTF-8 locale, at its making and its serving.)
LC_ALL=C.UTF-8 dictfmt -q -f --utf8 --allchars -s kotomaru "$work/kotomaru" <"$work/dictd.src"
# (Started as root, dictd reads its files as another user.)
chmod 755 "$work"
cat >"$work/dictd.conf" <<CONF
global { limit_queries 0 limit_time 0 }
database kotomaru { data "$work/kotomaru.dict" index "$work/kotomaru.index" }
CONF
awk '{ printf "DEFINE kotomaru %s\r\n", $0 } END { printf "QUIT\r\n" }' "$work/terms" >"$work/defines"
found=$(LC_ALL=C.UTF-8 /usr/sbin/dictd --inetd -c "$work/dictd.conf" <"$work/defines" | grep -c '^150' || true)
timed dictd 5 "$bin -d$dict -cu - <$work/terms >/dev/null" \
    "env LC_ALL=C.UTF-8 /usr/sbin/dictd --inetd -c $work/dictd.conf <$work/defines >/dev/null"
read -r k kmin kmax <<<"$(row dictd 1)"
read -r dd ddmin ddmax <<<"$(row dictd 2)"
echo "dictd answers $found of the $lookups words"
line "stdin vs dictd, pipelined" "$k" "$kmin" "$kmax" "$dd" "$ddmin" "$ddmax" "goal <= 0.1"

for t in 'ka*' 'kou*' '*ka' 'taberu'; do
    timed "search" 10 "$bin -d$dict --json '$t' >/dev/null" "$bin -d$dict -cu '$t' >/dev/null"
    read -r a amin amax <<<"$(row search 1)"
    read -r b bmin bmax <<<"$(row search 2)"
    line "--json $t vs -cu" "$a" "$amin" "$amax" "$b" "$bmin" "$bmax" "goal <= 1.5"
done

timed export 5 "$bin -d$dict --export >/dev/null" "$bin -d$dict -p -cu >/dev/null" \
    "$bin -d$dict -p >/dev/null"
read -r e emin emax <<<"$(row export 1)"
read -r pu pumin pumax <<<"$(row export 2)"
read -r ps psmin psmax <<<"$(row export 3)"
line "--export vs -p -cu" "$e" "$emin" "$emax" "$pu" "$pumin" "$pumax" "goal <= 2"
line "--export vs -p (Shift-JIS)" "$e" "$emin" "$emax" "$ps" "$psmin" "$psmax" "goal <= 2"
# Peak resident sizes, with what of each was anonymous and what file-backed.
g++ -O2 "$(dirname "$0")/rss.cpp" -o "$work/rss"
rss() {
    "$work/rss" "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%d KiB (anonymous %d, file-backed %d)", $1, $2, $3 }'
}
echo "peak resident size: --export $(rss "$bin" -d"$dict" --export)," \
    "-p -cu $(rss "$bin" -d"$dict" -p -cu), one lookup $(rss "$bin" -d"$dict" -cu taberu)"
if [ -d "$build/realdict16x" ]; then
    echo "peak resident size at 16x: --export $(rss "$bin" -d"$build/realdict16x" --export)" \
        "(goal: anonymous at most 8 MiB)"
fi
