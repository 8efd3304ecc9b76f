#!/usr/bin/env bash
# Word searches on the real dictionary at each scale (SCALES, 1x 4x 16x),
# timed with hyperfine against standard tools doing the same work on the
# same data, every command's output through a pipe into cat (GNU grep
# stops at its first match when it writes to /dev/null):
#   prefix    か* (ka*) printing every entry, against grep -c of the keys that
#             begin with か in the index's own key list (kotomaru -x), grep
#             both byte-wise (LC_ALL=C) and in C.UTF-8 (where it reads the
#             Shift-JIS keys as invalid UTF-8, as the first measurements did);
#   exact     ことば (kotoba), against look(1) on the sorted key list;
#   suffix    *かん (*kan), against grep -c of the keys that end in かん.
# Each line gives the median with min and max in ms and the ratio of
# kotomaru's median to the tool's; then the growth of each from scale to
# scale. Last, the peak resident size of every kind of search and of -p,
# anonymous and file-backed.
#   bash bench/bench-search.sh [BUILD-DIR]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
sh "$root/tools/deps.sh" look=bsdextrautils

piped() { echo "sh -c '$1 | cat >/dev/null'"; }
declare -A med
rows=(kotomaru-prefix grep-prefix grep-prefix-utf8 kotomaru-exact look kotomaru-suffix grep-suffix)
for scale in $SCALES; do
    dict=$(dictof "$scale")
    w=$tmp/$scale
    mkdir -p "$w"
    # The keys as kotomaru lists them (Shift-JIS, index order, which is byte
    # order), the same in UTF-8 sorted for look, and grep's patterns.
    "$bin" "-d$dict" -x | sed -e '/^$/d' -e 's/ ([0-9]*)$//' >"$w/keys.sjis"
    iconv -f CP932 -t UTF-8 "$w/keys.sjis" | sort >"$w/keys.utf8"
    printf '^\202\251\n' >"$w/ka.pat"
    printf '\202\251\202\361$\n' >"$w/kan.pat"
    hits=$("$bin" "-d$dict" -l 'ka*' | grep -c .)
    shits=$("$bin" "-d$dict" -l '*kan' | grep -c .)
    echo "${scale}x: $(wc -l <"$w/keys.sjis") keys; ka* prints $hits entries, *kan $shits"
    csv=$w/search.csv
    measure "$csv" -n kotomaru-prefix "$(piped "$bin -d$dict ka*")" \
        -n grep-prefix "$(piped "grep -c -f $w/ka.pat $w/keys.sjis")" \
        -n grep-prefix-utf8 "$(piped "env LC_ALL=C.UTF-8 grep -c -f $w/ka.pat $w/keys.sjis")" \
        -n kotomaru-exact "$(piped "$bin -d$dict kotoba")" \
        -n look "$(piped "look ことば $w/keys.utf8")" \
        -n kotomaru-suffix "$(piped "$bin -d$dict *kan")" \
        -n grep-suffix "$(piped "grep -c -f $w/kan.pat $w/keys.sjis")"
    for r in "${rows[@]}"; do
        show "${scale}x $r" $(figure "$csv" "$r")
        med[$scale$r]=$(figure "$csv" "$r" | cut -d' ' -f1)
    done
    goal "${scale}x prefix / grep -c, C.UTF-8" "${med[${scale}kotomaru-prefix]}" \
        "${med[${scale}grep-prefix-utf8]}" "<=" 1
    goal "${scale}x prefix / grep -c, LC_ALL=C" "${med[${scale}kotomaru-prefix]}" \
        "${med[${scale}grep-prefix]}" "<=" 1
    goal "${scale}x exact / look" "${med[${scale}kotomaru-exact]}" "${med[${scale}look]}" "<=" 1
done
for r in "${rows[@]}"; do
    figs=()
    for scale in $SCALES; do figs+=("${med[$scale$r]}"); done
    growth "$r" "${figs[@]}"
done

# Peak resident size (KiB) of one run, and what of it is anonymous and what
# file-backed; the first line is the program's start-up alone (the usage
# text), the floor under every other.
printf '%-26s' "peak resident size, KiB:"
for scale in $SCALES; do printf ' %22s' "${scale}x peak/anon/file"; done
echo
set -f # the terms are not file names
while IFS='|' read -r name args; do
    printf '  %-24s' "$name"
    for scale in $SCALES; do
        # shellcheck disable=SC2086 # args are words
        read -r peak anon file < <(peakrss "$bin" ${args//DICT/$(dictof "$scale")})
        printf ' %22s' "$peak/$anon/$file"
    done
    echo
done <<'LIST'
start-up alone|-v
exact|-dDICT kotoba
prefix ka*|-dDICT ka*
suffix *kan|-dDICT *kan
key list -x ka*|-dDICT -x ka*
headword list -l ka*|-dDICT -l ka*
every key -x|-dDICT -x
kanji reading -m2 ka*|-dDICT -m2 ka*
kanji strokes -m2 /12|-dDICT -m2 /12
kanji radical -m2 //3|-dDICT -m2 //3
print -p|-dDICT -p
print -ce -p|-dDICT -ce -p
LIST
