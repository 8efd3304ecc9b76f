#!/usr/bin/env bash
# Wildcard patterns on the real dictionary at each scale (SCALES, 1x 4x
# 16x): each path of each
# pattern (the walk, with the item readings it recovers from the list and
# the text), a literal prefix against the prefix enumeration alone of that
# prefix (goal: within 2 times), and the full scan of the reading index
# (goal: under 50 ms at 1x, linear from scale to scale), with patbench.
#   bash bench/bench-pattern.sh [BUILD]     (PATRUNS=21 runs by default)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
[ -x "$build/patbench" ] || make -C "$root" BUILD="$build" all >/dev/null
export RUNS=${PATRUNS:-21}
declare -A scan
for scale in $SCALES; do
    dict=$(dictof "$scale")
    echo "-- ${scale}x: $dict"
    "$build/patbench" "$dict" | tee "$tmp/pat$scale"
    scan[$scale]=$(awk '$1 == "**" && $2 == "scan" { print $4 }' "$tmp/pat$scale")
    awk '$2 == "prefix" && $5 > 0 {
        printf "goal: %s by its prefix %.2f ms, %.2f times the prefix search (within 2)\n",
            $1, $4, $4 / $5 }' "$tmp/pat$scale"
done
[ -n "${scan[1]:-}" ] && awk -v a="${scan[1]}" 'BEGIN { printf "goal: full scan %.2f ms at 1x (under 50)\n", a }'
figures=()
for scale in $SCALES; do figures+=("${scan[$scale]}"); done
growth "full scan (linear: as the keys)" "${figures[@]}"
