#!/usr/bin/env bash
# The spelling index on the real dictionary at each scale (SCALES, 1x 4x
# 16x): an exact lookup by
# written form against the exact lookup by reading of the same entries (one
# process per term, the same run), and the build (--build-spelling) against
# the suffix index build (-f). Each built index is checked byte for byte
# against the one kotomaru-mkdict --spelling wrote into the dictionary.
#   bash bench/bench-spelling.sh [BUILD]     (TERMS=10 pairs by default)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
nterms=${TERMS:-10}
RUNS=${SPELLRUNS:-20}

declare -A spell reading build suffix
for scale in $SCALES; do
    dict=$(dictof "$scale")
    [ -f "$dict/index/db120000.idx" ] || {
        echo "bench: $dict has no spelling index; make it again (tools/realdict.sh adds it)" >&2
        exit 1
    }

    # The build in a directory of its own, and the compiler's file.
    mkdir -p "$tmp/spell$scale" "$tmp/suffix$scale"
    (cd "$tmp/spell$scale" && "$bin" "-d$dict" --build-spelling >/dev/null)
    cmp -s "$tmp/spell$scale/db120000.idx" "$dict/index/db120000.idx" ||
        { echo "bench: --build-spelling differs from $dict/index/db120000.idx" >&2; exit 1; }

    # Pairs of a written form and a reading that each find the one entry
    # of a headword reading【form】, spread over the list.
    "$bin" "-d$dict" -cu -l | cut -f1 | sed 's/ *$//' |
        LC_ALL=C.UTF-8 grep -P '^[\x{3041}-\x{3096}\x{30FC}]+【[^】・]+】$' >"$tmp/heads$scale" || true
    total=$(wc -l <"$tmp/heads$scale")
    forms=() readings=()
    while IFS= read -r head && [ ${#forms[@]} -lt "$nterms" ]; do
        r=${head%%【*} f=${head#*【}
        f=${f%】}
        case $f in [0-9]* | *\** | *[a-z]*) continue ;; esac
        [ "$("$bin" "-d$dict" -cu -l "$f" | grep -c .)" = 1 ] || continue
        [ "$("$bin" "-d$dict" -cu -l "$r" | grep -c .)" = 1 ] || continue
        forms+=("$f")
        readings+=("$r")
    # (Many candidates: at 16x most readings are filed twice, as a copy's
    # katakana prefix is filed as the hiragana of another's.)
    done < <(awk -v n="$nterms" -v t="$total" 'NR % int(t / (40 * n) + 1) == 1' "$tmp/heads$scale")
    [ ${#forms[@]} -gt 0 ] || { echo "bench: no pairs found in $dict" >&2; exit 1; }
    echo "${scale}x: ${#forms[@]} pairs such as ${forms[0]} / ${readings[0]}"

    csv=$tmp/lookup$scale.csv
    args=()
    for i in $(seq 0 $((${#forms[@]} - 1))); do
        args+=(-n "form$i" "$bin -d$dict -cu ${forms[$i]}" -n "reading$i" "$bin -d$dict -cu ${readings[$i]}")
    done
    measure "$csv" "${args[@]}"
    for kind in form reading; do pooled "$csv" "$kind" "${#forms[@]}" >"$tmp/$kind$scale"; done
    show "${scale}x exact lookup, written form" $(cat "$tmp/form$scale")
    show "${scale}x exact lookup, reading" $(cat "$tmp/reading$scale")
    goal "${scale}x written form / reading" "$(cut -d' ' -f1 "$tmp/form$scale")" \
        "$(cut -d' ' -f1 "$tmp/reading$scale")" "<=" 1
    spell[$scale]=$(cut -d' ' -f1 "$tmp/form$scale")
    reading[$scale]=$(cut -d' ' -f1 "$tmp/reading$scale")

    csv=$tmp/build$scale.csv
    measure "$csv" -n spelling "sh -c 'cd $tmp/spell$scale && exec $bin -d$dict --build-spelling'" \
        -n suffix "sh -c 'cd $tmp/suffix$scale && exec $bin -d$dict -f'"
    show "${scale}x --build-spelling" $(figure "$csv" spelling)
    show "${scale}x -f" $(figure "$csv" suffix)
    goal "${scale}x --build-spelling / -f" "$(figure "$csv" spelling | cut -d' ' -f1)" \
        "$(figure "$csv" suffix | cut -d' ' -f1)" "<=" 1
    build[$scale]=$(figure "$csv" spelling | cut -d' ' -f1)
    suffix[$scale]=$(figure "$csv" suffix | cut -d' ' -f1)
    read -r rss ranon rfile < <(cd "$tmp/spell$scale" && peakrss "$bin" "-d$dict" --build-spelling)
    read -r frss fanon ffile < <(cd "$tmp/suffix$scale" && peakrss "$bin" "-d$dict" -f)
    echo "${scale}x peak resident size: --build-spelling $rss KiB (anonymous $ranon," \
        "file-backed $rfile), -f $frss KiB (anonymous $fanon, file-backed $ffile)"
done
# shellcheck disable=SC2046 # the figures are words
growth "exact lookup, written form" $(series spell)
# shellcheck disable=SC2046
growth "exact lookup, reading" $(series reading)
# shellcheck disable=SC2046
growth "--build-spelling" $(series build)
# shellcheck disable=SC2046
growth "-f" $(series suffix)
