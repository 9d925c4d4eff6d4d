#!/usr/bin/env bash
# Order and delivery reports over a year of data: fills a private database with ORDERS orders
# (default 1,000,000; three items each and a delivery for about every second one), records the plans of
# the statements the server runs for each report (auto_explain) and times each report a few times
# with curl, one request at a time. No load is put on the machine beyond that.
#
#   BUILD_DIR=build-analytics bench/analytics.sh [ORDERS]
#
# Starts its own PostgreSQL and server and removes them at the end (KEEP=1 leaves the database).
set -euo pipefail
cd "$(dirname "$0")/.."
orders=${1:-1000000}
. bench/common.sh

echo "== filling $orders orders, $((orders * 3)) items, $((orders / 2)) deliveries"
time psql_ -d bench <<SQL
SET TIME ZONE 'Asia/Kolkata';
-- 200 tenants with two stores each, 2000 riders in 20 service areas and 100 partners.
INSERT INTO tenants (tenantid, tenantname) SELECT t, 'Tenant ' || t FROM generate_series(1, 200) t;
INSERT INTO tenantlocations (locationid, tenantid, locationname, status)
  SELECT l, (l - 1) % 200 + 1, 'Store ' || l, 'Active' FROM generate_series(1, 400) l;
INSERT INTO app_users (userid, firstname, lastname, configid, applocationid, partnerid, status)
  SELECT u, 'Rider', 'R' || u, 6, u % 20 + 1, u % 100 + 1, 'Active' FROM generate_series(1, 2000) u;
-- Orders over the year up to today; statuses hashed so that every tenant sees each of them.
INSERT INTO orders (orderheaderid, tenantid, locationid, partnerid, customerid, configid, orderid, orderdate,
                    orderstatus, orderamount, ordervalue, deliveryamt)
  SELECT i, i % 200 + 1, i % 200 + 1 + (i / 200 % 2) * 200, i % 100 + 1, i % 50000 + 1,
         CASE WHEN i % 20 = 0 THEN 2 ELSE 1 END, (i % 200 + 1) || '-' || i,
         current_date - (($orders - i) * 365 / $orders) * interval '1 day' + time '09:00' + (i % 600) * interval '1 minute',
         (ARRAY['delivered','delivered','delivered','delivered','cancelled','created','pending','processing',
                'ready','completed'])[(hashint4(i) & 2147483647) % 10 + 1],
         250.5, 20, 40
  FROM generate_series(1, $orders) i;
INSERT INTO orderdetails (orderheaderid, tenantid, locationid, productid, orderqty)
  SELECT o.orderheaderid, o.tenantid, o.locationid, (o.orderheaderid * 7 + k) % 5000 + 1, 1
  FROM orders o, generate_series(1, 3) k;
INSERT INTO deliveries (orderheaderid, tenantid, locationid, partnerid, userid, applocationid, configid, orderid,
                        deliverydate, orderstatus, kms, actualkms, deliveryamt, paymenttype)
  SELECT o.orderheaderid, o.tenantid, o.locationid, o.partnerid, o.orderheaderid % 2000 + 1,
         o.orderheaderid % 20 + 1, o.configid, o.orderid, o.orderdate + interval '30 minutes',
         CASE WHEN o.orderstatus IN ('delivered', 'cancelled', 'pending') THEN o.orderstatus ELSE 'picked' END,
         3.25, 3.5, 40, CASE WHEN o.orderheaderid % 4 = 0 THEN 64 ELSE 43 END
  FROM orders o WHERE (hashint4(o.orderheaderid::int) & 1) = 0;
VACUUM ANALYZE;
SQL
psql_ -d bench -Atc "select 'orders ' || pg_size_pretty(pg_total_relation_size('orders')) || ', items ' ||
  pg_size_pretty(pg_total_relation_size('orderdetails')) || ', deliveries ' ||
  pg_size_pretty(pg_total_relation_size('deliveries'))"

from=$(psql_ -d bench -Atc "select current_date - 30") to=$(psql_ -d bench -Atc "select current_date")
o=/live/api/v1/web/orders d=/live/api/v1/web/deliveries
declare -A requests=(
  [a1-order-summary]="$o/getordersummary?tenantid=42"
  [a2-order-summary-month]="$o/getordersummary?tenantid=42&fromdate=$from&todate=$to"
  [a3-store-order-summary]="$o/getlocationsummary?tenantid=42"
  [a4-order-insight]="$o/getorderinsight?tenantid=42"
  [a5-revenue]="$o/getrevenuesummary?tenantid=42"
  [a6-sales]="/live/api/v1/web/reports/sales-summary?tenantid=42"
  [a7-sales-store-month]="/live/api/v1/web/reports/sales-summary?tenantid=42&locationid=242&fromdate=$from&todate=$to"
  [a8-time-series]="$o/gettimeseries?tenantid=42&granularity=month"
  [a9-delivery-summary]="$d/deliverysummary?tenantid=42"
  [b1-delivery-insight]="$d/getdeliveryinsight?tenantid=42"
  [b2-store-delivery-summary]="$d/getlocationsummary?tenantid=42"
  [b3-tenant-report]="$d/getreportsummary?tenantid=42"
  [b4-rider-report]="$d/getridersummary?tenantid=42"
  [b5-rider-report-partner]="$d/getridersummary?partnerid=42&fromdate=$from&todate=$to"
  [p1-all-order-summary]="$o/getordersummary"
  [p2-all-store-order-summary]="$o/getlocationsummary"
  [p3-all-order-insight]="$o/getorderinsight"
  [p4-all-delivery-summary]="$d/deliverysummary"
  [p5-all-delivery-insight]="$d/getdeliveryinsight"
  [p6-all-store-delivery-summary]="$d/getlocationsummary"
  [p7-all-tenant-report]="$d/getreportsummary"
  [p8-all-rider-report]="$d/getridersummary"
)
names=$(printf '%s\n' "${!requests[@]}" | sort)

if [ -z "${NO_PLANS:-}" ]; then
  echo "== plans (auto_explain of the server's own statements, sixth run on one connection)"
  psql_ -d bench -c "ALTER DATABASE bench SET session_preload_libraries = 'auto_explain'" \
    -c "ALTER DATABASE bench SET auto_explain.log_min_duration = 0" \
    -c "ALTER DATABASE bench SET auto_explain.log_analyze = on"
  pool=1 start_server
  for name in $names; do
    for _ in 1 2 3 4 5; do curl -s -o /dev/null "http://127.0.0.1:$http_port${requests[$name]}"; done
    sleep 0.3
    before=$(wc -l <"$dir/server.log")
    curl -s -o /dev/null "http://127.0.0.1:$http_port${requests[$name]}"
    sleep 0.3
    echo "--- $name: ${requests[$name]}"
    tail -n +"$((before + 1))" "$dir/server.log" | sed -n '/Query Text/,$p' |
      sed -E 's/^[0-9-]+ [0-9:.]+ [A-Z]+ \[[0-9]+\] (LOG|STATEMENT): +//' | grep -v '^\s*$' | head -60 || true
  done
  stop_server
  psql_ -d bench -c "ALTER DATABASE bench RESET ALL"
fi

echo "== time per request (curl, one at a time, 5 runs after one warm-up; median and max in ms)"
start_server
for name in $names; do
  url="http://127.0.0.1:$http_port${requests[$name]}"
  curl -s -o /dev/null "$url"
  times=$(for _ in 1 2 3 4 5; do curl -s -o /dev/null -w '%{time_total}\n' "$url"; done | sort -n)
  printf '%-30s median %7.1f  max %7.1f\n' "$name" \
    "$(echo "$times" | sed -n 3p | awk '{print $1 * 1000}')" "$(echo "$times" | tail -1 | awk '{print $1 * 1000}')"
done
stop_server
