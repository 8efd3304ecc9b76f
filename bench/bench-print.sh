#!/usr/bin/env bash
# The full print (-p) in every output code against iconv(1) converting the
# same text from Shift-JIS to that code (both into /dev/null), and against
# cat(1) of it, both through a pipe into another cat (each writes what it
# reads: cat straight to /dev/null only reads, which no converting print can
# keep up with), on
# the real dictionary at each scale (SCALES, 1x 4x 16x); throughput in MB/s
# of the Shift-JIS text, the growth of each from scale to scale, and the
# print's peak resident size, anonymous and file-backed.
#   bash bench/bench-print.sh [BUILD]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"

# The iconv target that matches each output code: Shift-JIS to itself (a
# checked copy), EUC and UTF-8 with the code page's own extensions, JIS
# (whose characters beyond JIS X 0208 iconv skips, -c); and the goal of
# each through a pipe, against cat | cat (JIS writes its escapes, UTF-8
# half as many bytes again).
codes=(s e j u)
declare -A target=([s]=CP932 [e]=EUC-JP-MS [j]=ISO-2022-JP [u]=UTF-8)
declare -A pipegoal=([s]=0.85 [e]=0.85 [j]=0.8 [u]=0.6)
declare -A kot alone catt
for scale in $SCALES; do
    dict=$(dictof "$scale")
    text=$tmp/text$scale.sjis
    "$bin" "-d$dict" -cs -p >"$text"
    bytes=$(wc -c <"$text")
    csv=$tmp/print$scale.csv
    piped() { echo "sh -c '$1 | cat >/dev/null'"; }
    args=(-n cat "cat $text" -n cat-pipe "$(piped "cat $text")")
    for c in "${codes[@]}"; do
        args+=(-n "iconv-$c" "iconv -c -f CP932 -t ${target[$c]} $text"
            -n "kotomaru-$c" "$bin -d$dict -c$c -p"
            -n "kotomaru-$c-pipe" "$(piped "$bin -d$dict -c$c -p")")
    done
    measure "$csv" "${args[@]}"
    mbs() { awk -v b="$bytes" -v ms="$1" 'BEGIN { printf "%.0f", b / 1e6 / (ms / 1000) }'; }
    read -r cm clo chi < <(figure "$csv" cat)
    read -r cpm cplo cphi < <(figure "$csv" cat-pipe)
    catt[$scale]=$cpm
    echo "${scale}x: $((bytes / 1000000)) MB of text; cat $(mbs "$cm") MB/s, through a pipe $(mbs "$cpm") MB/s"
    show "${scale}x cat" "$cm" "$clo" "$chi"
    show "${scale}x cat | cat" "$cpm" "$cplo" "$cphi"
    for c in "${codes[@]}"; do
        read -r im ilo ihi < <(figure "$csv" "iconv-$c")
        read -r km klo khi < <(figure "$csv" "kotomaru-$c")
        read -r kpm kplo kphi < <(figure "$csv" "kotomaru-$c-pipe")
        kot[$scale$c]=$kpm
        alone[$scale$c]=$km
        show "${scale}x iconv to ${target[$c]} ($(mbs "$im") MB/s)" "$im" "$ilo" "$ihi"
        show "${scale}x kotomaru -c$c -p ($(mbs "$km") MB/s)" "$km" "$klo" "$khi"
        show "${scale}x kotomaru -c$c -p | cat ($(mbs "$kpm") MB/s)" "$kpm" "$kplo" "$kphi"
        # Throughput ratios: the other's time over the print's.
        goal "${scale}x -c$c -p throughput / iconv" "$im" "$km" ">=" 3
        goal "${scale}x -c$c -p | cat / cat | cat" "$cpm" "$kpm" ">=" "${pipegoal[$c]}"
        awk -v a="$km" -v b="${alone[${scale}s]}" -v n="${scale}x -c$c -p time / -cs -p time" \
            'BEGIN { printf "%-34s ratio %6.2f\n", n, a / b }'
        awk -v a="$kpm" -v b="${kot[${scale}s]}" -v n="${scale}x the same through a pipe" \
            'BEGIN { printf "%-34s ratio %6.2f\n", n, a / b }'
    done
done
for c in "${codes[@]}"; do
    figs=()
    for scale in $SCALES; do figs+=("${kot[$scale$c]}"); done
    growth "-c$c -p | cat" "${figs[@]}"
done
figs=()
for scale in $SCALES; do figs+=("${catt[$scale]}"); done
growth "cat | cat" "${figs[@]}"

# Memory: the pages are read one at a time, whatever the size of the text.
last=${SCALES##* }
for c in "${codes[@]}"; do
    read -r peak anon file < <(peakrss "$bin" "-d$(dictof "$last")" -c$c -p)
    echo "${last}x -c$c -p peak resident size $peak KiB (anonymous $anon, file-backed $file)"
done
