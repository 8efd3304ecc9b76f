#!/bin/sh
# The EDICT-built dictionary of tools/realdict.sh in the build directory,
# for the tests that read it (they find it through realdictdir): made when
# Debian's edict and kanjidic are installed (make test installs them), and
# again only when the compiler or either file differs from those of the last
# made (by their bytes); status 77 (skipped) without them, so that those
# tests skip too.
# Usage: sh tests/checks/realdict.sh BUILD-DIR [SOURCE-DIR]
build=${1:?usage: realdict.sh BUILD-DIR [SOURCE-DIR]}
top=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
edict=${EDICT:-/usr/share/edict/edict}
kanjidic=${KANJIDIC:-/usr/share/edict/kanjidic}
if [ ! -f "$edict" ] || [ ! -f "$kanjidic" ]; then
    echo "realdict: no $edict or $kanjidic (make test installs Debian's edict and kanjidic)" >&2
    exit 77
fi
out=$build/realdict
stamp=$build/realdict.made
# What the dictionary was made from: the compiler (a relinked one with the
# same bytes makes the same dictionary) and the two files.
made=$(cksum <"$build/kotomaru-mkdict"; cksum <"$edict"; cksum <"$kanjidic")
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$made" ]; then
    echo "realdict: $out is up to date"
    exit 0
fi
rm -f "$stamp"
EDICT=$edict KANJIDIC=$kanjidic sh "$top/tools/realdict.sh" "$build" "$out" 2>&1 || exit 1
printf '%s\n' "$made" >"$stamp"
