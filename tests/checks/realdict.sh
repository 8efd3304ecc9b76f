#!/bin/sh
# The EDICT-built dictionary of tools/realdict.sh in the build directory,
# for the tests that read it (they find it through realdictdir): made when
# Debian's edict and kanjidic are installed (make test installs them), and
# again only when the compiler or either file is newer than the last one
# made; status 77 (skipped) without them, so that those tests skip too.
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
if [ -f "$stamp" ] && [ "$stamp" -nt "$build/kotomaru-mkdict" ] &&
    [ "$stamp" -nt "$edict" ] && [ "$stamp" -nt "$kanjidic" ]; then
    echo "realdict: $out is up to date"
    exit 0
fi
rm -f "$stamp"
EDICT=$edict KANJIDIC=$kanjidic sh "$top/tools/realdict.sh" "$build" "$out" 2>&1 || exit 1
touch "$stamp"
