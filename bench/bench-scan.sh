#!/usr/bin/env bash
# Words as they stand in text, on the real dictionary at 1x and 4x: a
# --deinflect lookup of a conjugated term against the exact lookup of its
# base form (one process per term, the same run; goal: at most 1.5 times its
# time), and --scan of a text of 10,000 characters (goal: a quarter of a
# second at most, "well under a second"). The text is made of the
# dictionary's own common words: sentences of nouns, particles and
# conjugated verbs and adjectives, the same for every run and both sizes
# (made from the 1x dictionary, whose words the 4x one holds too).
#   bash bench/bench-scan.sh [BUILD]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
sh "$root/tools/deps.sh" jq

# Conjugated terms and their base forms: written and in kana, long and short
# chains, godan, ichidan and an adjective.
terms=(食べさせられた 読んでいました 行きました 美しくなかった たべさせられた よんでいる)
bases=(食べる 読む 行く 美しい たべる よむ)

# The text: the common nouns, ichidan and godan verbs and i-adjectives of
# the dictionary (written forms of Japanese characters only), taken in
# turn with different strides, in sentences "N は N を V。" and the like.
maketext() {
    local dict=$1
    "$bin" "-d$dict" --export |
        jq -r 'select(.text | test("〔常用〕")) |
            (.headword | capture("【(?<w>[^】・]+)】").w) as $w |
            (.text | split("\n")[1] | capture("^\\((?<c>n|v1|v5[kgsmbr]|adj-i)[,)]").c) as $c |
            "\($c)\t\($w)"' |
        LC_ALL=C.UTF-8 grep -P '\t[\x{3041}-\x{30FC}\x{4E00}-\x{9FFF}]+$' |
        LC_ALL=C awk -F'\t' '
            { n = ++count[$1]; word[$1, n] = $2 }
            function pick(c, stride) { at[c] = (at[c] + stride) % count[c]; return word[c, at[c] + 1] }
            function verb(   c, w, r) {
                r = (i % 7)
                if (r < 3) { w = pick("v1", 7); sub(/る$/, r == 0 ? "ました" : r == 1 ? "させられた" : "ている", w); return w }
                if (r == 3) { w = pick("v5k", 5); sub(/く$/, "きませんでした", w); return w }
                if (r == 4) { w = pick("v5m", 3); sub(/む$/, "んでいました", w); return w }
                if (r == 5) { w = pick("v5r", 11); sub(/る$/, "った", w); return w }
                w = pick("adj-i", 13); sub(/い$/, "くなかった", w); return w
            }
            END {
                split("は が を に で と も", p, " ")
                for (i = 0; total < 30000; i++) {
                    s = pick("n", 17) p[i % 7 + 1] pick("n", 29) p[(i + 3) % 7 + 1] verb() (i % 2 ? "。" : "、")
                    printf "%s", s
                    total += length(s)
                }
            }' | head -c 30000
}

maketext "$dict1" >"$tmp/text"
chars=$(LC_ALL=C.UTF-8 wc -m <"$tmp/text")
echo "text: $chars characters, beginning $(head -c 90 "$tmp/text")"

declare -A dein exact scan
for scale in $SCALES; do
    dict=$(dictof "$scale")
    csv=$tmp/lookup$scale.csv
    args=()
    for i in "${!terms[@]}"; do
        args+=(-n "deinflect$i" "$bin -d$dict -cu --deinflect ${terms[$i]}"
            -n "exact$i" "$bin -d$dict -cu ${bases[$i]}")
    done
    measure "$csv" "${args[@]}"
    for kind in deinflect exact; do pooled "$csv" "$kind" "${#terms[@]}" >"$tmp/$kind$scale"; done
    show "${scale}x --deinflect, conjugated" $(cat "$tmp/deinflect$scale")
    show "${scale}x exact lookup of the base" $(cat "$tmp/exact$scale")
    goal "${scale}x --deinflect / exact" "$(cut -d' ' -f1 "$tmp/deinflect$scale")" \
        "$(cut -d' ' -f1 "$tmp/exact$scale")" "<=" 1.5
    dein[$scale]=$(cut -d' ' -f1 "$tmp/deinflect$scale")
    exact[$scale]=$(cut -d' ' -f1 "$tmp/exact$scale")

    words=$("$bin" "-d$dict" -cu --scan -l "$(cat "$tmp/text")" | grep -c '^《')
    echo "${scale}x: $words words found in the text"
    csv=$tmp/scan$scale.csv
    measure "$csv" -n scan "$bin -d$dict -cu --scan $(cat "$tmp/text")"
    show "${scale}x --scan, 10,000 characters" $(figure "$csv" scan)
    goal "${scale}x --scan / 250 ms" "$(figure "$csv" scan | cut -d' ' -f1)" 250 "<=" 1
    scan[$scale]=$(figure "$csv" scan | cut -d' ' -f1)
    read -r rss anon file < <(peakrss "$bin" "-d$dict" -cu --scan "$(cat "$tmp/text")")
    echo "${scale}x peak resident size of --scan: $rss KiB (anonymous $anon, file-backed $file)"
done
# shellcheck disable=SC2046 # the figures are words
growth "--deinflect, conjugated" $(series dein)
# shellcheck disable=SC2046
growth "exact lookup of the base" $(series exact)
# shellcheck disable=SC2046
growth "--scan, 10,000 characters" $(series scan)
