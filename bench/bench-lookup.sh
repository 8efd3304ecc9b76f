#!/usr/bin/env bash
# Exact lookup, one process per term, against look(1) on the same keys, net
# of process start (a static program that does nothing), on the real
# dictionary at each scale (SCALES, 1x 4x 16x).
#   bash bench/bench-lookup.sh [BUILD]     (TERMS=10 terms by default)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
nterms=${TERMS:-10}
RUNS=${LOOKUPRUNS:-20}

# Process start alone: a static program that returns at once.
printf 'int main() { return 0; }\n' >"$tmp/noop.cpp"
g++ -O2 -static "$tmp/noop.cpp" -o "$tmp/noop" 2>/dev/null || g++ -O2 "$tmp/noop.cpp" -o "$tmp/noop"

echo "exact lookup: $bin ($(file -bL "$bin" | grep -o 'statically linked\|dynamically linked'))"
declare -A kot lk
for scale in $SCALES; do
    dict=$(dictof "$scale")
    # The index's keys as look reads them: key, tab, count, in byte order.
    "$bin" "-d$dict" -cu -x | sed 's/ (\([0-9]*\))$/\t\1/' | sort >"$tmp/keys$scale.txt"
    # Terms spread over the index, of kana only (typed as they are printed).
    LC_ALL=C grep -aE $'^(\xe3[\x81-\x83][\x80-\xbf])+\t' "$tmp/keys$scale.txt" | cut -f1 >"$tmp/kana$scale"
    total=$(wc -l <"$tmp/kana$scale")
    # (A term the search reads otherwise, such as one with small kana, is passed over.)
    terms=()
    while read -r term && [ ${#terms[@]} -lt "$nterms" ]; do
        "$bin" "-d$dict" -cu "$term" | grep -q . && terms+=("$term")
    done < <(awk -v n="$nterms" -v t="$total" 'NR % int(t / (3 * n)) == 1' "$tmp/kana$scale")
    [ ${#terms[@]} -gt 0 ] || { echo "bench: no terms found in $dict" >&2; exit 1; }
    csv=$tmp/lookup$scale.csv
    args=(-n noop "$tmp/noop" -n true true)
    i=0
    for term in "${terms[@]}"; do
        args+=(-n "look$i" "look '$term	' $tmp/keys$scale.txt" -n "kotomaru$i" "$bin -d$dict -cu $term")
        i=$((i + 1))
    done
    measure "$csv" "${args[@]}"
    # Per tool: the median of the terms' net medians, the least and the most.
    for tool in look kotomaru; do
        for i in $(seq 0 $((${#terms[@]} - 1))); do net "$csv" "$tool$i" noop; done |
            pool \
                >"$tmp/$tool$scale"
    done
    show "${scale}x process start (static no-op)" $(figure "$csv" noop)
    show "${scale}x true" $(figure "$csv" true)
    show "${scale}x look, net" $(cat "$tmp/look$scale")
    show "${scale}x kotomaru, net" $(cat "$tmp/kotomaru$scale")
    goal "${scale}x exact lookup / look" "$(cut -d' ' -f1 "$tmp/kotomaru$scale")" \
        "$(cut -d' ' -f1 "$tmp/look$scale")" "<=" 1
    kot[$scale]=$(cut -d' ' -f1 "$tmp/kotomaru$scale")
    lk[$scale]=$(cut -d' ' -f1 "$tmp/look$scale")
done
figs=() lfigs=()
for scale in $SCALES; do
    figs+=("${kot[$scale]}")
    lfigs+=("${lk[$scale]}")
done
growth "exact lookup kotomaru" "${figs[@]}"
growth "exact lookup look" "${lfigs[@]}"
