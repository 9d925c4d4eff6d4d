#!/usr/bin/env bash
# Delivery listings over a large table: fills a private database with ROWS deliveries (default one
# million), records the query plans of the statements the server runs for the rider queue and the
# partner, tenant and store-location listings (auto_explain, so the plans are those of the real
# statements), then measures each request on loopback with a small, fixed load.
#
#   BUILD_DIR=build-deliveries bench/deliveries.sh [ROWS]
#
# Starts its own PostgreSQL and server (nothing else needs to run) and removes them at the end
# (KEEP=1 leaves the database running for inspection).
# Load: one wrk thread, 4 connections, 5 seconds per request kind, 127.0.0.1 only.
set -euo pipefail
cd "$(dirname "$0")/.."
rows=${1:-1000000}
. bench/common.sh

echo "== filling $rows deliveries"
time psql_ -d bench <<SQL
SET TIME ZONE 'Asia/Kolkata';
-- 1000 tenants with two stores each, 20 service areas with two configuration rows each,
-- 20000 riders, 50000 customers, 100 partners.
INSERT INTO tenants (tenantid, tenantname, primarycontact, tenanttoken, suburb, city)
  SELECT t, 'Tenant ' || t, '90' || t, 'tok' || t, 'Suburb', 'City' FROM generate_series(1, 1000) t;
INSERT INTO tenantlocations (locationid, tenantid, locationname, suburb, contactno)
  SELECT l, (l - 1) % 1000 + 1, 'Store ' || l, 'Suburb', '44' || l FROM generate_series(1, 2000) l;
INSERT INTO app_location (applocationid, locationname) SELECT a, 'Area ' || a FROM generate_series(1, 20) a;
INSERT INTO app_locationconfig (applocationid, userid, status)
  SELECT (c - 1) % 20 + 1, 900000 + c, 'Active' FROM generate_series(1, 40) c;
INSERT INTO app_users (userid, firstname, contactno, configid, userfcmtoken)
  SELECT u, 'Rider ' || u, '55' || u, 6, 'fcm' || u FROM generate_series(1, 20000) u;
INSERT INTO customers (customerid, firstname, customertoken)
  SELECT c, 'Customer ' || c, 'ctok' || c FROM generate_series(1, 50000) c;
-- Deliveries over the last year; the newest 2% are today's, waiting in their riders' queues.
-- Statuses are hashed so that no tenant, partner or rider sees only one status.
INSERT INTO deliveries (orderheaderid, applocationid, configid, partnerid, tenantid, moduleid, locationid,
    categoryid, userid, subcategoryid, orderid, deliverydate, orderstatus, assigntime, starttime,
    arrivaltime, pickuptime, deliverytime, canceltime, itemcount, orderamount, customerid,
    pickupcustomer, pickupcontactno, pickupaddress, deliverycustomerid, deliverycustomer,
    deliverycontactno, deliveryaddress, deliveryamt, kms, actualkms, paymenttype, smsdelivery)
  SELECT i, i % 20 + 1, 1, i % 100 + 1, i % 1000 + 1, 1, i % 1000 + 1 + (i / 1000 % 2) * 1000, 1,
         i % 20000 + 1, 1, (i % 1000 + 1) || '-' || i,
         CASE WHEN i > $rows * 0.98 THEN current_date + time '10:00' + (i % 600) * interval '1 second'
              ELSE current_date - (($rows - i) * 365 / $rows) * interval '1 day' + time '09:00' END,
         CASE WHEN i > $rows * 0.98 THEN 'pending'
              ELSE (ARRAY['delivered','delivered','delivered','delivered','cancelled','accepted',
                          'picked','arrived','pending','assigned'])[(hashint4(i) & 2147483647) % 10 + 1] END,
         '', '', '', '', '', '', 3, 250.5, i % 50000 + 1,
         'Pickup ' || i, '90' || i, 'Street ' || i, i % 50000 + 1, 'Customer ' || (i % 50000 + 1),
         '77' || i, 'Lane ' || i, 40, 3.5, 3.7, 43, 0
  FROM generate_series(1, $rows) i;
ANALYZE;
SQL
psql_ -d bench -Atc "select pg_size_pretty(pg_total_relation_size('deliveries'))" | sed 's/^/deliveries table and indexes: /'

rider=$((rows % 20000 + 1))  # has deliveries waiting today
today=$(psql_ -d bench -Atc "select (now() at time zone 'Asia/Kolkata')::date")
declare -A requests=(
  [1-rider-queue]="/live/api/v1/mob/deliveries/getdeliveryqueues?userid=$rider"
  [2-partner-page]="/live/api/v1/web/deliveries/getdeliveries?partnerid=37&pagesize=20&pageno=1"
  [3-partner-status]="/live/api/v1/web/deliveries/getdeliveries?partnerid=37&status=delivered&pagesize=20"
  [4-tenant-page]="/live/api/v1/web/deliveries/getdeliveries?tenantid=512&pagesize=20&pageno=1"
  [5-tenant-status]="/live/api/v1/web/deliveries/getdeliveries?tenantid=512&status=delivered&pagesize=20"
  [6-store-page]="/live/api/v1/web/deliveries/getdeliveries?tenantid=512&locationid=1512&pagesize=20"
  [7-rider-active]="/live/api/v1/web/deliveries/getdeliveries?userid=$rider&fromdate=$today&todate=$today&pagesize=20"
)

echo "== plans (auto_explain of the server's own statements)"
psql_ -d bench -c "ALTER DATABASE bench SET session_preload_libraries = 'auto_explain'" \
  -c "ALTER DATABASE bench SET auto_explain.log_min_duration = 0" \
  -c "ALTER DATABASE bench SET auto_explain.log_analyze = on" \
  -c "ALTER DATABASE bench SET auto_explain.log_timing = on"
# One database connection, and each request sent eight times: statements are prepared once per
# connection and PostgreSQL may move a prepared statement to a generic plan after five runs, so
# the plan shown is the one of the eighth run, the one a busy server keeps using.
pool=1 start_server
for name in $(printf '%s\n' "${!requests[@]}" | sort); do
  for _ in 1 2 3 4 5 6 7; do curl -s -o /dev/null "http://127.0.0.1:$http_port${requests[$name]}"; done
  sleep 0.3
  before=$(wc -l <"$dir/server.log")
  curl -s -o "$dir/answer.json" "http://127.0.0.1:$http_port${requests[$name]}"
  sleep 0.3
  echo "--- $name: ${requests[$name]} ($(grep -o '"deliveryid"' "$dir/answer.json" | wc -l) rows)"
  tail -n +"$((before + 1))" "$dir/server.log" | sed -n '/Query Text/,$p' | grep -v 'Query Text' |
    sed -E 's/^[0-9-]+ [0-9:.]+ [A-Z]+ \[[0-9]+\] (LOG|STATEMENT): +//' | grep -v '^\s*$' || true
done
stop_server
psql_ -d bench -c "ALTER DATABASE bench RESET ALL"

echo "== latency (wrk -t1 -c4 -d5s, loopback)"
start_server
for name in $(printf '%s\n' "${!requests[@]}" | sort); do
  printf '%-18s ' "$name"
  wrk -t1 -c4 -d5s --latency "http://127.0.0.1:$http_port${requests[$name]}" |
    awk '/Requests\/sec/ {rps=$2} /^ +50%/ {p50=$2} /^ +99%/ {p99=$2} END {printf "%8s req/s  p50 %8s  p99 %8s\n", rps, p50, p99}'
done
stop_server
