#!/usr/bin/env bash
# The cost of the metrics: the same load with the admin listener off and on, alternated in one run.
#   BUILD_DIR=build bench/admin_metrics.sh [ROUNDS] [SECONDS]    # defaults 3 rounds of 3 s per case
# Each round runs both settings on two routes: a database read (getapptypes) and an answer without
# the database (404). With the listener on, /metrics is scraped every second during the load.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
rounds=${1:-3}
secs=${2:-3}
admin_port=$((http_port + 1))
psql_ -d bench -c "INSERT INTO app_types (apptypeid, mapid, typename, tag, status)
  SELECT g, g, 'type ' || g, 'store', 'Active' FROM generate_series(1, 20) g"

declare -A total
run_case() {  # setting route
  local setting=$1 route=$2 scraper=
  if [ "$setting" = on ]; then
    ADMIN_PORT=$admin_port start_server
    (while sleep 1; do curl -s -o /dev/null "http://127.0.0.1:$admin_port/metrics"; done) &
    scraper=$!
  else
    start_server
  fi
  local rps
  rps=$(wrk -t1 -c8 -d"${secs}s" "http://127.0.0.1:$http_port$route" | awk '/Requests\/sec/ {print $2}')
  [ -n "$scraper" ] && kill "$scraper" 2>/dev/null
  stop_server
  total[$setting$route]=$(echo "${total[$setting$route]:-0} + $rps" | bc)
  printf '%-4s %-45s %10s req/s\n' "$setting" "$route" "$rps"
}

routes=(/live/api/v1/web/utils/getapptypes /live/api/no/such/route)
for r in $(seq "$rounds"); do
  for route in "${routes[@]}"; do
    # Alternate which setting goes first, so a drift in the machine's load favours neither.
    if ((r % 2)); then run_case off "$route"; run_case on "$route"; else run_case on "$route"; run_case off "$route"; fi
  done
done
echo
for route in "${routes[@]}"; do
  off=${total[off$route]} on=${total[on$route]}
  printf '%-45s off %8.0f  on %8.0f req/s (mean)  on/off %.3f\n' "$route" \
    "$(echo "$off / $rounds" | bc -l)" "$(echo "$on / $rounds" | bc -l)" "$(echo "$on / $off" | bc -l)"
done
