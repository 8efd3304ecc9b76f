#!/usr/bin/env bash
# The export formats on the real dictionary at each scale (SCALES, 1x 4x
# 16x): each format's
# --export=FORMAT --output=PATH against --export of the same text to
# /dev/null (goal: at most 3 times its time), and the peak resident size of
# each (goal: bounded, growing with the keys the sorted formats hold, not
# with the texts). The outputs are replaced at every run, as a user's are.
#   bash bench/bench-export.sh [BUILD]     (EXPORTRUNS=5 runs a round)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
RUNS=${EXPORTRUNS:-5}
WARMUP=1
formats=(yomitan stardict dictd)

declare -A at
for scale in $SCALES; do
    dict=$(dictof "$scale")
    out=$tmp/out$scale
    mkdir -p "$out"
    csv=$tmp/export$scale.csv
    args=(-n jsonl "$bin -d$dict --export")
    for f in "${formats[@]}"; do
        args+=(-n "$f" "$bin -d$dict --export=$f --output=$out/$f")
    done
    measure "$csv" "${args[@]}"
    for name in jsonl "${formats[@]}"; do
        at[$name$scale]=$(figure "$csv" "$name")
    done
    show "${scale}x --export to /dev/null" ${at[jsonl$scale]}
    for f in "${formats[@]}"; do
        show "${scale}x --export=$f" ${at[$f$scale]}
        goal "${scale}x $f / --export" "$(cut -d' ' -f1 <<<"${at[$f$scale]}")" \
            "$(cut -d' ' -f1 <<<"${at[jsonl$scale]}")" "<=" 3
    done
    # Peak/anonymous/file-backed.
    rss() { peakrss "$@" | tr ' ' /; }
    line="${scale}x peak resident size, KiB peak/anonymous/file-backed: --export $(rss "$bin" -d"$dict" --export)"
    for f in "${formats[@]}"; do
        line="$line, $f $(rss "$bin" -d"$dict" --export=$f --output="$out/$f")"
    done
    echo "$line"
    sizes="${scale}x output:"
    for f in "${formats[@]}"; do
        sizes="$sizes $f $(du -sk "$out/$f" | cut -f1) KiB"
    done
    echo "$sizes"
done
for name in jsonl "${formats[@]}"; do
    label=--export
    [ "$name" = jsonl ] || label="--export=$name"
    figures=()
    for scale in $SCALES; do figures+=("$(cut -d' ' -f1 <<<"${at[$name$scale]}")"); done
    growth "$label" "${figures[@]}"
done
