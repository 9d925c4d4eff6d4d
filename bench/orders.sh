#!/usr/bin/env bash
# Order benchmark: a throw-away PostgreSQL with a million orders, the server on loopback, a few
# seconds of load on order creation (3 items) and on a tenant listing page, and the listing's
# query plan. Everything runs on 127.0.0.1 and is removed at the end.
#   BUILD_DIR=build bench/orders.sh            (SECONDS_PER_RUN=3 CLIENTS=8 ORDERS=1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
seconds=${SECONDS_PER_RUN:-3}
clients=${CLIENTS:-8}
orders=${ORDERS:-1000000}
cmake --build "$build" --target server orders_bench >/dev/null

pool=${POOL:-8}
. bench/common.sh

echo "Seeding $orders orders (100 tenants, 6 statuses, deliveries spread over 2024)..."
start=$(date +%s)
psql_ -d bench -v orders="$orders" -f bench/seed_orders.sql
echo "Seeded in $(($(date +%s) - start)) s."

start_server

listing="/live/api/v1/web/orders/tenant/getorders?tenantid=42&status=delivered&fromdate=2024-06-01&todate=2024-06-30"
"$build/orders_bench" "$http_port" "$seconds" "$clients" GET "$listing"
"$build/orders_bench" "$http_port" "$seconds" "$clients" GET "${listing/status=delivered/status=ongoing}"

item='{"productid":PID,"productname":"Item","orderqty":2,"price":12.5}'
body='{"tenantid":TENANT,"locationid":42,"applocationid":1,"customerid":7,"orderstatus":"pending",'
body+='"orderdate":"2024-06-15 10:00:00","deliverytime":"2024-06-15 12:00:00","itemcount":3,"items":['
body+="${item/PID/1},${item/PID/2},${item/PID/3}]}"
# All clients for one tenant (creations queue behind the tenant's lock), then one tenant each.
"$build/orders_bench" "$http_port" "$seconds" "$clients" POST /live/api/v1/mob/orders/createorder "${body/TENANT/42}"
"$build/orders_bench" "$http_port" "$seconds" "$clients" POST /live/api/v1/mob/orders/createorder "${body/TENANT/@C}"
psql_ -d bench -At -c "SELECT 'orders created: ' || count(*) || ', duplicate numbers: ' ||
  count(*) - count(DISTINCT (tenantid, orderid)) FROM orders WHERE orderdate = '2024-06-15 10:00:00'"

# The plan of the statement exactly as the server ran it, with the same parameters, as a
# custom plan and as the generic plan a prepared statement may switch to.
sql=$(grep -m1 '^Executing: ' "$dir/server.out" | sed 's/^Executing: //' | perl -pe 's/\?/"\$".++$n/ge')
params="'42', 'delivered', '2024-06-01', '2024-06-30', '10', '0'"
for mode in force_custom_plan force_generic_plan; do
  echo "== $mode"
  psql_ -d bench <<SQL
SET plan_cache_mode = $mode;
PREPARE listing AS $sql;
EXPLAIN (ANALYZE, BUFFERS, COSTS OFF, TIMING OFF) EXECUTE listing($params);
SQL
done
