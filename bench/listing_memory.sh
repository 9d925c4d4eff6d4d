#!/usr/bin/env bash
# One order listing of every row (pagesize above the row count) and four at once: the time, the
# answer's size and the server's peak and remaining memory. Everything runs on 127.0.0.1 and is
# removed at the end.
#   BUILD_DIR=build bench/listing_memory.sh [ORDERS]      (default 100000; NO_BUILD=1 runs the
#   server found there as it is). Fails when a bound is passed: one listing grows the peak by
#   150 MB or more or leaves 100 MB or more held; four at once peak at 400 MB or more.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${NO_BUILD:-}" ] || cmake --build "${BUILD_DIR:-build}" --target server >/dev/null
source bench/common.sh
orders=${1:-100000}
psql_ -d bench -v orders="$orders" -f bench/seed_orders.sql
pool=4 start_server
mb() { awk -v k="$1:" '$1 == k { print int($2 / 1024) }' "/proc/$server_pid/status"; }
reset_peak() { echo 5 >"/proc/$server_pid/clear_refs"; }
url="http://127.0.0.1:$http_port/live/api/v1/web/orders/getorders?pagesize=1000000"
curl -s -o /dev/null "${url/1000000/10}"
reset_peak
idle=$(mb VmHWM)
t=$( { /usr/bin/time -f %e curl -s -o "$dir/answer" -w '%{http_code} ' "$url"; } 2>&1 | tr '\n' ' ')
peak=$(mb VmHWM) after=$(mb VmRSS)
echo "$orders orders, one listing: status and seconds $t answer $(stat -c %s "$dir/answer") bytes," \
  "idle peak $idle MB, peak $peak MB (+$((peak - idle))), rss after $after MB"
reset_peak
start=$(date +%s.%N)
pids=()
for i in 1 2 3 4; do
  curl -s -o "$dir/answer$i" "$url" &
  pids+=($!)
done
wait "${pids[@]}"
four=$(mb VmHWM)
echo "four at once: $(echo "$(date +%s.%N) - $start" | bc) s, peak $four MB, rss after $(mb VmRSS) MB"
((peak - idle < 150 && after < 100 && four < 400)) || { echo "memory bound passed" >&2; exit 1; }
