#!/bin/sh
# Two suffix index builds (-f) started together in one directory, TRIALS
# times: after each trial the index there must be the one a build on its own
# makes, byte for byte, and nothing else may be left; each build either makes
# it or refuses at once because the other holds the directory.
#   sh bench/race-revidx.sh [BUILDDIR] [DICT] [TRIALS]
# DICT defaults to BUILDDIR/realdict (make realdict), TRIALS to 100.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
dict=${2:-$build/realdict}
case $dict in /*) ;; *) dict=$(pwd)/$dict ;; esac
trials=${3:-100}
prog=$build/kotomaru
[ -x "$prog" ] || { echo "race-revidx: no program $prog (make)" >&2; exit 2; }
[ -f "$dict/index/db100000.idx" ] || { echo "race-revidx: no dictionary $dict (make realdict)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/ref" "$tmp/race"
(cd "$tmp/ref" && "$prog" "-d$dict" -f >/dev/null) || { echo "race-revidx: the reference build failed" >&2; exit 1; }
ref=$tmp/ref/db110000.idx
[ -f "$ref" ] || { echo "race-revidx: the reference build made no index" >&2; exit 1; }
made=$(printf '%s\n' "後方一致インデックスファイル db110000.idx が作成されました" | iconv -f UTF-8 -t CP932)
busy=$(printf '%s\n' "このディレクトリでは別の後方一致インデックス作成が実行中です" | iconv -f UTF-8 -t CP932)

cd "$tmp/race" || exit 2
# A good index is there from the start: a trial must never replace it with
# a bad one.
cp "$ref" db110000.idx
bad=0 refused=0 both=0
t=1
while [ "$t" -le "$trials" ]; do
    "$prog" "-d$dict" -f >"$tmp/a.out" 2>&1 &
    a=$!
    "$prog" "-d$dict" -f >"$tmp/b.out" 2>&1 &
    b=$!
    wait "$a"
    wait "$b"
    ok=0
    for o in "$tmp/a.out" "$tmp/b.out"; do
        if grep -qF "$made" "$o"; then
            ok=$((ok + 1))
        elif grep -qF "$busy" "$o"; then
            refused=$((refused + 1))
        else
            echo "trial $t: a build neither made the index nor refused:" >&2
            iconv -f CP932 -t UTF-8 "$o" >&2
            bad=$((bad + 1))
        fi
    done
    [ "$ok" -eq 2 ] && both=$((both + 1))
    [ "$ok" -ge 1 ] || { echo "trial $t: no build made the index" >&2; bad=$((bad + 1)); }
    if ! cmp -s db110000.idx "$ref"; then
        echo "trial $t: the installed index differs from a build's on its own" >&2
        bad=$((bad + 1))
        cp "$ref" db110000.idx
    fi
    left=$(ls -A | grep -v '^db110000\.idx$' || true)
    if [ -n "$left" ]; then
        echo "trial $t: left behind: $left" >&2
        bad=$((bad + 1))
        rm -f $left
    fi
    t=$((t + 1))
done
echo "race-revidx: $trials trials, $refused builds refused, $both trials where both ran in turn, $bad faults"
[ "$bad" -eq 0 ]
