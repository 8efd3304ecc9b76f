#!/bin/sh
# The compiler's peak resident size and time, on the sources of the real
# dictionary (EDICT and KANJIDIC with the suffix and spelling indexes, as make
# realdict compiles them) at 1x and at 4x (the EDICT entries four times over,
# as make realdict4x), and on a synthetic source of ENTRIES plain entries: at
# the default memory budget and at the smallest (--memory 1). Every output
# is checked byte for byte against the one of the default budget. The goal:
# the peak does not grow with the source (4x within 1.25 times 1x).
#   sh bench/bench-mkdict-memory.sh [BUILD-DIR] [ENTRIES]
# ENTRIES: entries of the synthetic source (default 1000000; 0 leaves it out).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
entries=${2:-1000000}
mk=$build/kotomaru-mkdict
kanjidic=${KANJIDIC:-/usr/share/edict/kanjidic}

if [ ! -x "$mk" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKOTOMARU_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
fi
sh "$root/tools/deps.sh" time
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
EDICTONLY=1 sh "$root/tools/realdict.sh" "$build" "$tmp/edict1"
EDICTONLY=1 sh "$root/tools/realdict.sh" "$build" "$tmp/edict4" 4
if [ "$entries" -gt 0 ]; then
    # Readings of two to five kana, each entry one of its own.
    awk -v n="$entries" 'BEGIN {
        split("あ い う え お か き く け こ さ し す せ そ た ち つ て と な に ぬ ね の は ひ ふ へ ほ", k, " ")
        for (i = 0; i < n; i++) {
            r = ""; x = i
            do { r = r k[x % 30 + 1]; x = int(x / 30) } while (x > 0)
            printf "@entry %s%s\n本文%d。\n\n", r, k[(i * 7) % 30 + 1], i % 1000
        }
    }' >"$tmp/synthetic.txt"
fi

# One compile: LABEL OUT ARGS... Prints its peak and time; the output of the
# default budget is the reference of the smallest.
compile() {
    label=$1 out=$2
    shift 2
    /usr/bin/time -f "%M %e" -o "$tmp/time" "$mk" -q --force -o "$out" "$@" 2>"$tmp/log" ||
        { cat "$tmp/log" >&2; exit 1; }
    read -r kib secs <"$tmp/time"
    printf '%-32s peak %7d KiB  %6.2f s\n' "$label" "$kib" "$secs"
    echo "$kib" >"$tmp/$label.kib"
}
same() {
    diff -r "$1" "$2" >/dev/null || { echo "bench: $1 and $2 differ" >&2; exit 1; }
}

real="--suffix --spelling --kanjidic $kanjidic"
for x in 1 4; do
    # shellcheck disable=SC2086
    compile "${x}x" "$tmp/d$x" $real --edict "$tmp/edict$x"
    # shellcheck disable=SC2086
    compile "${x}x --memory 1" "$tmp/s$x" --memory 1 $real --edict "$tmp/edict$x"
    same "$tmp/d$x" "$tmp/s$x"
    rm -rf "$tmp/s$x"
done
if [ "$entries" -gt 0 ]; then
    compile "$entries entries" "$tmp/e" --suffix --spelling "$tmp/synthetic.txt"
    compile "$entries entries --memory 1" "$tmp/es" --memory 1 --suffix --spelling \
        "$tmp/synthetic.txt"
    same "$tmp/e" "$tmp/es"
fi
awk -v a="$(cat "$tmp/1x.kib")" -v b="$(cat "$tmp/4x.kib")" 'BEGIN {
    r = b / a
    printf "%-32s 1x %d KiB  4x %d KiB  growth %.2fx  goal <= 1.25: %s\n", "peak", a, b, r,
        r <= 1.25 ? "met" : "NOT met"
}'
