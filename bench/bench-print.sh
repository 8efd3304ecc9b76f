#!/usr/bin/env bash
# The full print (-p) in every output code against iconv(1) converting the
# same text from Shift-JIS to that code, and against cat(1) of it (both
# straight to /dev/null, where cat only reads, and both through a pipe into
# another cat, where each writes what it reads), on the real dictionary at
# 1x and 4x; throughput in MB/s of the Shift-JIS text,
# and the print's peak resident size.
#   bash bench/bench-print.sh [BUILD]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"

# The iconv target that matches each output code: Shift-JIS to itself (a
# checked copy), EUC and UTF-8 with the code page's own extensions, JIS
# (whose characters beyond JIS X 0208 iconv skips, -c).
codes=(s e j u)
declare -A target=([s]=CP932 [e]=EUC-JP-MS [j]=ISO-2022-JP [u]=UTF-8)
declare -A kot catt
for scale in 1 4; do
    dict=$dict1
    [ $scale = 4 ] && dict=$dict4
    text=$tmp/text$scale.sjis
    "$bin" "-d$dict" -p >"$text"
    bytes=$(wc -c <"$text")
    csv=$tmp/print$scale.csv
    piped() { echo "sh -c '$1 | cat >/dev/null'"; }
    args=(-n cat "cat $text" -n cat-pipe "$(piped "cat $text")")
    for c in "${codes[@]}"; do
        args+=(-n "iconv-$c" "iconv -c -f CP932 -t ${target[$c]} $text" -n "kotomaru-$c" "$bin -d$dict -c$c -p"
            -n "kotomaru-$c-pipe" "$(piped "$bin -d$dict -c$c -p")")
    done
    measure "$csv" "${args[@]}"
    mbs() { awk -v b="$bytes" -v ms="$1" 'BEGIN { printf "%.0f", b / 1e6 / (ms / 1000) }'; }
    read -r cm clo chi < <(figure "$csv" cat)
    read -r cpm cplo cphi < <(figure "$csv" cat-pipe)
    catt[$scale]=$cm
    echo "${scale}x: $((bytes / 1000000)) MB of text; cat $(mbs "$cm") MB/s, through a pipe $(mbs "$cpm") MB/s"
    show "${scale}x cat" "$cm" "$clo" "$chi"
    show "${scale}x cat | cat" "$cpm" "$cplo" "$cphi"
    for c in "${codes[@]}"; do
        read -r im ilo ihi < <(figure "$csv" "iconv-$c")
        read -r km klo khi < <(figure "$csv" "kotomaru-$c")
        kot[$scale$c]=$km
        show "${scale}x iconv to ${target[$c]} ($(mbs "$im") MB/s)" "$im" "$ilo" "$ihi"
        show "${scale}x kotomaru -c$c -p ($(mbs "$km") MB/s)" "$km" "$klo" "$khi"
        # Throughput ratios: the other's time over the print's.
        goal "${scale}x -c$c -p throughput / iconv" "$im" "$km" ">=" 3
        goal "${scale}x -c$c -p throughput / cat" "$cm" "$km" ">=" 0.33
        read -r kpm kplo kphi < <(figure "$csv" "kotomaru-$c-pipe")
        show "${scale}x kotomaru -c$c -p | cat ($(mbs "$kpm") MB/s)" "$kpm" "$kplo" "$kphi"
        goal "${scale}x -c$c -p | cat throughput / cat" "$cpm" "$kpm" ">=" 0.33
    done
done
for c in "${codes[@]}"; do
    growth "-c$c -p" "${kot[1$c]}" "${kot[4$c]}"
done
growth "cat" "${catt[1]}" "${catt[4]}"

# Memory: one page per reader, whatever the size of the text.
for c in "${codes[@]}"; do
    rss=$(/usr/bin/time -f %M "$bin" "-d$dict4" -c$c -p 2>&1 >/dev/null | tail -n 1)
    echo "4x -c$c -p peak resident size ${rss} KiB"
done
