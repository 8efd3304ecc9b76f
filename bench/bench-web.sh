#!/usr/bin/env bash
# The web page's server under a bounded load on loopback, on the
# EDICT-built dictionary (make realdict), with the project's load client
# (build/webload: a number of requests over a number of keep-alive
# connections at once; it stops when they are done):
#   - a search round trip at concurrency 1: goal p99 under 5 ms;
#   - concurrency 16: goal at least 2,000 requests per second;
#   - 20,000 requests at concurrency 32: goal no failed request;
# each with its throughput and latencies, and how many cores' worth of
# time the requests spent in their sessions of the search core (the time
# they held one, summed, over the run's wall time: every search request
# has a session of its own, so this grows with the connections).
# The requests are those the page sends: prefix headwords while typing
# (one to three kana of a key, 200 at most), the exact entries on Enter
# (100 at most), an entry by its position, kanji searches by reading,
# strokes and radical; spread over the whole dictionary. Then one request
# alone, the prefix headwords of かん* (200 of them), at 1, 16 and 64
# connections, the figure the search core's own scaling is judged by.
# With BASELINE=DIR the same runs are made against DIR's server too, one
# after the other for each row, so that the two are side by side.
# Other work on the machine makes the figures indicative.
# Usage: bash bench/bench-web.sh [BUILD-DIR [DICT-DIR]]
set -euo pipefail
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
build=${1:-build}
dict=${2:-$build/realdict}
requests=${BENCH_WEB_REQUESTS:-20000}
sh "$(dirname "$0")/../tools/deps.sh" curl python3
web=$(cd "$build" && pwd)/kotomaru-web
load=$(cd "$build" && pwd)/webload
bin=$(cd "$build" && pwd)/kotomaru
for b in "$web" "$load" "$bin"; do
    [ -x "$b" ] || { echo "bench-web: $b not built" >&2; exit 1; }
done
[ -d "$dict" ] || { echo "bench-web: no dictionary $dict (make realdict)" >&2; exit 1; }
dict=$(cd "$dict" && pwd)
work=$(mktemp -d)
server=""
cleanup() {
    rm -rf "$work"
}
trap 'cleanup' EXIT
export LC_ALL=C.UTF-8

# Keys of the whole index (kana only: a digit would make a position) and
# entry positions of its list, sampled over the whole of each.
"$bin" -d"$dict" -cu -x | sed 's/ ([0-9]*)$//' | grep -v '[ -~]' | grep -v '^$' >"$work/keys"
"$bin" -d"$dict" -cu -l | awk -F '\t' 'NF == 2 { print $2 }' >"$work/positions"
python3 - "$work" <<'EOF'
import random, sys, urllib.parse
work = sys.argv[1]
random.seed(17)
keys = [l.rstrip('\n') for l in open(work + '/keys', encoding='utf-8')]
pos = [l.strip() for l in open(work + '/positions')]
q = lambda s: urllib.parse.quote(s, safe='')
paths = []
for n in range(4000):
    k = random.choice(keys)
    r = random.random()
    if r < 0.4:
        paths.append('/api/search?mode=headwords&limit=200&q=' + q(k[:random.randint(1, 3)] + '*'))
    elif r < 0.7:
        paths.append('/api/search?mode=entries&limit=100&q=' + q(k))
    elif r < 0.9:
        paths.append('/api/search?q=' + random.choice(pos))
    else:
        t = random.choice(['/%d' % random.randint(2, 20),
                           '/%d/%d' % (random.randint(3, 20), random.randint(1, 8)),
                           q(k[:1]) + '*', '/%d/.%d' % (random.randint(4, 16), random.choice([9, 30, 61, 75, 85, 96, 108, 120, 140, 149]))])
        paths.append('/api/search?m=2&mode=entries&limit=100&q=' + t.replace('/', '%2F'))
open(work + '/paths', 'w').write('\n'.join(paths) + '\n')
EOF

python3 -c 'import urllib.parse; print("/api/search?q=" + urllib.parse.quote("かん*") + "&mode=headwords&limit=200")' >"$work/kan"

# A server of the build in $1, its URL in $2's file.
start() {
    webserve "$1/kotomaru-web" "$dict" "$2" "$work" >"$work/$2.url"
    [ -s "$work/$2.url" ] || { echo "bench-web: the server did not start: $(cat "$work/$2.out")" >&2; exit 1; }
    # Every path once, so that the runs find the dictionary's pages cached.
    "$load" -u "$(cat "$work/$2.url")" -f "$work/paths" -n "$(wc -l <"$work/paths")" -c 4 >/dev/null
}
servers=new
start "$(cd "$build" && pwd)" new
if [ -n "${BASELINE:-}" ]; then
    start "$(cd "$BASELINE" && pwd)" base
    servers="new base"
fi
server="$(cat "$work"/*.pid | tr '\n' ' ')"
cleanup() {
    for p in $server; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}

held() { curl -s "$1/api/lock" | sed 's/.*"heldns":\([0-9]*\).*/\1/'; }
status=0
run() { # name, paths file, requests, connections, goal
    local name=$1 paths=$2 n=$3 c=$4 goal=$5 which url before after line secs
    for which in $servers; do
        url=$(cat "$work/$which.url")
        before=$(held "$url")
        line=$("$load" -u "$url" -f "$paths" -n "$n" -c "$c") || status=1
        after=$(held "$url")
        secs=$(echo "$line" | awk '{ print $6 }')
        echo "$line" | awk -v name="$name" -v which="$which" -v held="$((after - before))" -v secs="$secs" -v goal="$goal" '{
            printf "%-4s %-24s %6d requests  %d failed  %7.0f req/s  p50 %6.3f  p90 %6.3f  p99 %6.3f  max %7.3f ms  %5.2f cores in the core  (%s)\n",
                which, name, $2, $4, $8, $10, $12, $14, $16, held / 1e9 / secs, goal }'
    done
}
echo "bench-web: $dict, $(wc -l <"$work/keys") keys, servers: $servers, $(nproc) cores"
run "mix, concurrency 1" "$work/paths" $((requests / 4)) 1 "goal: p99 under 5 ms"
run "mix, concurrency 16" "$work/paths" "$requests" 16 "goal: at least 2000 req/s"
run "mix, concurrency 32" "$work/paths" "$requests" 32 "goal: no failed request"
run "かん*, concurrency 1" "$work/kan" $((requests / 4)) 1 ""
run "かん*, concurrency 16" "$work/kan" "$requests" 16 "goal: 3 times the locked server's"
run "かん*, concurrency 64" "$work/kan" "$requests" 64 ""
exit $status
