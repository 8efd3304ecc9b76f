#!/bin/sh
# Compiles the public EDICT and KANJIDIC files (Debian packages edict and
# kanjidic, installed when missing) into a dictionary for kotomaru.
# Usage: sh tools/realdict.sh BUILD-DIR OUTPUT-DIR
build=${1:-build}
out=${2:-$build/realdict}
edict=${EDICT:-/usr/share/edict/edict}
kanjidic=${KANJIDIC:-/usr/share/edict/kanjidic}
if [ ! -f "$edict" ] || [ ! -f "$kanjidic" ]; then
    if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
    echo "installing: edict kanjidic" >&2
    $SUDO apt-get update -qq && $SUDO apt-get install -y -qq edict kanjidic >/dev/null || exit 1
fi
"$build/kotomaru-mkdict" --force --suffix -o "$out" --edict "$edict" --kanjidic "$kanjidic" || exit 1
echo "search it with: $build/kotomaru -d$out -cu kotoba" >&2
