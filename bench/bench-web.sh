#!/usr/bin/env bash
# The web page's server under a bounded load on loopback, on the
# EDICT-built dictionary (make realdict), with the project's load client
# (build/webload: a number of requests over a number of keep-alive
# connections at once; it stops when they are done):
#   - a search round trip at concurrency 1: goal p99 under 5 ms;
#   - concurrency 16: goal at least 2,000 requests per second;
#   - 20,000 requests at concurrency 32: goal no failed request;
# each with its throughput and latencies, and how busy the search core's
# lock was (the share of the run's wall time it was held; requests take
# turns at the core, everything else runs in parallel).
# The requests are those the page sends: prefix headwords while typing
# (one to three kana of a key, 200 at most), the exact entries on Enter
# (100 at most), an entry by its position, kanji searches by reading,
# strokes and radical; spread over the whole dictionary.
# Other work on the machine makes the figures indicative. A run on a busy
# 15-core machine (load average 4 to 7 from other work):
#   concurrency 1    5000 requests  0 failed  3789 req/s  p50 0.177  p99  1.342 ms  lock held 44 %
#   concurrency 16  20000 requests  0 failed  5517 req/s  p50 2.789  p99 10.246 ms  lock held 77 %
#   concurrency 32  20000 requests  0 failed  5198 req/s  p50 6.304  p99 19.503 ms  lock held 78 %
# The lock is the limit at 16 and more: four servers of their own (one
# process each, so each its own core state) took about 3.7 times the
# requests of one at 16 connections in all, on a mix heavier in kanji
# searches; one serialised core is well past the goals.
# Usage: bash bench/bench-web.sh [BUILD-DIR [DICT-DIR]]
set -euo pipefail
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
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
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

"$web" -d "$dict" --port 0 >"$work/server.out" 2>&1 &
server=$!
for _ in $(seq 100); do
    grep -q 'http://' "$work/server.out" && break
    sleep 0.05
done
url=$(sed -n 's|.*\(http://127\.0\.0\.1:[0-9]*\)/.*|\1|p' "$work/server.out")
[ -n "$url" ] || { echo "bench-web: the server did not start: $(cat "$work/server.out")" >&2; exit 1; }

lockheld() { curl -s "$url/api/lock" | sed 's/.*"heldns":\([0-9]*\).*/\1/'; }
# Every path once, so that the runs find the dictionary's pages cached.
"$load" -u "$url" -f "$work/paths" -n "$(wc -l <"$work/paths")" -c 4 >/dev/null

status=0
run() { # name, requests, connections, goal
    local name=$1 n=$2 c=$3 goal=$4 before after line secs
    before=$(lockheld)
    line=$("$load" -u "$url" -f "$work/paths" -n "$n" -c "$c") || status=1
    after=$(lockheld)
    secs=$(echo "$line" | awk '{ print $6 }')
    echo "$line" | awk -v name="$name" -v held="$((after - before))" -v secs="$secs" -v goal="$goal" '{
        printf "%-22s %6d requests  %d failed  %7.0f req/s  p50 %6.3f  p90 %6.3f  p99 %6.3f  max %7.3f ms  lock held %4.1f%%  (%s)\n",
            name, $2, $4, $8, $10, $12, $14, $16, held / 1e7 / secs, goal }'
}
echo "bench-web: $dict, $(wc -l <"$work/keys") keys, server $url, $(nproc) cores"
run "concurrency 1" $((requests / 4)) 1 "goal: p99 under 5 ms"
run "concurrency 16" "$requests" 16 "goal: at least 2000 req/s"
run "concurrency 32" "$requests" 32 "goal: no failed request"
exit $status
