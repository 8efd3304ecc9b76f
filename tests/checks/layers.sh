#!/bin/sh
# The include graph of src/: every #include "dir/file.h" edge must run down
# the layers (base, text, files, commands, driver/front ends) or stay within
# one, and the file-level graph must have no cycle.
# Usage: sh tests/checks/layers.sh [SOURCE-DIR]
top=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$top/src" || exit 2

layer() {
    case $1 in
    base/*) echo 0 ;;
    text/*) echo 1 ;;
    files/*) echo 2 ;;
    commands/*) echo 3 ;;
    driver/* | json/* | web/* | api/*) echo 4 ;;
    *) echo x ;;
    esac
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
status=0
for f in */*.h */*.cpp; do
    [ -f "$f" ] || continue
    lf=$(layer "$f")
    if [ "$lf" = x ]; then
        echo "layers: $f is in no layer" >&2
        status=1
        continue
    fi
    # A .cpp and its own header are one node.
    node=${f%.*}
    grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f" |
        sed -E 's/^[^"]*"([^"]*)".*/\1/' | while read -r inc; do
        if [ ! -f "$inc" ]; then
            echo "layers: $f includes $inc, which is not a file of src/" >&2
            echo bad >>"$edges.bad"
            continue
        fi
        li=$(layer "$inc")
        if [ "$li" = x ] || [ "$li" -gt "$lf" ]; then
            echo "layers: $f (layer $lf) includes $inc (layer $li): an edge up the layers" >&2
            echo bad >>"$edges.bad"
        fi
        target=${inc%.*}
        [ "$target" != "$node" ] && echo "$node $target" >>"$edges"
    done
done
if [ -s "$edges.bad" ]; then status=1; fi
rm -f "$edges.bad"
# tsort reports every cycle of the graph on standard error.
if ! loops=$(tsort "$edges" 2>&1 >/dev/null) || [ -n "$loops" ]; then
    echo "layers: the include graph has a cycle through these modules:" >&2
    echo "$loops" | grep -v 'input contains a loop' | sed 's/^tsort: /  /' | sort -u >&2
    status=1
fi
[ $status = 0 ] && echo "layers: $(wc -l <"$edges") include edges, none up the layers, no cycle"
exit $status
