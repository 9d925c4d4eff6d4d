#!/usr/bin/env bash
# The server's own instructions per request, counted by callgrind (exact and independent of other
# load on the machine, unlike req/s): runs the server under valgrind on the scale data of
# bench/run.sh, zeroes the counters once it is up and warm, sends COUNT requests of each kind one
# after another on one keep-alive connection and divides the instructions counted by COUNT.
#
#   BUILD_DIR=build bench/cpu.sh [NAME...]        (COUNT=300; SERVER=... for another build)
#
# NAME: rider-queue (default), tenant-orders, service-areas.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${COUNT:-300}
export BENCH_DATA=${BENCH_DATA:-/var/tmp/liveapi-bench-scale}
. bench/common.sh
[ -z "${SERVER:-}" ] || server_bin=$SERVER
fill_scale_data
refresh_scale_queue
pool=2 start_tries=600 server_wrap="valgrind --tool=callgrind --callgrind-out-file=$dir/callgrind.%p" start_server

today=$(psql_ -d bench -Atc "SET TIME ZONE 'Asia/Kolkata'; select current_date")
month_ago=$(psql_ -d bench -Atc "SET TIME ZONE 'Asia/Kolkata'; select current_date - 30")
rider=$(psql_ -d bench -Atc "select userid from deliveries where deliveryid = 500000")
api="http://127.0.0.1:$http_port/live/api/v1"
declare -A paths=(
  [rider-queue]="/mob/deliveries/getdeliveryqueues?userid=$rider"
  [tenant-orders]="/web/orders/tenant/getorders?tenantid=42&status=delivered&fromdate=$month_ago&todate=$today"
  [service-areas]="/mob/utils/getapplocations"
)
(($#)) || set -- rider-queue
for name in "$@"; do
  url="$api${paths[$name]}"
  urls=()
  for _ in $(seq "$count"); do urls+=("$url"); done
  curl -s "${urls[@]:0:20}" >/dev/null  # warm: prepared statements, caches
  callgrind_control -z "$server_pid" >/dev/null 2>&1
  curl -s "${urls[@]}" >/dev/null
  rm -f "$dir"/callgrind.*
  callgrind_control -d "$server_pid" >/dev/null 2>&1
  ir=$(cat "$dir"/callgrind.* 2>/dev/null | awk '/^totals:/ {t = $2} /^summary:/ {s = $2} END {print (t ? t : s) + 0}')
  printf '%-16s %12s instructions per request (%s requests)\n' "$name" "$((ir / count))" "$count"
done
