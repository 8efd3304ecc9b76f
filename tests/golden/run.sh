#!/bin/bash
# Runs kotomaru through a fixed list of commands on one or more dictionaries
# and records each command's standard output and exit status, so that two
# builds can be compared with diff -r (see compare.sh).
# Usage: tests/golden/run.sh BUILD-DIR OUT-DIR [DICT...]
#   DICT defaults to BUILD-DIR/sample-dict (compiled from sample/kotomaru.txt
#   when missing) and BUILD-DIR/realdict when it exists.
# OUT-DIR gets commands.txt (every command, in order, with its status) and
# one file per command: NAME.out holds the output byte for byte, NAME.sha256
# its checksum and size when it is larger than 1 MB; NAME.err appears only
# when the command wrote to standard error; NAME.files describes what a -f
# run left in its directory.
set -u

usage() {
    echo "usage: $0 BUILD-DIR OUT-DIR [DICT...]" >&2
    exit 2
}
[ $# -ge 2 ] || usage
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" 2>/dev/null && pwd) || {
    echo "$0: no build directory $1" >&2
    exit 2
}
out=$2
shift 2
prog=$build/kotomaru
[ -x "$prog" ] || {
    echo "$0: no program $prog" >&2
    exit 2
}
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
    echo "$0: $out exists and is not empty" >&2
    exit 2
fi
mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)

if [ $# -eq 0 ]; then
    if [ ! -d "$build/sample-dict" ]; then
        "$build/kotomaru-mkdict" -q --force --suffix -o "$build/sample-dict" \
            "$root/sample/kotomaru.txt" || exit 2
    fi
    set -- "$build/sample-dict"
    [ -d "$build/realdict" ] && set -- "$@" "$build/realdict"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-golden.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"
# A small external-character file: replaced and new entries, a comment, an
# empty substitute and two bad lines (code out of range, blank separator).
printf '%s\n' '; external characters for the comparison runs' \
    "f0b8	kilogram" "f8a9	n~	comment" "f0b9	" "e0a1	x" "f5f5 new" \
    >"$work/run/gaiji.txt"

# Every command runs with the dictionaries as symbolic links in its working
# directory and is given them by relative name, so that the paths the
# program prints do not depend on where the dictionary or this run lives.
labels=()
for d in "$@"; do
    abs=$(cd "$d" 2>/dev/null && pwd) || {
        echo "$0: no dictionary directory $d" >&2
        exit 2
    }
    label=$(basename "$abs")
    n=2
    while [ -e "$work/run/$label" ]; do
        label=$(basename "$abs")-$n
        n=$((n + 1))
    done
    ln -s "$abs" "$work/run/$label"
    labels+=("$label")
done

list=$out/commands.txt
{
    echo "# kotomaru before/after comparison: one line per command,"
    echo "# NAME <tab> exit status <tab> arguments. Every command runs with"
    echo "# LC_ALL=C and no KOTOMARU; the dictionary is given by its name"
    echo "# under the working directory. Japanese text in terms is shown in"
    echo "# UTF-8 and was given to the program in the code of its -c option."
    echo "# The elapsed time that -f prints is masked as N分NN秒."
} >"$list"

# The code of -c among the arguments (the last one wins), as iconv names it.
codeof() {
    local c=s a
    for a in "$@"; do
        case $a in -c?*) c=${a:2:1} ;; esac
    done
    case $c in
    e) echo EUC-JP ;;
    j) echo ISO-2022-JP ;;
    u) echo UTF-8 ;;
    *) echo CP932 ;;
    esac
}

shown() {
    local a s=""
    for a in "$@"; do
        a=${a#@}
        case $a in
        *[!A-Za-z0-9_./=,:+-]* | "") s="$s '$a'" ;;
        *) s="$s $a" ;;
        esac
    done
    printf '%s' "${s# }"
}

big=1048576
group=.
# runin DIR NAME ARG...: runs the program in DIR; an argument written as
# @TEXT is TEXT (UTF-8) converted to the command's code.
runin() {
    local dir=$1 name=$2 code a file
    shift 2
    file=$out/$group/$name
    if [ -e "$file.out" ] || [ -e "$file.sha256" ]; then
        echo "$0: command name $group/$name used twice" >&2
        exit 2
    fi
    code=$(codeof "$@")
    local args=()
    for a in "$@"; do
        case $a in
        @*) args+=("$(printf '%s' "${a#@}" | iconv -f UTF-8 -t "$code")") ;;
        *) args+=("$a") ;;
        esac
    done
    (cd "$dir" && exec env -i LC_ALL=C PATH="$PATH" "$prog" "${args[@]}") \
        >"$work/stdout" 2>"$work/stderr" </dev/null
    local status=$?
    case $name in
    f-*) LC_ALL=C sed -E 's/[0-9]+([^0-9 ]{2,6})[0-9]{2}([^0-9 ]{2,6})\)$/N\1NN\2)/' \
        "$work/stdout" >"$work/masked" && mv "$work/masked" "$work/stdout" ;;
    esac
    local size
    size=$(wc -c <"$work/stdout")
    if [ "$size" -gt $big ]; then
        echo "$(sha256sum <"$work/stdout" | cut -d' ' -f1)  $size bytes" >"$file.sha256"
    else
        cp "$work/stdout" "$file.out"
    fi
    [ -s "$work/stderr" ] && cp "$work/stderr" "$file.err"
    printf '%s\t%s\t%s\n' "$group/$name" "$status" "$(shown "$@")" >>"$list"
}
run() { runin "$work/run" "$@"; }

# A field of the first listing row whose position field is set.
firstpos() {
    (cd "$work/run" && env -i LC_ALL=C "$prog" "$@" 2>/dev/null) |
        awk -F'\t' '$2 ~ /[0-9]+\.[0-9]+$/ { sub(/^-m2 /, "", $2); print $2; exit }'
}

# Describes what a -f run left in DIR: each file's size and checksum, and
# whether the built index equals the dictionary's own.
describef() {
    local dir=$1 dict=$2 name=$3 f
    {
        for f in "$dir"/*; do
            [ -L "$f" ] && continue
            [ -f "$f" ] || continue
            echo "$(basename "$f") $(wc -c <"$f") bytes sha256 $(sha256sum <"$f" | cut -d' ' -f1)"
        done
        if [ -f "$dir/db110000.idx" ]; then
            if [ ! -f "$dict/index/db110000.idx" ]; then
                echo "cmp: the dictionary has no index/db110000.idx"
            elif cmp -s "$dir/db110000.idx" "$dict/index/db110000.idx"; then
                echo "cmp: db110000.idx equals the dictionary's index/db110000.idx"
            else
                echo "cmp: db110000.idx differs from the dictionary's index/db110000.idx"
            fi
        fi
    } >"$out/$group/$name.files"
}
# A new empty working directory for -f, with the dictionary LABEL if given.
fresh() {
    local dir
    dir=$(mktemp -d "$work/f.XXXXXX") || exit 2
    [ $# -eq 0 ] || ln -s "$work/run/$1" "$dir/$1"
    echo "$dir"
}

codes=(-cs -ce -cj -cj@J -cu)

# Commands that need no dictionary, or a directory that does not exist.
group=general
mkdir -p "$out/$group"
run usage-noargs
for c in "${codes[@]}"; do
    run "usage-options-only$c" "$c" -dnosuch-dir
done
run usage-bad-option -dnosuch-dir -Q kotoba
run usage-bad-option-after-v -v -Q
run usage-bad-code -cx -dnosuch-dir
run usage-bad-width -w -dnosuch-dir
run usage-bad-width-letters -wx -dnosuch-dir
run usage-bad-debug -zd20-10 -dnosuch-dir
run usage-debug-z -dnosuch-dir -z
run usage-m3-term -dnosuch-dir -m3 kotoba
run usage-p-term -dnosuch-dir -p kotoba
run usage-b-term -dnosuch-dir -b kotoba
run usage-f-term -dnosuch-dir -f kotoba
for c in -cs -cj -cu; do
    run "list-m$c" "$c" -m
    run "list-i$c" "$c" -i
done
run list-m7 -m7 -dnosuch-dir
run list-i3 -i3
run list-i2 -i2
run list-i2-dot -i2.
run list-i2.1x -i2.1x
run list-i6 -i6
run list-i9-v -i9. -v
run list-m1.0-term -dnosuch-dir -m1.0 kotoba
for c in -cs -cj -cu; do
    run "no-dicpath$c" "$c" kotoba
done
run no-dicpath-v -v
run no-dicpath-zp -zp kotoba
for c in "${codes[@]}"; do
    run "zp$c" "$c" -dnosuch-dir -zp
done
for c in -cs -ce -cj -cu; do
    run "zg$c" "$c" -dnosuch-dir -zg
done
run zp-options -dnosuch-dir -v -x -w72 -m2 -i2.1 -zi5 -f2 -gnosuch.txt -zp
run zp-dicpath-list '-dA:\,B:\dict/;/c' -zp
run zg-gaiji-file -dnosuch-dir -ggaiji.txt -zg
run zg-gaiji-file-cu -cu -dnosuch-dir -ggaiji.txt -zg
run zg-gaiji-missing -dnosuch-dir -gnosuch.txt -zg
run zg-gaiji-directory -dnosuch-dir -g. -zg
run nodir-word -dnosuch-dir kotoba 'koto*' '*maru'
run nodir-position -dnosuch-dir 1.0
run nodir-x -dnosuch-dir -x 'ko*'
run nodir-l -dnosuch-dir -l
run nodir-m2 -dnosuch-dir -m2 mizu
run nodir-m2-position -dnosuch-dir -m2 1.0
run nodir-b -dnosuch-dir -b
run nodir-p -dnosuch-dir -p
run nodir-zh -dnosuch-dir -zh
run nodir-zd -dnosuch-dir -zd1
run nodir-zi -dnosuch-dir -zi1
run nodir-separators-only '-d;' kotoba
d=$(fresh)
runin "$d" f-nodir -dnosuch-dir -f
describef "$d" /nonexistent f-nodir

for label in "${labels[@]}"; do
    group=$label
    mkdir -p "$out/$group"
    D=-d$label
    dict=$work/run/$label
    start=$(date +%s.%N)
    pos=$(firstpos "$D" -l 'hana*')
    mpos=$(firstpos "$D" -l maru)
    kpos=$(firstpos "$D" -m2 -l mizu)
    : "${pos:=1.0}" "${mpos:=1.0}" "${kpos:=1.0}"
    page=${pos%%.*}

    # The default code: every kind of command.
    run exact-romaji "$D" kotoba
    run exact-romaji-long "$D" kotomaru
    run exact-romaji-nn-tt "$D" nippon
    run exact-romaji-kyo "$D" kyouto
    run exact-kana "$D" @ことば
    run exact-escape-j "$D" .j2433.j2448.j2450
    run exact-escape-mixed "$D" ko.j2448ba
    run prefix-romaji "$D" 'koto*'
    run prefix-kana "$D" '@はな*'
    run prefix-escape-k "$D" '.k0419.k0440*'
    run suffix-romaji "$D" '*maru'
    run suffix-kana "$D" '@*まる'
    run suffix-escape-s "$D" '*.s82DC.s82E9'
    run several-terms "$D" kotoba 'hana*' "$pos" '*maru'
    run dirlist "-dnosuch-dir,$label" kotoba
    run dirlist-semicolon "-dnosuch-dir;$label" -m2 mizu
    run x-prefix "$D" -x 'ko*'
    run x-all "$D" -x
    run r-term "$D" -r maru
    run r-all "$D" -r
    run l-prefix "$D" -l 'hana*'
    run l-suffix "$D" -l '*maru'
    run l-all "$D" -l
    run v-exact "$D" -v kotoba
    run v-none "$D" -v zzzzz
    run v-x "$D" -v -x 'ko*'
    run v-l "$D" -v -l 'hana*'
    run v-position "$D" -v "$pos"
    run v-m2 "$D" -v -m2 /3/yama
    run v-m2-reading "$D" -v -m2 mizu
    run v-p-m6 "$D" -v -p -m6
    run w1 "$D" -w1 kotoba
    run w3 "$D" -w3 kotoba
    run w20 "$D" -w20 'hana*'
    run w41-l "$D" -w41 -l 'hana*'
    run w20-m2 "$D" -w20 -m2 mizu
    run position "$D" "$pos"
    run position-media "$D" "$mpos"
    run position-missing-offset "$D" "$page.99999"
    run position-missing-page "$D" 99999.0
    run position-m2 "$D" -m2 "$kpos"
    run position-m2-missing "$D" -m2 99999.0
    run i7-romaji "$D" -i7 /konpyu-ta-
    run i7-kana "$D" -i7 @コンピューター
    run i7-x "$D" -i7 -x
    run i5.1-suffix "$D" -i5.1 '*saru'
    run i5.1-exact "$D" -i5.1 saru
    run i5.0-l "$D" -i5.0 -l
    run i2.0-prefix "$D" -i2.0 'a*'
    run i2.10-l "$D" -i2.10 -l
    run i4.2-l "$D" -i4.2 -l
    run i6.0-prefix "$D" -i6.0 'i*'
    run i6.1-x "$D" -i6.1 -x
    run i8-capitals "$D" -i8 'CD*'
    run i9.0-l "$D" -i9.0 -l
    run i9.5-l "$D" -i9.5 -l
    run m2-reading "$D" -m2 mizu
    run m2-reading-prefix "$D" -m2 'mi*'
    run m2-reading-kana "$D" -m2 @みず
    run m2-kanji "$D" -m2 @水
    run m2-strokes "$D" -m2 /3
    run m2-radical-name "$D" -m2 /3/yama
    run m2-radical-name-kana "$D" -m2 @/3/やま
    run m2-radical-number "$D" -m2 /4/.85
    run m2-radical-strokes "$D" -m2 /9/3
    run m2-sanzui "$D" -m2 /12/sanzui
    run m2-combined "$D" -m2 mizu/4/.85
    run m2-combined-name "$D" -m2 umi/9/sanzui
    run m2-reading-strokes "$D" -m2 ai/12
    run m2-several "$D" -m2 mizu /3 umi/9/sanzui
    run m2-empty-parts "$D" -m2 //
    run m2-l "$D" -m2 -l
    run m2-l-reading "$D" -m2 -l mizu
    run m2-x "$D" -m2 -x
    run m2-x-prefix "$D" -m2 -x 'mi*'
    run m2-r "$D" -m2 -r
    run b "$D" -b
    run m2-b "$D" -m2 -b
    run zh "$D" -zh
    run zh-m2 "$D" -m2 -zh
    run zh-i5.1 "$D" -i5.1 -zh
    run zd1-2 "$D" -zd1-2
    run zd-m2 "$D" -m2 -zd1
    run zd-m6 "$D" -m6 -zd1-3
    run zi1-2 "$D" -zi1-2
    run zp "$D" -zp
    run g-term "$D" -ggaiji.txt kiroguramu
    run g-p-m4 "$D" -ggaiji.txt -p -m4
    run g-missing "$D" -gnosuch.txt kotoba
    run error-malformed-escape "$D" .j7f21
    run error-malformed-letter "$D" .x
    run error-empty-term "$D" '*'
    run error-malformed-after-good "$D" kotoba .k9501
    run error-m2-malformed-reading "$D" -m2 .x/3
    run error-m2-bad-strokes "$D" -m2 /x/y
    run error-m2-unknown-radical "$D" -m2 /3/nosuch
    run error-m2-suffix "$D" -m2 '*zu'
    for m in 1 2 3 4 5 6; do
        run "p-m$m" "$D" -p "-m$m"
    done

    # The other codes: what they convert on input and output.
    for c in -ce -cj -cj@J -cu; do
        for m in 1 2 3 4 5 6; do
            run "p-m$m$c" "$c" "$D" -p "-m$m"
        done
        run "exact-kana$c" "$c" "$D" @ことば
        run "l-prefix$c" "$c" "$D" -l 'hana*'
        run "m2-kanji$c" "$c" "$D" -m2 @水
        run "b$c" "$c" "$D" -b
        run "zh$c" "$c" "$D" -zh
        [ "$c" = -cj@J ] && continue
        run "prefix-kana$c" "$c" "$D" '@はな*'
        run "w7$c" "$c" "$D" -w7 'hana*'
        run "position-media$c" "$c" "$D" "$mpos"
        run "m2-reading-kana$c" "$c" "$D" -m2 @みず
        run "m2-radical-name-kana$c" "$c" "$D" -m2 @/3/やま
        run "error-malformed$c" "$c" "$D" .j7f21
        [ "$c" = -ce ] && continue
        run "x-prefix$c" "$c" "$D" -x 'ko*'
        run "v-exact$c" "$c" "$D" -v kotoba
        run "m2-l$c" "$c" "$D" -m2 -l
        run "zd1-2$c" "$c" "$D" -zd1-2
        run "zi1-2$c" "$c" "$D" -zi1-2
        run "g-term$c" "$c" "$D" -ggaiji.txt kiroguramu
    done

    # The suffix-index build, each in a directory of its own.
    for c in -cs -cu; do
        d=$(fresh "$label")
        runin "$d" "f-full$c" "$c" "$D" -f
        describef "$d" "$dict" "f-full$c"
    done
    d=$(fresh "$label")
    runin "$d" f-i7-whole-row "$D" -i7 -f0
    describef "$d" "$dict" f-i7-whole-row
    d=$(fresh "$label")
    for s in 1 2 3; do
        runin "$d" "f-step$s" "$D" "-f$s"
        describef "$d" "$dict" "f-step$s"
    done
    d=$(fresh "$label")
    runin "$d" f-step2-alone "$D" -f2
    describef "$d" "$dict" f-step2-alone
    runin "$d" f-step3-alone "$D" -f3
    describef "$d" "$dict" f-step3-alone
    runin "$d" f-step4 "$D" -f4
    describef "$d" "$dict" f-step4

    end=$(date +%s.%N)
    awk -v l="$label" -v a="$start" -v b="$end" 'BEGIN { printf "%s: %.1f s\n", l, b - a }' >&2
done
printf '%s commands recorded in %s\n' "$(grep -vc '^#' "$list")" "$out" >&2
exit 0
