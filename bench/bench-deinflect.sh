#!/bin/sh
# The deinflection of conjugated terms in one process, against nothing else
# (no index, no output): microseconds per term.
#   sh bench/bench-deinflect.sh [BUILD] [ROUNDS]
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
if [ ! -x "$build/deinbench" ]; then
    make -C "$root" BUILD="$build" all >/dev/null || exit 1
fi
exec "$build/deinbench" "${2:-7}"
