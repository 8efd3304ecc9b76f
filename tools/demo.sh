#!/bin/sh
# Builds the bundled sample dictionary with kotomaru-mkdict and runs a few
# searches on it, printing each command before its output (UTF-8, -cu).
# Usage: sh tools/demo.sh [BUILD-DIR]
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
dict="$build/sample-dict"

"$build/kotomaru-mkdict" -q --force --suffix -o "$dict" "$root/sample/kotomaru.txt" || exit 1

run() {
    echo "\$ kotomaru $*"
    "$build/kotomaru" "$@"
}

echo "# exact match, a reading typed in romaji"
run "-d$dict" -cu kotomaru
echo "# prefix match"
run "-d$dict" -cu 'koto*'
echo "# suffix match (the entry of まる has a figure)"
run "-d$dict" -cu '*maru'
echo "# an entry with a video"
run "-d$dict" -cu kaze
echo "# kanji dictionary: 3 strokes with the radical やま, then a reading"
run "-d$dict" -cu -m2 /3/yama
run "-d$dict" -cu -m2 mizu
echo "# headword listing, then the entry at the first position it shows"
run "-d$dict" -cu -l 'hana*'
pos=$("$build/kotomaru" "-d$dict" -cu -l 'hana*' | head -n 1 | cut -f 2)
run "-d$dict" -cu "$pos"
exit 0
