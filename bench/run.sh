#!/bin/sh
# Runs every benchmark script bench/bench-*.sh against a build directory.
build=${1:-build}
dir=$(dirname "$0")
status=0
for b in "$dir"/bench-*.sh; do
    [ -f "$b" ] || continue
    echo "== $(basename "$b")"
    bash "$b" "$build" || status=1
done
exit $status
