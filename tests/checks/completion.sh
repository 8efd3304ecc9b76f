#!/bin/bash
# The bash completion: options (the long ones as each program's --help lists
# them), the -m and -i ids with their titles as the program lists them,
# directories after -d (in a list too) and files after -g, nothing once the
# terms have begun; the compiler's and the web server's options.
# Usage: bash tests/checks/completion.sh KOTOMARU-PROGRAM [SOURCE-DIR]
# (the other two programs beside the first; the server's cases are left out
# when it is not built).
prog=$1
mkdict=$(dirname "$prog")/kotomaru-mkdict
web=$(dirname "$prog")/kotomaru-web
top=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
export LC_ALL=C.UTF-8
# shellcheck source=/dev/null
source "$top/completion/kotomaru.bash" || exit 1
work=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-completion.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir -p dict/abc dict/abd other
touch dict/gaiji.txt dict/abfile

status=0
# check "WANT" FUNCTION WORD... : completes the last word; WANT is the
# candidates in sorted order, one per line.
check() {
    local want=$1 fn=$2
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$fn"
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    if [ "$got" != "$want" ]; then
        echo "completion: ${COMP_WORDS[*]}: got" >&2
        printf '  [%s]\n' "${COMPREPLY[@]}" >&2
        echo "  wanted" >&2
        printf '  [%s]\n' "$want" >&2
        status=1
    fi
}
nl=$'\n'

check "-m1  言丸本文$nl-m2  漢字「言丸」$nl-m3  言丸の使い方$nl-m4  凡例$nl-m5  序$nl-m6  奥付" \
    _kotomaru "$prog" -m
check "-i6.0  四字熟語/読み$nl-i6.1  四字熟語/順不同$nl-i6.2  四字熟語/一字目$nl-i6.3  四字熟語/二字目$nl-i6.4  四字熟語/三字目$nl-i6.5  四字熟語/四字目" \
    _kotomaru "$prog" -i6
check "-i2.1  小百科/日本史$nl-i2.10  小百科/生物$nl-i2.11  小百科/地学$nl-i2.12  小百科/医学$nl-i2.13  小百科/地理$nl-i2.14  小百科/生活" \
    _kotomaru "$prog" -v -i2.1
check "-i9.5" _kotomaru "$prog" -i9.5
check "-m2" _kotomaru "$prog" -d dict -m2
check "" _kotomaru "$prog" -i3
check "-ddict/abc/$nl-ddict/abd/" _kotomaru "$prog" -ddict/a
check "-dother,dict/abc/$nl-dother,dict/abd/" _kotomaru "$prog" -dother,dict/a
check "-dother;dict/abc/$nl-dother;dict/abd/" _kotomaru "$prog" "-dother;dict/a"
check "dict/abc/$nl""dict/abd/" _kotomaru "$prog" -d dict/a
check "-gdict/gaiji.txt " _kotomaru "$prog" -gdict/g
check "dict/abc/$nl""dict/abd/$nl""dict/abfile " _kotomaru "$prog" -d dict --output dict/ab
check "-m2" _kotomaru "$prog" -d dict --output out -m2
check "dict/abc/$nl""dict/abd/$nl""dict/abfile " _kotomaru "$prog" -d dict -g dict/ab
check "--build-fulltext$nl--build-spelling$nl--common-first$nl--deinflect$nl--export$nl--help$nl--json$nl--output=$nl--scan$nl--text$nl--version" _kotomaru "$prog" --
check "--build-fulltext$nl--build-spelling" _kotomaru "$prog" -d dict --b
check "--build-spelling" _kotomaru "$prog" -d dict --build-s
check "--json" _kotomaru "$prog" -d dict --j
check "-cu" _kotomaru "$prog" -cu
check "-zd$nl-zg$nl-zh$nl-zi$nl-zp" _kotomaru "$prog" -z
check "--build-fulltext$nl--build-spelling$nl--common-first$nl--deinflect$nl--export$nl--help$nl--json$nl--output=$nl--scan$nl--text$nl--version$nl-b$nl-c$nl-d$nl-f$nl-g$nl-i$nl-l$nl-m$nl-p$nl-r$nl-v$nl-w$nl-x$nl-z" \
    _kotomaru "$prog" -
# Whatever the locale, and the code of the text of --help with it.
LC_ALL=C check "--export" _kotomaru "$prog" --e
# Every long option --help lists is completed: a new one needs no change here.
while read -r opt; do
    check "$opt" _kotomaru "$prog" "$opt"
done < <(LC_ALL=C "$prog" --help | LC_ALL=C sed -n 's/^    \(--[a-z-]*=\{0,1\}\).*/\1/p')
# Once a term is given, everything after it is a term.
check "" _kotomaru "$prog" -d dict kyouto -
check "" _kotomaru "$prog" -ddict kyouto -m

check "--edict" _kotomaru_mkdict "$mkdict" --e
check "--spelling$nl--suffix" _kotomaru_mkdict "$mkdict" --s
check "--edict$nl--force$nl--fulltext$nl--help$nl--kanjidic$nl--memory$nl--spelling$nl--suffix$nl--version$nl-h$nl-o$nl-q" \
    _kotomaru_mkdict "$mkdict" -
check "dict/abc/$nl""dict/abd/" _kotomaru_mkdict "$mkdict" -o dict/a
check "dict/abfile " _kotomaru_mkdict "$mkdict" -o out --edict dict/abf
check "--memory" _kotomaru_mkdict "$mkdict" --m
check "" _kotomaru_mkdict "$mkdict" --memory d

if [ -x "$web" ]; then
    check "--anki$nl--handwriting$nl--help$nl--listen$nl--port$nl--version$nl-d$nl-g$nl-h" _kotomaru_web "$web" -
    check "--listen" _kotomaru_web "$web" -d dict --l
    check "dict/abc/$nl""dict/abd/" _kotomaru_web "$web" -d dict/a
    check "other,dict/abc/$nl""other,dict/abd/" _kotomaru_web "$web" -d other,dict/a
    check "dict/gaiji.txt " _kotomaru_web "$web" -d dict -g dict/g
    check "" _kotomaru_web "$web" --port 8
fi
# Each program's name has the completion of its own.
for name in kotomaru kotomaru-mkdict kotomaru-web; do
    complete -p "$name" >/dev/null 2>&1 || {
        echo "completion: none for $name" >&2
        status=1
    }
done

[ $status = 0 ] && echo "completion: every case completes as it should"
exit $status
