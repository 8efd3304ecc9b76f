#!/usr/bin/env bash
# Wildcard patterns on the real dictionary at 1x and 4x: each path of each
# pattern (the walk, with the item readings it recovers from the list and
# the text), a literal prefix against the prefix enumeration alone of that
# prefix (goal: within 2 times), and the full scan of the reading index
# (goal: under 50 ms at 1x, linear from 1x to 4x), with patbench.
#   bash bench/bench-pattern.sh [BUILD]     (PATRUNS=21 runs by default)
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
benchinit "${1:-build}"
[ -x "$build/patbench" ] || make -C "$root" BUILD="$build" all >/dev/null
export RUNS=${PATRUNS:-21}
declare -A scan
for scale in 1 4; do
    dict=$dict1
    [ $scale = 4 ] && dict=$dict4
    echo "-- ${scale}x: $dict"
    "$build/patbench" "$dict" | tee "$tmp/pat$scale"
    scan[$scale]=$(awk '$1 == "**" && $2 == "scan" { print $4 }' "$tmp/pat$scale")
    awk '$2 == "prefix" && $5 > 0 {
        printf "goal: %s by its prefix %.2f ms, %.2f times the prefix search (within 2)\n",
            $1, $4, $4 / $5 }' "$tmp/pat$scale"
done
awk -v a="${scan[1]}" -v b="${scan[4]}" 'BEGIN {
    printf "goal: full scan %.2f ms at 1x (under 50)\n", a
    printf "growth: full scan 1x to 4x %.2f times (linear: 4)\n", b / a }'
