#!/usr/bin/env bash
# Customer sign-in benchmark: a throw-away PostgreSQL with 100,000 customers (each with a primary
# address and a tenant link), the server on loopback, a few seconds of sign-ins by contact number
# from 64 keep-alive clients (each its own customer), then the plan of the sign-in statement.
# Everything runs on 127.0.0.1 and is removed at the end.
#   BUILD_DIR=build bench/customers.sh            (SECONDS_PER_RUN=3 CLIENTS=64 CUSTOMERS=100000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
seconds=${SECONDS_PER_RUN:-3}
clients=${CLIENTS:-64}
customers=${CUSTOMERS:-100000}
cmake --build "$build" --target server orders_bench >/dev/null

pool=${POOL:-8}
. bench/common.sh

echo "Seeding $customers customers (contact numbers 9<n>, 100 tenants)..."
start=$(date +%s)
psql_ -d bench <<SQL
INSERT INTO app_location (applocationid, locationname, qrmode) VALUES (1, 'Central', 1);
INSERT INTO customers (customerid, firstname, contactno, configid, applocationid, address, suburb, status)
  SELECT c, 'Customer ' || c, '9' || c, 2, 1, c || ' Main Road', 'Suburb ' || (c % 50), 1
  FROM generate_series(1, $customers) c;
INSERT INTO customerlocations (customerid, address, primaryaddress, status)
  SELECT c, c || ' Main Road', 1, 0 FROM generate_series(1, $customers) c;
INSERT INTO tenantcustomers (tenantid, locationid, customerid, moduleid, status)
  SELECT c % 100 + 1, 0, c, 0, 0 FROM generate_series(1, $customers) c;
ANALYZE;
SQL
echo "Seeded in $(($(date +%s) - start)) s."

start_server

# Client n signs in as customer n (contact number 9<n>).
"$build/orders_bench" "$http_port" "$seconds" "$clients" POST /live/api/v1/mob/customers/login \
  '{"contactno":"9@C"}'

# The sign-in statement as the repository runs it, for one contact number.
echo "== plan"
psql_ -d bench <<'SQL'
PREPARE login(text) AS
SELECT a.customerid, a.authmode, a.configid, a.deviceid, a.devicetype, a.customertoken, a.firstname,
       a.lastname, a.contactno, a.profileimage, a.address, a.suburb, a.city, a.state, a.landmark, a.doorno,
       a.postcode, a.latitude, a.longitude, a.applocationid, a.status, a.dialcode, a.intro, b.tenantid,
       b.locationid, c.qrmode
FROM customers a INNER JOIN tenantcustomers b ON a.customerid = b.customerid
LEFT JOIN app_location c ON a.applocationid = c.applocationid
WHERE a.configid = 2 AND a.contactno = $1 ORDER BY b.tenantcustomerid LIMIT 1;
EXPLAIN (ANALYZE, BUFFERS, COSTS OFF, TIMING OFF) EXECUTE login('950000');
SQL
