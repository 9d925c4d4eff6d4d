#!/usr/bin/env bash
# Catalogue listings over a large ledger: 20,000 products of 100 tenants at 1,300 stores (13 per
# tenant, each product offered at 5 of them) and MOVES stock movements (default 500,000). Records
# the plans of the statements the server itself runs (auto_explain) for the storefront, the store
# listing with stock and the tenant's full listing, then measures each with 64 keep-alive clients
# (bench/orders_bench.cpp). Then doubles the ledger and measures again, to show how the cost
# follows the number of movements.
#
#   BUILD_DIR=build-catalogue bench/catalogue.sh [MOVES]     (SECONDS_PER_RUN=3 CLIENTS=64)
#
# Starts its own PostgreSQL and server on 127.0.0.1 and removes them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
moves=${1:-500000}
build=${BUILD_DIR:-build}
seconds=${SECONDS_PER_RUN:-3}
clients=${CLIENTS:-64}
cmake --build "$build" --target server orders_bench >/dev/null

pool=${POOL:-8}
. bench/common.sh

# Movements for products 1..20000 at one of the product's five stores, "in" three times out of
# four; the time spread over a year.
add_moves() {
  psql_ -d bench <<SQL
INSERT INTO productstocks (tenantid, locationid, productid, stockdate, quantity, stocktype, status)
  SELECT (p - 1) / 200 + 1, ((p - 1) / 200) * 13 + (p + i) % 5 + 1, p,
         now() - (i % 365) * interval '1 day', i % 7 + 1, CASE WHEN i % 4 = 0 THEN 'out' ELSE 'in' END, ''
  FROM (SELECT i, (hashint4(i) & 2147483647) % 20000 + 1 AS p FROM generate_series(1, $1) i) s;
ANALYZE productstocks;
SQL
}

echo "== filling 20,000 products, 100,000 offers, $moves movements"
time {
  psql_ -d bench <<SQL
INSERT INTO app_location (applocationid, locationname) VALUES (1, 'Central');
INSERT INTO tenants (tenantid, tenantname, applocationid) SELECT t, 'Tenant ' || t, 1 FROM generate_series(1, 100) t;
INSERT INTO tenantlocations (locationid, tenantid, applocationid, locationname)
  SELECT l, (l - 1) / 13 + 1, 1, 'Store ' || l FROM generate_series(1, 1300) l;
INSERT INTO productsubcategories (subcatid, categoryid, subcatname) SELECT s, 2, 'Sub ' || s FROM generate_series(1, 20) s;
INSERT INTO products (productid, tenantid, applocationid, categoryid, subcategoryid, productname, unitvalue,
                      productcost, approve, productstatus)
  SELECT p, (p - 1) / 200 + 1, 1, 2, p % 21, 'Product ' || p, '1 kg', 10 + p % 90, 1, 'available'
  FROM generate_series(1, 20000) p;
INSERT INTO productlocations (tenantid, locationid, productid, price, status)
  SELECT (p - 1) / 200 + 1, ((p - 1) / 200) * 13 + (p + k) % 5 + 1, p, 20, 'Active'
  FROM generate_series(1, 20000) p, generate_series(0, 4) k;
ANALYZE;
SQL
  add_moves "$moves"
}

# Tenant 42 has stores 534..546; its 200 products are offered at 534..538, so store 535 offers all.
declare -A requests=(
  [1-storefront]="/live/api/v1/mob/products/getproductsbysubcategory?categoryid=2&tenantid=42&applocationid=1&locationid=535"
  [2-store-listing]="/live/api/v1/web/products/getlocationproducts?tenantid=42&locationid=535&pageno=1&pagesize=20"
  [3-full-listing]="/live/api/v1/web/products/getallproducts?tenantid=42&pageno=1&pagesize=20"
  [4-full-listing-store]="/live/api/v1/web/products/getallproducts?tenantid=42&locationid=535&pageno=1&pagesize=20"
)

plans() {
  psql_ -d bench -c "ALTER DATABASE bench SET session_preload_libraries = 'auto_explain'" \
    -c "ALTER DATABASE bench SET auto_explain.log_min_duration = 0" \
    -c "ALTER DATABASE bench SET auto_explain.log_analyze = on" \
    -c "ALTER DATABASE bench SET auto_explain.log_buffers = on"
  # One connection, each request eight times: the plan shown is that of the eighth run, after
  # a prepared statement may have moved to a generic plan.
  pool=1 start_server
  for name in $(printf '%s\n' "${!requests[@]}" | sort); do
    for _ in 1 2 3 4 5 6 7; do curl -s -o /dev/null "http://127.0.0.1:$http_port${requests[$name]}"; done
    sleep 0.3
    before=$(wc -l <"$dir/server.log")
    curl -s -o /dev/null "http://127.0.0.1:$http_port${requests[$name]}"
    sleep 0.3
    echo "--- $name: ${requests[$name]}"
    tail -n +"$((before + 1))" "$dir/server.log" | sed -n '/Query Text/,$p' | grep -v 'Query Text' |
      sed -E 's/^[0-9-]+ [0-9:.]+ [A-Z]+ \[[0-9]+\] (LOG|STATEMENT): +//' | grep -v '^\s*$' || true
  done
  stop_server
  psql_ -d bench -c "ALTER DATABASE bench RESET ALL"
}

load() {
  start_server
  for name in $(printf '%s\n' "${!requests[@]}" | sort); do
    "$build/orders_bench" "$http_port" "$seconds" "$clients" GET "${requests[$name]}"
  done
  stop_server
}

echo "== plans at $moves movements"
plans
echo "== load at $moves movements ($clients clients, $seconds s each)"
load

# The full listing as first written summed the whole ledger in a derived table before joining
# it; kept here, outside the server, to show what that costs at this size.
echo "== whole-ledger balance (not used by the server), for comparison"
psql_ -d bench <<'SQL'
EXPLAIN (ANALYZE, BUFFERS, COSTS OFF)
SELECT a.*, b.status, ps.locationid, COALESCE(ps.quantity, 0) AS quantity
FROM products a
LEFT JOIN productlocations b ON a.productid = b.productid
LEFT JOIN (SELECT productid, locationid,
                  SUM(CASE WHEN stocktype = 'in' THEN quantity ELSE 0 END) -
                  SUM(CASE WHEN stocktype = 'out' THEN quantity ELSE 0 END) AS quantity
           FROM productstocks GROUP BY productid, locationid) ps ON ps.productid = a.productid
WHERE a.tenantid = 42 ORDER BY a.productid DESC LIMIT 20;
SQL

echo "== doubling the ledger"
add_moves "$moves"
echo "== load at $((moves * 2)) movements"
load
