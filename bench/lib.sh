# Shared by the benchmark scripts (sourced, bash): the build and the three
# real dictionaries, hyperfine in interleaved rounds, the figures as
# medians with min and max, and peak resident sizes.
#
#   benchinit BUILD        sets root, build, bin, tmp, dict1 (build/realdict),
#                          dict4 (build/realdict4x) and dict16
#                          (build/realdict16x, 2.3 GB), making what is missing;
#                          SCALES (default "1 4 16") are the scales measured
#   dictof SCALE           the dictionary of a scale
#   peakrss CMD...         "PEAK ANON FILE" in KiB: the peak resident size of
#                          the command (standard input and output as given)
#                          and of it what was anonymous and what file-backed
#                          (bench/rss, built here)
#   measure CSV -n NAME CMD [-n NAME CMD...]
#                          ROUNDS rounds of hyperfine over the commands, RUNS
#                          runs of each per round; one row per command and round
#   figure CSV NAME        "median min max" in ms: the median of the round
#                          medians, the least and the most of any run
#   net CSV NAME BASE      the same less BASE's median (process start)
#   pool                   the median of "median min max" lines, with the
#                          least and the most
#
# ROUNDS (default 5), RUNS (default 10) and WARMUP (default 2) can be set in
# the environment. Timings are meant for a quiet machine.

ROUNDS=${ROUNDS:-5}
RUNS=${RUNS:-10}
WARMUP=${WARMUP:-2}

benchinit() {
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=${1:-build}
    case $build in /*) ;; *) build=$root/$build ;; esac
    sh "$root/tools/deps.sh" hyperfine time || exit 1
    if [ ! -x "$build/kotomaru" ] || [ ! -x "$build/kotomaru-mkdict" ]; then
        make -C "$root" BUILD="$build" all >/dev/null || exit 1
    fi
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    bin=$build/kotomaru
    dict1=$build/realdict
    dict4=$build/realdict4x
    dict16=$build/realdict16x
    SCALES=${SCALES:-1 4 16}
    local target scale
    for scale in $SCALES; do
        target=realdict
        [ "$scale" = 1 ] || target=realdict${scale}x
        [ -f "$build/$target/data/dh01.dat" ] && continue
        echo "bench: making $build/$target" >&2
        make -C "$root" BUILD="$build" $target >/dev/null 2>"$tmp/make.log" || {
            cat "$tmp/make.log" >&2
            exit 1
        }
    done
    g++ -O2 "$root/bench/rss.cpp" -o "$tmp/rss" || exit 1
    export LC_ALL=C
}

dictof() {
    case $1 in
    1) echo "$dict1" ;;
    4) echo "$dict4" ;;
    *) echo "$dict16" ;;
    esac
}

peakrss() {
    "$tmp/rss" "$@" 2>&1 >/dev/null | tail -n 1
}

measure() {
    local csv=$1 round i
    shift
    local fwd=("$@") rev=()
    # Every other round runs the commands in the opposite order, so that
    # none is always first after a pause or last before one.
    for ((i = ${#fwd[@]} - 3; i >= 0; i -= 3)); do rev+=("${fwd[@]:i:3}"); done
    for round in $(seq "$ROUNDS"); do
        local order=("${fwd[@]}")
        [ $((round % 2)) = 0 ] && order=("${rev[@]}")
        hyperfine -N -i --style none --warmup "$WARMUP" --runs "$RUNS" \
            --export-csv "$tmp/round.csv" "${order[@]}" >/dev/null 2>&1 || {
            echo "bench: hyperfine failed on: $*" >&2
            exit 1
        }
        # command,mean,stddev,median,user,system,min,max (seconds)
        tail -n +2 "$tmp/round.csv" >>"$csv"
    done
}

figure() {
    awk -F, -v name="$2" '$1 == name { m[++n] = $4; if (!lo || $7 < lo) lo = $7; if ($8 > hi) hi = $8 }
        END {
            if (!n) exit 1
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (m[j] < m[i]) { t = m[i]; m[i] = m[j]; m[j] = t }
            med = n % 2 ? m[(n + 1) / 2] : (m[n / 2] + m[n / 2 + 1]) / 2
            printf "%.3f %.3f %.3f\n", med * 1000, lo * 1000, hi * 1000
        }' "$1"
}

net() {
    local base
    base=$(figure "$1" "$3" | cut -d' ' -f1)
    figure "$1" "$2" | awk -v b="$base" '{ printf "%.3f %.3f %.3f\n", $1 - b, $2 - b, $3 - b }'
}

# From lines of "median min max": the median of the medians, the least
# min and the most max.
pool() {
    awk '{ m[NR] = $1; if (NR == 1 || $2 < lo) lo = $2; if ($3 > hi) hi = $3 }
        END {
            n = NR
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (m[j] < m[i]) { t = m[i]; m[i] = m[j]; m[j] = t }
            printf "%.3f %.3f %.3f\n", n % 2 ? m[(n + 1) / 2] : (m[n / 2] + m[n / 2 + 1]) / 2, lo, hi
        }'
}

# The pooled figure (pool) of the commands KIND0 .. KIND(N-1) of CSV:
# pooled CSV KIND N.
pooled() {
    local i
    for ((i = 0; i < $3; i++)); do figure "$1" "$2$i"; done | pool
}

# "NAME median ms (min .., max ..)" from a "median min max" line.
show() {
    printf '%-34s %9.3f ms  (min %.3f, max %.3f)\n' "$1" $2 $3 $4
}

# A goal line: the ratio a / b against a bound ("<=" or ">=").
goal() {
    awk -v name="$1" -v a="$2" -v b="$3" -v op="$4" -v bound="$5" 'BEGIN {
        r = b > 0 ? a / b : 0
        met = (op == "<=") ? r <= bound : r >= bound
        printf "%-34s ratio %6.2f  goal %s %s: %s\n", name, r, op, bound, met ? "met" : "NOT met"
    }'
}

# A growth line: how the median grew from 1x to 4x to 16x (the figures of
# the scales measured, in order).
growth() {
    local name=$1
    shift
    echo "$SCALES" "$@" | awk -v name="$name" '{
        n = split($0, w, " "); k = n / 2
        line = sprintf("%-34s", name)
        for (i = 1; i <= k; i++) line = line sprintf(" %sx %9.3f ms", w[i], w[k + i])
        for (i = 2; i <= k; i++)
            line = line sprintf("  %sx->%sx %.2fx", w[i - 1], w[i], w[k + i - 1] > 0 ? w[k + i] / w[k + i - 1] : 0)
        print line
    }'
}

# The figures of an associative array (its name) for each scale measured,
# in order: what growth takes after the name.
series() {
    local -n of=$1
    local scale
    for scale in $SCALES; do printf '%s ' "${of[$scale]}"; done
}

# Starts a web server (PROGRAM DICT NAME) in the background, its output in
# DIR/NAME.out and its process id in DIR/NAME.pid (DIR: the fourth
# argument, else $tmp), and prints its address once it listens.
webserve() {
    local dir=${4:-$tmp}
    "$1" -d "$2" --port 0 >"$dir/$3.out" 2>&1 &
    echo $! >"$dir/$3.pid"
    for _ in $(seq 100); do
        grep -q 'http://' "$dir/$3.out" && break
        sleep 0.05
    done
    sed -n 's|.*\(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$dir/$3.out"
}
