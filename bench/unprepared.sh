#!/usr/bin/env bash
# The cost of unnamed statements (DB_PREPARED=off, as behind a pooler in transaction mode) against
# the default prepared ones: one throw-away PostgreSQL with ORDERS orders, and the server restarted
# in each mode in turn (ROUNDS times, alternating, so both see the same machine load) for a tenant
# listing page and an order creation (3 items). Everything runs on 127.0.0.1 and is removed at the end.
#   BUILD_DIR=build bench/unprepared.sh        (SECONDS_PER_RUN=3 CLIENTS=8 ORDERS=200000 ROUNDS=3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
seconds=${SECONDS_PER_RUN:-3}
clients=${CLIENTS:-8}
orders=${ORDERS:-200000}
rounds=${ROUNDS:-3}
cmake --build "$build" --target server orders_bench >/dev/null

pool=${POOL:-4}
. bench/common.sh

psql_ -d bench -v orders="$orders" -f bench/seed_orders.sql

listing="/live/api/v1/web/orders/tenant/getorders?tenantid=42&status=delivered&fromdate=2024-06-01&todate=2024-06-30"
item='{"productid":PID,"productname":"Item","orderqty":2,"price":12.5}'
body='{"tenantid":@C,"locationid":42,"applocationid":1,"customerid":7,"orderstatus":"pending",'
body+='"orderdate":"2024-06-15 10:00:00","deliverytime":"2024-06-15 12:00:00","itemcount":3,"items":['
body+="${item/PID/1},${item/PID/2},${item/PID/3}]}"

for round in $(seq 1 "$rounds"); do
  for mode in on off; do
    export DB_PREPARED=$mode
    start_server
    echo "== round $round, DB_PREPARED=$mode"
    "$build/orders_bench" "$http_port" "$seconds" "$clients" GET "$listing"
    "$build/orders_bench" "$http_port" "$seconds" "$clients" POST /live/api/v1/mob/orders/createorder "$body"
    stop_server
  done
done
