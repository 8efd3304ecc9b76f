#!/bin/sh
# Times kotomaru-mkdict on the EDICT and KANJIDIC imports (the realdict
# build) and on the bundled sample, with hyperfine (installed when missing).
# Usage: sh bench/bench-mkdict.sh [BUILD-DIR]   (a Release build: make all)
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
edict=${EDICT:-/usr/share/edict/edict}
kanjidic=${KANJIDIC:-/usr/share/edict/kanjidic}
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
need=""
command -v hyperfine >/dev/null 2>&1 || need="$need hyperfine"
[ -f "$edict" ] || need="$need edict"
[ -f "$kanjidic" ] || need="$need kanjidic"
if [ -n "$need" ]; then
    echo "installing:$need" >&2
    $SUDO apt-get update -qq && $SUDO apt-get install -y -qq $need >/dev/null || exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mk="$build/kotomaru-mkdict"
hyperfine --warmup 1 --runs 5 \
    -n "edict import" "$mk -q --force -o $out/e --edict $edict" \
    -n "edict + kanjidic + suffix index" \
    "$mk -q --force --suffix -o $out/r --edict $edict --kanjidic $kanjidic" \
    -n "sample" "$mk -q --force --suffix -o $out/s $root/sample/kotomaru.txt"
