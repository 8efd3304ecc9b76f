#!/bin/bash
# Every example of the README, docs/ and the manual pages, run as a reader
# would run it, in the order the document gives, one shell per document (so
# that an export or a cd holds for what follows): each command must end with
# status 0 and print something, or print what the document shows, unless
# the table below says otherwise (another status, nothing printed, a server
# to start and stop, or why it is not run here). A new example runs with no
# change here; one the table names that no document has any more fails, as
# does an example file that no case uses.
#
# What the examples run on: the bundled sample with its suffix and spelling
# indexes (docs/json.md and docs/web.md show its output); for build/realdict, the disc and EDICT and KANJIDIC, a
# stand-in that kotomaru-mkdict compiles from excerpts of both written here
# (with and without the indexes the disc lacks), since the real files are a
# download away. Paths of the reader's system are those of the run's own
# directory: /media/cdrom, /tmp, /usr/share/edict and the home directory.
# Usage: bash tests/checks/examples.sh BUILD-DIR [SOURCE-DIR]
set -u
build=$(cd "$1" && pwd) || exit 2
top=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
export LC_ALL=C.UTF-8
unset KOTOMARU
work=$(mktemp -d "${TMPDIR:-/tmp}/kotomaru-examples.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
status=0
problem() {
    echo "examples: $*" >&2
    status=1
}
for p in kotomaru kotomaru-mkdict kotomaru-web; do
    [ -x "$build/$p" ] || {
        echo "examples: no $build/$p" >&2
        exit 2
    }
done
command -v jq >/dev/null 2>&1 || {
    echo "examples: the README's examples need jq (make test installs it)" >&2
    exit 1
}

# The dictionaries.
"$build/kotomaru-mkdict" -q --suffix --spelling --fulltext -o "$work/sample" "$top/sample/kotomaru.txt" || exit 2
mkdir -p "$work/edict"
iconv -f UTF-8 -t EUC-JP >"$work/edict/edict" <<'EOF' || exit 2
　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary Files/Copyright Electronic Dictionary Research & Development Group - 2021/
京都 [きょうと] /(n) Kyoto (city, prefecture)/(P)/
兄弟 [きょうだい] /(n) siblings/(P)/
砂糖 [さとう] /(n) sugar/(P)/
言葉 [ことば] /(n) (1) language/(n) (2) word/words/(P)/
コーヒー /(n) coffee/(P)/
食べる [たべる] /(v1,vt) (1) to eat/(v1,vt) (2) to live on/(P)/
食べ物 [たべもの] /(n) food/(P)/
飲む [のむ] /(v5m,vt) to drink/(P)/
東京 [とうきょう] /(n) Tokyo/(P)/
テレビ /(n) television/(P)/
昨日 [きのう] /(n-adv,n-t) yesterday/(P)/
本 [ほん] /(n) book/(P)/
読む [よむ] /(v5m,vt) to read/(P)/
は /(prt) topic marker/(P)/
を /(prt) object marker/(P)/
EOF
iconv -f UTF-8 -t EUC-JP >"$work/edict/kanjidic" <<'EOF' || exit 2
# KANJIDIC JIS X 0208 Kanji Information File/Copyright Electronic Dictionary Research & Development Group - 2016/2022-08-23/
間 3456 U9593 B169 G2 S12 カン ケン あいだ ま あい {interval} {space}
湖 3850 U6e56 B85 G3 S12 コ みずうみ {lake}
植 3F22 U690d B75 G3 S12 ショク う.える う.わる {plant}
EOF
imports=(--edict "$work/edict/edict" --kanjidic "$work/edict/kanjidic")
"$build/kotomaru-mkdict" -q --suffix --spelling --fulltext -o "$work/realdict" "${imports[@]}" || exit 2
"$build/kotomaru-mkdict" -q -o "$work/disc" "${imports[@]}" || exit 2

# The examples: the code blocks of the Markdown documents (indented or
# fenced) and the .EX blocks of the manual pages, as lines of
#   C <tab> DOC <tab> BLOCK <tab> command   (a "$ " prompt taken off, a line
#                                            continued with "\" joined)
#   O <tab> DOC <tab> BLOCK <tab> a line of the output the command before shows
#   F <tab> DOC <tab> BLOCK <tab> first line of a block that holds no command
#   L <tab> DOC <tab> BLOCK <tab> each line of such a block
# A block with "$ " prompts has commands and outputs; one without is all
# commands when it begins with a command, else an example file. Folded JSON
# (an output line of --json or --export that begins with a blank) is joined.
(cd "$top" && awk '
function command(first) {
    return first ~ /^(kotomaru[a-z.-]*|build\/kotomaru[a-z-]*|make|sudo|printf|echo|export|set|cd|cp)$/
}
function endblock(   i, dollar, n, line, cmd, first, json) {
    if (nl == 0) return
    dollar = 0
    for (i = 1; i <= nl; i++)
        if (l[i] ~ /^\$ /) dollar = 1
    first = ""
    for (i = 1; i <= nl && first == ""; i++) {
        split(l[i], w, " ")
        first = w[1]
    }
    if (!dollar && !command(first)) {
        for (i = 1; i <= nl && l[i] ~ /^[ \t]*$/; i++);
        print "F\t" FILENAME "\t" nb "\t" l[i]
        for (; i <= nl; i++) print "L\t" FILENAME "\t" nb "\t" l[i]
        nl = 0
        return
    }
    n = 0
    for (i = 1; i <= nl; i++) {
        line = l[i]
        if (dollar && line !~ /^\$ /) {
            if (json && line ~ /^[ \t]/ && n > 0) {
                sub(/^[ \t]+/, "", line)
                o[n] = o[n] line
            } else {
                o[++n] = line
            }
            continue
        }
        if (dollar) line = substr(line, 3)
        else if (line ~ /^[ \t]*$/) continue
        while (line ~ /\\$/ && i < nl) {
            rest = l[++i]
            sub(/^[ \t]+/, "", rest)
            line = substr(line, 1, length(line) - 1)
            sub(/[ \t]+$/, "", line)
            line = line " " rest
        }
        for (k = 1; k <= n; k++) print "O\t" FILENAME "\t" nb "\t" o[k]
        n = 0
        print "C\t" FILENAME "\t" nb "\t" line
        json = line ~ /--json|--export/
    }
    for (k = 1; k <= n; k++) print "O\t" FILENAME "\t" nb "\t" o[k]
    nl = 0
}
FNR == 1 { endblock(); inblock = 0; fenced = 0; prevblank = 1; nb = 0; man = FILENAME ~ /\.1$/ }
man {
    if ($0 ~ /^\.EX/) { inblock = 1; nb++; next }
    if ($0 ~ /^\.EE/) { inblock = 0; endblock(); next }
    if (inblock) {
        line = $0
        gsub(/\\-/, "-", line); gsub(/\\\(aq/, "\047", line); gsub(/\\\(dq/, "\"", line)
        gsub(/\\e/, "\\", line)
        l[++nl] = line
    }
    next
}
/^```/ {
    if (fenced) { fenced = 0; endblock() } else { fenced = 1; nb++ }
    prevblank = 0
    next
}
fenced { l[++nl] = $0; next }
/^    / && (prevblank || inblock) {
    if (!inblock) { inblock = 1; nb++ }
    l[++nl] = substr($0, 5)
    prevblank = 0
    next
}
/^[ \t]*$/ { prevblank = 1; if (inblock) l[++nl] = ""; next }
{ if (inblock) endblock(); inblock = 0; prevblank = 0 }
END { endblock() }
' README.md docs/*.md man/*.1) >"$work/examples" || exit 2

# The cases the rule above does not fit, by the command (its comment and
# surrounding blanks taken off) or the first line of an example file:
# skip WHY, status N, quiet (prints nothing), serve (a server: started on a
# free port unless the command names one, its first line compared, then
# stopped with SIGTERM, status 0), run COMMAND (what stands for it here),
# file (used by the document's own case below).
declare -A action reason used
case_() {
    action[$1]=$2
    reason[$1]=${3:-}
    used[$1]=""
}
case_ 'make demo' run 'sh "$top/tools/demo.sh" build'
case_ 'make test' skip "the test suite itself, of which this check is a test"
case_ 'make install' skip "tests/checks/install.sh installs make install's files into a scratch DESTDIR"
case_ 'make package' skip "make package runs the CTest test package (tools/package.sh), in CI too"
case_ 'sudo apt-get install ./build/kotomaru_*.deb' skip "installs into the system"
case_ 'make realdict' skip "downloads Debian's edict and kanjidic: the examples after it run on a stand-in compiled from excerpts"
case_ 'make web' skip "serves on the fixed port 8930 until interrupted: kotomaru-web's own examples are served here"
case_ 'make windows' skip "make test-windows (CI) builds and tests the Windows programs"
case_ 'make test-windows' skip "runs the end-to-end suite under wine (CI)"
for c in 'kotomaru.exe -dQ:\ kyouto' 'kotomaru.exe -dC:\dict,Q:\ -l "kyou*"' 'set KOTOMARU=-dQ:\ -v' \
    'kotomaru-mkdict.exe -o C:\dict\sample sample\kotomaru.txt'; do
    case_ "$c" skip "cmd.exe on Windows: make test-windows runs the suite against the Windows programs"
done
case_ 'kotomaru 146.31706' skip "a text position of the EDICT that make realdict compiles (京都 there)"
case_ 'kotomaru -m' status 1
case_ 'kotomaru -i' status 1
case_ 'kotomaru -dDIR --export > main.jsonl' quiet
case_ 'kotomaru -dDIR --json -i2.0 '\''*kagi'\''' status 2
case_ 'kotomaru -dDIR --json '\''*'\''' status 1
case_ 'kotomaru -dDIR --json -m3 -x' status 2
case_ 'kotomaru-mkdict -o DIR [--force] [--suffix] [--spelling] [--memory MIB] [-q] [--edict FILE] [--kanjidic FILE] [SOURCE...]' \
    skip "the compiler's synopsis"
case_ 'kotomaru-mkdict -o dict mydict.txt' quiet
case_ 'kotomaru-mkdict --suffix --spelling -o ~/edict --edict /usr/share/edict/edict --kanjidic /usr/share/edict/kanjidic' quiet
case_ 'export KOTOMARU="-d build/realdict"' quiet
case_ 'export KOTOMARU="-d /media/cdrom"' quiet
case_ 'cp /tmp/db110000.idx ~/dict/index/' quiet
case_ 'cp /tmp/db120000.idx ~/dict/index/' quiet
case_ 'cp /tmp/db130000.db ~/dict/index/' quiet
for c in 'kotomaru-web -d DIR' 'kotomaru-web -d DIR --port 0' 'build/kotomaru-web -d build/realdict' \
    'kotomaru-web -d /media/cdrom' 'kotomaru-web -d ~/edict --port 0'; do
    case_ "$c" serve
done
for c in '@entry HEADWORD LINE' '@kanji KANJI-AND-MORE' '@text N'; do
    case_ "$c" skip "the form of the source's directives, not a file"
done
case_ '# A small dictionary.' file
case_ '; my substitutes' file
case_ "// Looks up each word given after the dictionary's directory and prints the" skip \
    "the library's example: tests/api builds docs/library-example.cpp, the same program, and runs it"
case_ 'g++ -std=c++20 -fexec-charset=CP932 -Isrc -Ibuild/generated docs/library-example.cpp build/libkotomaru_core.a -o lookup' skip \
    "built by the tests as libraryexample, with the build's own flags"
case_ 'database kotomaru {' skip \
    "a dictd configuration: tests/files/exportreaders_test.cpp writes one and serves the export with dictd"
case_ 'kotomaru -dDIR --export=stardict --output=/tmp/sd' quiet
case_ 'kotomaru -d build/realdict --export=stardict --output=/tmp/edict' quiet
case_ 'kotomaru -d /media/cdrom --export=stardict --output=/tmp/kotomaru' quiet
case_ 'kotomaru -d /media/cdrom --export=yomitan --output=/tmp/kotomaru.zip' quiet
case_ 'kotomaru: 出力先 /tmp/sd/sd.idx に書き込めません (No space left on device)' skip \
    "the messages of an export that fails: tests/commands/exportto_test.cpp makes each fail"
case_ '〔図版〕: /cdrom/multim/fractal/ABCD.fif' skip \
    "the form of a link line, which the outputs of docs/source-format.md show and this check compares"

# Each document's own room: the run's directory as the reader's current
# one, with the programs on PATH and as build/, the dictionaries as DIR (the
# sample for the documents that show its output), build/realdict and
# /media/cdrom, the EDICT files, a home with the ~/dict of the manual's
# examples, and the files the examples name.
room() {
    local doc=$1
    dir=$work/run/${1//\//_}
    mkdir -p "$dir/build" "$dir/bin" "$dir/home/dict/index" "$dir/tmp"
    for p in kotomaru kotomaru-mkdict kotomaru-web; do
        ln -s "$build/$p" "$dir/build/$p"
        ln -s "$build/$p" "$dir/bin/$p"
    done
    ln -s "$work/realdict" "$dir/build/realdict"
    ln -s "$work/disc" "$dir/cdrom"
    ln -s "$work/edict" "$dir/edict"
    case $doc in
    README.md) ln -s "$work/realdict" "$dir/DIR" ;;
    *) ln -s "$work/sample" "$dir/DIR" ;;
    esac
    case $doc in
    man/kotomaru-web.1) ln -s "$work/realdict" "$dir/home/edict" ;;
    man/kotomaru-mkdict.1) cp "$top/sample/kotomaru.txt" "$dir/mydict.txt" ;;
    docs/source-format.md)
        # The example source, compiled as the text after it says.
        mkdir -p "$dir/media"
        printf 'FIF\n' >"$dir/media/maru.fif"
        printf 'MOV\n' >"$dir/media/yama.mov"
        filelines "$doc" '# A small dictionary.' >"$dir/example.txt"
        (cd "$dir" && "$build/kotomaru-mkdict" -q -o dict example.txt) ||
            problem "$doc: kotomaru-mkdict -o dict example.txt failed"
        ;;
    esac
}

# The lines of the example file of doc $1 that begins with $2.
filelines() {
    awk -F'\t' -v d="$1" -v f="$2" '
        $1 == "F" && $2 == d && $4 == f { b = $3 }
        $1 == "L" && $2 == d && $3 == b { print substr($0, length($1 $2 $3) + 4) }
    ' "$work/examples"
}

# A document's own cases beyond its commands: the example files.
extras() {
    local doc=$1 dir=$2 out
    case $doc in
    man/kotomaru.1)
        filelines "$doc" '; my substitutes' >"$dir/my.txt"
        out=$(cd "$dir" && "$build/kotomaru" -d cdrom -cu -g my.txt -zg)
        # shellcheck disable=SC2181
        [ $? = 0 ] || problem "$doc: the external-character file's example is refused: $out"
        for want in $'f0b8\tkilogram' $'f7e1\tä'; do
            grep -qxF "$want" <<<"$out" || problem "$doc: -g of the example file lacks \"$want\""
        done
        ;;
    esac
}

# The command as the table names it: no comment, no blanks around it.
keyof() {
    sed 's/[[:space:]][[:space:]]*#.*$//; s/^[[:space:]]*//; s/[[:space:]]*$//' <<<"$1"
}

# Whether the output (file $1) is what the document shows (file $2): line
# by line, "..." in a line standing for any characters, a last line "..."
# for any lines after; trailing empty lines do not count.
sameout() {
    awk -v wantfile="$2" '
    function like(a, w,   parts, n, i, at, p) {
        if (index(w, "...") == 0) return a == w
        n = split(w, parts, "\\.\\.\\.")
        if (substr(a, 1, length(parts[1])) != parts[1]) return 0
        at = length(parts[1]) + 1
        for (i = 2; i < n; i++) {
            p = index(substr(a, at), parts[i])
            if (p == 0) return 0
            at += p - 1 + length(parts[i])
        }
        return length(a) - at + 1 >= length(parts[n]) && substr(a, length(a) - length(parts[n]) + 1) == parts[n]
    }
    BEGIN { while ((getline line < wantfile) > 0) w[++nw] = line }
    { a[++na] = $0 }
    END {
        while (nw > 0 && w[nw] == "") nw--
        while (na > 0 && a[na] == "") na--
        more = nw > 0 && w[nw] == "..."
        if (more) nw--
        if (more ? na < nw : na != nw) exit 1
        for (i = 1; i <= nw; i++)
            if (!like(a[i], w[i])) exit 1
        exit 0
    }' "$1"
}

# The servers: started with --port 0 unless the command gives a port, the
# first line awaited, then SIGTERM.
serve() {
    local cmd=$1 out=$2 pid n=0
    case $cmd in *--port*) ;; *) cmd="$cmd --port 0" ;; esac
    (eval "exec $cmd") >"$out" 2>"$out.err" </dev/null &
    pid=$!
    while [ ! -s "$out" ] && [ $n -lt 100 ] && kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        n=$((n + 1))
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
}

# One document: its commands in order in one shell of its room, each
# command's output, errors and status kept beside it; then the checks.
rundoc() {
    local doc=$1 n=0 kind d b text key
    room "$doc"
    local -a cmds keys
    : >"$dir/.want0"
    while IFS=$'\t' read -r kind d b text; do
        [ "$d" = "$doc" ] || continue
        case $kind in
        C)
            n=$((n + 1))
            cmds[n]=$text
            keys[n]=$(keyof "$text")
            : >"$dir/.want$n"
            ;;
        O) printf '%s\n' "$text" >>"$dir/.want$n" ;;
        L) ;;
        F)
            if [ -z "${action[$text]+x}" ]; then
                problem "$doc: an example file that no case uses, beginning: $text"
            else
                used[$text]=1
            fi
            ;;
        esac
    done <"$work/examples"
    (
        cd "$dir" || exit 2
        export HOME=$dir/home PATH=$dir/bin:$PATH
        for ((_ex_i = 1; _ex_i <= n; _ex_i++)); do
            _ex_key=${keys[_ex_i]}
            _ex_cmd=$(sed -e "s#/tmp\([/ ]\)#$dir/tmp\1#g; s#/tmp\$#$dir/tmp#" \
                -e "s#/media/cdrom#$dir/cdrom#g; s#/usr/share/edict/#$dir/edict/#g" <<<"${cmds[_ex_i]}")
            case ${action[$_ex_key]:-} in
            skip) continue ;;
            run) _ex_cmd=${reason[$_ex_key]} ;;
            serve)
                serve "$(keyof "$_ex_cmd")" "$dir/.out$_ex_i"
                echo $? >"$dir/.rc$_ex_i"
                continue
                ;;
            esac
            eval "$_ex_cmd" >"$dir/.out$_ex_i" 2>"$dir/.err$_ex_i" </dev/null
            echo $? >"$dir/.rc$_ex_i"
        done
    )
    local i want what
    for ((i = 1; i <= n; i++)); do
        key=${keys[i]}
        what="$doc: $key"
        if [ -n "${action[$key]+x}" ]; then used[$key]=1; fi
        [ "${action[$key]:-}" = skip ] && continue
        want=0
        [ "${action[$key]:-}" = status ] && want=${reason[$key]}
        if [ ! -f "$dir/.rc$i" ]; then
            problem "$what: did not run"
            continue
        fi
        [ "$(cat "$dir/.rc$i")" = "$want" ] ||
            problem "$what: status $(cat "$dir/.rc$i"), not $want: $(head -c 600 "$dir/.out$i" "$dir/.err$i" 2>/dev/null)"
        if [ "${action[$key]:-}" = serve ]; then
            head -n 1 "$dir/.out$i" | sed 's/:[0-9][0-9]*\//:PORT\//' >"$dir/.got$i"
            if [ -s "$dir/.want$i" ]; then
                sed 's/:[0-9][0-9]*\//:PORT\//' "$dir/.want$i" >"$dir/.want$i.masked"
            else
                echo "kotomaru-web: serving the dictionary at http://127.0.0.1:PORT/" >"$dir/.want$i.masked"
            fi
            cmp -s "$dir/.got$i" "$dir/.want$i.masked" ||
                problem "$what: first line $(cat "$dir/.got$i") $(cat "$dir/.out$i.err" 2>/dev/null)"
        elif [ -s "$dir/.want$i" ]; then
            sameout "$dir/.out$i" "$dir/.want$i" ||
                problem "$what: prints other than the document shows:$(printf '\n')$(head -c 1500 "$dir/.out$i")"
        elif [ "${action[$key]:-}" = quiet ]; then
            [ ! -s "$dir/.out$i" ] || problem "$what: prints $(head -c 300 "$dir/.out$i")"
        else
            [ -s "$dir/.out$i" ] || problem "$what: prints nothing $(head -c 300 "$dir/.err$i")"
        fi
    done
    extras "$doc" "$dir"
    total=$((total + n))
}

total=0
for doc in $(cut -f 2 "$work/examples" | awk '!seen[$0]++'); do
    rundoc "$doc"
done
for key in "${!action[@]}"; do
    [ -n "${used[$key]}" ] || problem "a case for an example that no document has: $key"
done
[ $status = 0 ] && echo "examples: $total commands of $(cut -f 2 "$work/examples" | sort -u | wc -l) documents run as their documents say"
exit $status
