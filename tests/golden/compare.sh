#!/bin/bash
# Runs the comparison commands of run.sh with two builds on the same
# dictionaries and shows where their outputs differ.
# Usage: tests/golden/compare.sh BUILD-A BUILD-B [DICT...]
#   DICT defaults to BUILD-A/sample-dict (compiled when missing) and
#   BUILD-A/realdict when it exists; both builds search the same ones.
#   BUILD-A may also be an output directory recorded earlier by run.sh
#   (it holds commands.txt); the defaults are then taken from BUILD-B.
# Exit status: 0 when every output and status is the same, 1 when they
# differ (the diff is printed and both output directories are kept), 2 when
# a run could not be made.
set -u
[ $# -ge 2 ] || {
    echo "usage: $0 BUILD-A BUILD-B [DICT...]" >&2
    exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
a=$1 b=$2
shift 2

recorded=false
[ -f "$a/commands.txt" ] && recorded=true
if [ $# -eq 0 ]; then
    if $recorded; then base=$b; else base=$a; fi
    if [ ! -d "$base/sample-dict" ]; then
        "$base/kotomaru-mkdict" -q --force --suffix -o "$base/sample-dict" \
            "$root/sample/kotomaru.txt" || exit 2
    fi
    set -- "$base/sample-dict"
    [ -d "$base/realdict" ] && set -- "$@" "$base/realdict"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-compare.XXXXXX") || exit 2
if $recorded; then
    outa=$a
else
    outa=$tmp/a
    "$here/run.sh" "$a" "$outa" "$@" || exit 2
fi
"$here/run.sh" "$b" "$tmp/b" "$@" || exit 2

if diff -r "$outa" "$tmp/b"; then
    echo "identical: $a and $b" >&2
    rm -rf "$tmp"
    exit 0
fi
echo "outputs differ; kept in $outa and $tmp/b" >&2
exit 1
