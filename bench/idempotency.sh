#!/usr/bin/env bash
# Idempotency-Key benchmark: order creation (3 items, one tenant per client) without a key and with
# a fresh key per request, in alternating rounds on the same server, and the key table's size under
# constant keyed load with a short expiry. A throw-away PostgreSQL on 127.0.0.1, removed at the end.
#   BUILD_DIR=build bench/idempotency.sh     (SECONDS_PER_RUN=5 CLIENTS=8 ROUNDS=3 TTL=5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
seconds=${SECONDS_PER_RUN:-5}
clients=${CLIENTS:-8}
rounds=${ROUNDS:-3}
ttl=${TTL:-5}
cmake --build "$build" --target server orders_bench >/dev/null

pool=${POOL:-8}
. bench/common.sh
export IDEMPOTENCY_TTL=$ttl
start_server

item='{"productid":PID,"productname":"Item","orderqty":2,"price":12.5}'
body='{"tenantid":@C,"locationid":42,"applocationid":1,"customerid":7,"orderstatus":"pending",'
body+='"orderdate":"2024-06-15 10:00:00","deliverytime":"2024-06-15 12:00:00","itemcount":3,"items":['
body+="${item/PID/1},${item/PID/2},${item/PID/3}]}"
create() {
  "$build/orders_bench" "$http_port" "$seconds" "$clients" POST /live/api/v1/mob/orders/createorder "$body"
}
"$build/orders_bench" "$http_port" 2 "$clients" POST /live/api/v1/mob/orders/createorder "$body" >/dev/null
for round in $(seq "$rounds"); do
  echo "== round $round: without a key"
  create
  echo "== round $round: with a fresh key per request"
  IDEMPOTENCY_KEYS=1 create
  echo "   keys stored: $(psql_ -d bench -Atc 'select count(*) from idempotency_keys'), table size:" \
    "$(psql_ -d bench -Atc "select pg_size_pretty(pg_total_relation_size('idempotency_keys'))")"
done
echo "== keyed load for $((3 * ttl)) s with IDEMPOTENCY_TTL=$ttl: keys stored every $ttl s"
IDEMPOTENCY_KEYS=1 SECONDS_PER_RUN=$((3 * ttl)) \
  "$build/orders_bench" "$http_port" $((3 * ttl)) "$clients" POST /live/api/v1/mob/orders/createorder "$body" &
load=$!
for _ in 1 2 3; do
  sleep "$ttl"
  echo "   $(psql_ -d bench -Atc 'select count(*) from idempotency_keys') keys"
done
wait "$load"
