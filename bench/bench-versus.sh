#!/usr/bin/env bash
# This build against another (the main a change started from, built apart)
# side by side, in one run of interleaved rounds, on the real dictionary at
# each scale (SCALES, 1x 4x 16x): the figures a change of the reading, the
# conversions or the builds is judged by.
#   - 100,000 exact lookups read from standard input by one process;
#   - the suffix search *kan (*かん), and its growth with its hits;
#   - --export against -p -cu, and the full print through a pipe against
#     cat | cat in every output code;
#   - the peak resident size (anonymous and file-backed) of an exact
#     lookup, a prefix and a suffix search, -p, --export and
#     --build-spelling;
#   - the web server's exact lookups (/api/search?q=kaze&mode=entries) over
#     16 connections at once, one server of each build in turn.
# Usage: bash bench/bench-versus.sh OTHER-BUILD [BUILD]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OTHER-BUILD [BUILD]" >&2; exit 2; }
other=$(cd "$1" && pwd)/kotomaru
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${2:-build}"
[ -x "$other" ] || { echo "bench-versus: no $other" >&2; exit 1; }
lookups=${BENCH_LOOKUPS:-100000}
ratio() { # name, this, other, op, goal ("" for none)
    awk -v n="$1" -v a="$2" -v b="$3" -v op="$4" -v g="$5" 'BEGIN {
        r = b > 0 ? a / b : 0
        line = sprintf("%-40s %10.3f / %10.3f  ratio %6.3f", n, a, b, r)
        if (g != "") line = line sprintf("  goal %s %s: %s", op, g,
            (op == "<=" ? r <= g : r >= g) ? "met" : "NOT met")
        print line
    }'
}

declare -A suffix hits
for scale in $SCALES; do
    dict=$(dictof "$scale")
    # Terms: the index's keys of kana alone, spread over all of it.
    "$bin" "-d$dict" -cu -x | sed 's/ ([0-9]*)$//' | grep -v '[ -~]' | grep -v '^$' >"$tmp/keys"
    awk -v n="$lookups" -v k="$(wc -l <"$tmp/keys")" 'BEGIN { srand(15) } { key[NR] = $0 }
        END { for (i = 0; i < n; i++) print key[int(rand() * k) + 1] }' "$tmp/keys" >"$tmp/terms$scale"
    "$bin" "-d$dict" -cu - <"$tmp/terms$scale" | cmp -s - <("$other" "-d$dict" -cu - <"$tmp/terms$scale") ||
        { echo "bench-versus: the answers differ at ${scale}x" >&2; exit 1; }
    hits[$scale]=$("$bin" "-d$dict" -l '*kan' | grep -c .)
    csv=$tmp/versus$scale.csv
    RUNS=${VERSUSRUNS:-5} measure "$csv" \
        -n stdin "sh -c '$bin -d$dict -cu - <$tmp/terms$scale >/dev/null'" \
        -n stdin-other "sh -c '$other -d$dict -cu - <$tmp/terms$scale >/dev/null'" \
        -n suffix "$bin -d$dict -cu *kan" -n suffix-other "$other -d$dict -cu *kan"
    m() { figure "$csv" "$1" | cut -d' ' -f1; }
    ratio "${scale}x $lookups lookups from stdin, ms" "$(m stdin)" "$(m stdin-other)" "<=" 0.35
    goalsuffix=""
    [ "$scale" = 1 ] && goalsuffix=0.4
    [ "$scale" = 16 ] && goalsuffix=0.2
    ratio "${scale}x suffix *kan (${hits[$scale]} hits), ms" "$(m suffix)" "$(m suffix-other)" "<=" "$goalsuffix"
    suffix[$scale]=$(m suffix)
    suffix[o$scale]=$(m suffix-other)
done
first=${SCALES%% *} last=${SCALES##* }
if [ "$first" != "$last" ]; then
    ratio "suffix growth ${first}x->${last}x (hits x$(awk -v a="${hits[$last]}" -v b="${hits[$first]}" \
        'BEGIN { printf "%.1f", a / b }'))" "${suffix[$last]}" "${suffix[$first]}" "<=" 17
    ratio "suffix growth ${first}x->${last}x, the other" "${suffix[o$last]}" "${suffix[o$first]}" "" ""
fi

# The export and the print, through a pipe, at 1x.
csv=$tmp/print.csv
"$bin" "-d$dict1" -cs -p >"$tmp/text"
piped() { echo "sh -c '$1 | cat >/dev/null'"; }
args=(-n export "$(piped "$bin -d$dict1 --export")" -n export-other "$(piped "$other -d$dict1 --export")"
    -n export-null "$bin -d$dict1 --export" -n pu-null "$bin -d$dict1 -cu -p"
    -n cat-pipe "$(piped "cat $tmp/text")")
for c in s e j u; do
    args+=(-n "p$c" "$(piped "$bin -d$dict1 -c$c -p")" -n "p$c-other" "$(piped "$other -d$dict1 -c$c -p")")
done
measure "$csv" "${args[@]}"
m() { figure "$csv" "$1" | cut -d' ' -f1; }
ratio "1x --export | cat / -p -cu | cat" "$(m export)" "$(m pu)" "<=" 2
ratio "1x --export | cat, the other / its -p -cu" "$(m export-other)" "$(m pu-other)" "" ""
ratio "1x --export / -p -cu, into /dev/null" "$(m export-null)" "$(m pu-null)" "" ""
declare -A pg=([s]=0.85 [e]=0.85 [j]=0.8 [u]=0.6)
for c in s e j u; do
    ratio "1x cat | cat / -c$c -p | cat" "$(m cat-pipe)" "$(m p$c)" ">=" "${pg[$c]}"
    ratio "1x cat | cat / -c$c -p | cat, the other" "$(m cat-pipe)" "$(m p$c-other)" "" ""
    ratio "1x -c$c -p / -cs -p, both" "$(m p$c)" "$(m ps)" "" ""
done

# Peak resident sizes at the largest scale (KiB): this build's, the other's.
dict=$(dictof "$last")
mkdir -p "$tmp/spell" "$tmp/spello"
echo "peak resident size at ${last}x, KiB: this build peak/anonymous/file-backed, the other's"
while IFS='|' read -r name args; do
    # shellcheck disable=SC2086 # args are words
    read -r p a f < <(cd "$tmp/spell" && peakrss "$bin" -d$dict $args)
    # shellcheck disable=SC2086
    read -r po ao fo < <(cd "$tmp/spello" && peakrss "$other" -d$dict $args)
    printf '  %-28s %8s/%s/%s   %8s/%s/%s\n' "$name" "$p" "$a" "$f" "$po" "$ao" "$fo"
done <<'LIST'
exact kotoba|kotoba
prefix ka*|ka*
suffix *kan|*kan
print -p|-p
print -p -cu|-cu -p
export|--export
build-spelling|--build-spelling
LIST

# The web servers in turn, a warm-up each, then rounds.
sh "$root/tools/deps.sh" curl
web=$build/kotomaru-web weboth=$(dirname "$other")/kotomaru-web load=$build/webload
if [ -x "$web" ] && [ -x "$weboth" ] && [ -x "$load" ]; then
    echo "/api/search?q=kaze&mode=entries" >"$tmp/paths"
    url=$(webserve "$web" "$dict1" this) urlo=$(webserve "$weboth" "$dict1" other)
    "$load" -u "$url" -f "$tmp/paths" -n 2000 -c 16 >/dev/null
    "$load" -u "$urlo" -f "$tmp/paths" -n 2000 -c 16 >/dev/null
    rps=() rpso=()
    for _ in $(seq "${ROUNDS:-5}"); do
        rps+=("$("$load" -u "$url" -f "$tmp/paths" -n 30000 -c 16 | awk '{ print $8 }')")
        rpso+=("$("$load" -u "$urlo" -f "$tmp/paths" -n 30000 -c 16 | awk '{ print $8 }')")
    done
    kill "$(cat "$tmp/this.pid")" "$(cat "$tmp/other.pid")"
    med() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    ratio "web kaze entries, 16 connections, req/s" "$(med "${rps[@]}")" "$(med "${rpso[@]}")" ">=" 4
fi
