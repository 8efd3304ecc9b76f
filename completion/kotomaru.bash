# Bash completion for kotomaru, kotomaru-mkdict and kotomaru-web: options
# (the long ones as each program's --help lists them), the ids of the -m and
# -i rows with their titles, directories after -d and files after -g and
# --output.
# Installed as bash-completion/completions/kotomaru (and kotomaru-mkdict,
# kotomaru-web).

# The long options that the program $1 lists in its --help, a line each:
# "--name", or "--name=" for one whose value follows the sign. The names are
# ASCII whatever the code the text is in.
_kotomaru_longopts() {
    LC_ALL=C KOTOMARU= "$1" --help 2>/dev/null |
        LC_ALL=C sed -n 's/^ *\(-[a-zA-Z], \)\{0,1\}\(--[a-z][a-z-]*=\{0,1\}\).*/\2/p'
}

# Completes an option among the short ones $2 and the long ones of the
# program $1; one that ends in "=" takes its value behind it, with no blank.
_kotomaru_options() {
    local prog=$1 short=$2 cur=$3
    COMPREPLY=($(compgen -W "$short $(_kotomaru_longopts "$prog")" -- "$cur"))
    case ${COMPREPLY[*]} in
    *=) compopt -o nospace 2>/dev/null ;;
    esac
}

# The rows of the program's -m or -i list (the program prints them in the
# locale's code, so the titles read right in the terminal) whose ids begin
# with $3, as "ID  TITLE" lines; $1 is the program, $2 the letter.
_kotomaru_rows() {
    KOTOMARU= "$1" "-$2" 2>/dev/null |
        sed -n "s/^  -$2\\([^ ]*\\)  *\\(.*\\)\$/\\1  \\2/p" |
        while IFS= read -r row; do
            case ${row%%  *} in "$3"*) printf '%s\n' "$row" ;; esac
        done
}

# Completes "-$1ID": several rows are shown with their titles, one alone is
# put in as its option.
_kotomaru_ids() {
    local prog=$1 letter=$2 typed=$3 rows
    rows=$(_kotomaru_rows "$prog" "$letter" "$typed")
    [ -n "$rows" ] || return
    local IFS=$'\n'
    if [ "$(printf '%s\n' "$rows" | wc -l)" -eq 1 ]; then
        COMPREPLY=("-$letter${rows%%  *}")
    else
        COMPREPLY=($(printf -- "-$letter%s\n" $rows))
    fi
}

# Completes a -d list's last directory after what is typed in front of it
# ($1: "-d", or nothing for the word after a bare -d).
_kotomaru_dirs() {
    local front=$1 list=$2 head=
    case $list in
    *[,\;]*)
        head=${list%[,;]*}
        head=$head${list:${#head}:1}
        list=${list##*[,;]}
        ;;
    esac
    local IFS=$'\n' d
    COMPREPLY=()
    for d in $(compgen -d -- "$list"); do
        COMPREPLY+=("$front$head$d/")
    done
    compopt -o nospace 2>/dev/null
}

# Completes a file name after what is typed in front of it.
_kotomaru_files() {
    local front=$1 name=$2 IFS=$'\n' f
    COMPREPLY=()
    for f in $(compgen -f -- "$name"); do
        if [ -d "$f" ]; then
            COMPREPLY+=("$front$f/")
        else
            COMPREPLY+=("$front$f ")
        fi
    done
    compopt -o nospace 2>/dev/null
}

_kotomaru() {
    local cur=${COMP_WORDS[COMP_CWORD]} prog=${COMP_WORDS[0]}
    COMPREPLY=()
    # The options end at the first term; after it everything is a term.
    local i w
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        case $w in
        -[dDgG] | --output) ((i++)) ;;
        -*) ;;
        *) return ;;
        esac
    done
    local prev=
    ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    case $prev in
    -[dD])
        _kotomaru_dirs "" "$cur"
        return
        ;;
    -[gG] | --output)
        _kotomaru_files "" "$cur"
        return
        ;;
    esac
    case $cur in
    --*) _kotomaru_options "$prog" "" "$cur" ;;
    -[mM]*) _kotomaru_ids "$prog" m "${cur:2}" ;;
    -[iI]*) _kotomaru_ids "$prog" i "${cur:2}" ;;
    -[dD]?*) _kotomaru_dirs "${cur:0:2}" "${cur:2}" ;;
    -[gG]?*) _kotomaru_files "${cur:0:2}" "${cur:2}" ;;
    -[cC]*) COMPREPLY=($(compgen -W '-ce -cj -cs -cu' -- "$cur")) ;;
    -[zZ]*) COMPREPLY=($(compgen -W '-zp -zg -zh -zd -zi' -- "$cur")) ;;
    -*) _kotomaru_options "$prog" '-b -c -d -f -g -i -l -m -p -r -v -w -x -z' "$cur" ;;
    esac
}

_kotomaru_mkdict() {
    local cur=${COMP_WORDS[COMP_CWORD]} prog=${COMP_WORDS[0]} prev=
    ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $prev in
    -o)
        _kotomaru_dirs "" "$cur"
        return
        ;;
    --edict | --kanjidic)
        _kotomaru_files "" "$cur"
        return
        ;;
    --memory) return ;; # a number of MiB
    esac
    case $cur in
    -*) _kotomaru_options "$prog" '-o -q -h' "$cur" ;;
    *) _kotomaru_files "" "$cur" ;;
    esac
}

# kotomaru-web: its options; directories after -d (a list, as kotomaru's),
# files after -g, nothing to offer for a port or an address.
_kotomaru_web() {
    local cur=${COMP_WORDS[COMP_CWORD]} prog=${COMP_WORDS[0]} prev=
    ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    case $prev in
    -d)
        _kotomaru_dirs "" "$cur"
        return
        ;;
    -g)
        _kotomaru_files "" "$cur"
        return
        ;;
    --port | --listen) return ;;
    esac
    case $cur in
    -*) _kotomaru_options "$prog" '-d -g -h' "$cur" ;;
    esac
}

complete -F _kotomaru kotomaru
complete -F _kotomaru_mkdict kotomaru-mkdict
complete -F _kotomaru_web kotomaru-web
