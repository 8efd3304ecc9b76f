#!/bin/sh
# Compiles the public EDICT and KANJIDIC files (Debian packages edict and
# kanjidic, installed when missing) into a dictionary for kotomaru.
# Usage: sh tools/realdict.sh BUILD-DIR OUTPUT-DIR [SCALE]
# SCALE above 1 writes a larger dictionary of the same shape, for the
# benchmarks: the EDICT entries SCALE times over, each further copy with its
# headwords and readings behind a kana of its own (so every key is new but
# the readings of the fourth copy), up to 16 times. With EDICTONLY=1 it
# writes that EDICT source to OUTPUT-DIR (a file) and compiles nothing (the
# compiler's memory benchmark compiles it itself).
build=${1:-build}
out=${2:-$build/realdict}
scale=${3:-1}
edict=${EDICT:-/usr/share/edict/edict}
kanjidic=${KANJIDIC:-/usr/share/edict/kanjidic}
if [ ! -f "$edict" ] || [ ! -f "$kanjidic" ]; then
    if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
    echo "installing: edict kanjidic" >&2
    $SUDO apt-get update -qq && $SUDO apt-get install -y -qq edict kanjidic >/dev/null || exit 1
fi
source=$edict
log=$(mktemp)
trap 'rm -f "$log" "$log.src"' EXIT
if [ "$scale" -gt 1 ]; then
    source=$log.src
    cat "$edict" >"$source"
    n=1
    # (Hiragana, and ヴ, which has none: a katakana's copy would share its
    # reading keys with its hiragana's, the keys being hiragana. The
    # compiler leaves ヶ out of a reading key, so ヶ's copy, the fourth,
    # shares the first's reading keys.)
    for p in ゑ ゐ ヶ ゎ ゃ ヴ ぢ づ を ぁ ぃ ぅ ぇ ぉ っ; do
        [ "$n" -lt "$scale" ] || break
        iconv -f EUC-JP -t UTF-8 "$edict" | tail -n +2 |
            sed -E "s/^([^ ]+) \[([^]]+)\]/$p\1 [$p\2]/; t; s/^([^ ]+) /$p\1 /" |
            iconv -f UTF-8 -t EUC-JP >>"$source" || exit 1
        n=$((n + 1))
    done
fi
if [ "${EDICTONLY:-}" = 1 ]; then
    cp "$source" "$out"
    exit
fi
# The importer's warnings about the lines it skips are many and expected.
"$build/kotomaru-mkdict" --force --suffix --spelling --fulltext -o "$out" --edict "$source" --kanjidic "$kanjidic" 2>"$log"
rc=$?
grep -v ': warning: ' "$log" >&2
[ $rc = 0 ] || exit 1
echo "search it with: $build/kotomaru -d$out -cu kotoba" >&2
