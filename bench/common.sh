# Shared start of the benchmarks that bring their own database and server. Sourced from the
# repository root after `set -euo pipefail`; sets root, server_bin, dir, port, http_port and
# defines psql_, start_server (DB_POOL_SIZE from $pool, default 4; $server_wrap runs before the
# binary, e.g. valgrind; standard output goes to $server_out, default $dir/server.out) and stop_server. Starts a
# private PostgreSQL with the schema loaded into the database "bench" and removes it at exit
# (KEEP=1 leaves it running for inspection). With BENCH_DATA=DIR the cluster lives in DIR and is kept
# (stopped at exit): a second run finds the database and its data as the first one left them.
root=$(pwd)
server_bin="$root/${BUILD_DIR:-build}/server"
[ -x "$server_bin" ] || { echo "build the server first ($server_bin)" >&2; exit 1; }

if [ -n "${BENCH_DATA:-}" ]; then
  dir=$BENCH_DATA
  mkdir -p "$dir"
  scripts/pg.sh stop "$dir"  # a cluster left running (KEEP=1) restarts on this run's port
else
  dir=$(mktemp -d /tmp/liveapi-bench.XXXXXX)
fi
port=${BENCH_PG_PORT:-}
while [ -z "$port" ] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((20000 + RANDOM % 12000)); done
http_port=$((port + 1))
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then
    echo "database left running: psql -h 127.0.0.1 -p $port -U postgres bench (stop: scripts/pg.sh stop $dir)"
    return
  fi
  "$root/scripts/pg.sh" stop "$dir"
  [ -n "${BENCH_DATA:-}" ] || rm -rf "$dir"
}
trap cleanup EXIT
chmod 755 "$dir"

psql_() { psql -h 127.0.0.1 -p "$port" -U postgres -v ON_ERROR_STOP=1 -q "$@"; }

scripts/pg.sh start "$dir" "$port"
[ -n "$(psql_ -Atc "select 1 from pg_database where datname = 'bench'")" ] || psql_ -c "create database bench"
psql_ -d bench -o /dev/null -f sql/schema.sql  # idempotent: adds what a kept database lacks

start_server() {
  DB_HOST=127.0.0.1 DB_PORT=$port DB_USER=postgres DB_PASSWORD=x DB_NAME=bench LISTEN_PORT=$http_port \
    DB_POOL_SIZE=${pool:-4} ${server_wrap:-} "$server_bin" >"${server_out:-$dir/server.out}" 2>"$dir/server.err" &
  server_pid=$!
  for _ in $(seq "${start_tries:-50}"); do
    curl -s -o /dev/null "http://127.0.0.1:$http_port/live/api" && return 0
    sleep 0.1
  done
  echo "server did not start" >&2
  cat "$dir/server.err" >&2
  exit 1
}
stop_server() {
  kill "$server_pid" && wait "$server_pid" 2>/dev/null || true
  server_pid=
}

# The scale data set, filled once into the database "bench" (a kept BENCH_DATA database that has it
# is left alone): 500 tenants with two stores each, 20 service areas (two configuration rows each),
# 100,000 customers, 2,000 riders, 100 partners, 10,000 products, 1,000,000 orders over the year up to
# the day of the fill (statuses hashed over the rows), 3 items each and a delivery for every second
# order; the newest 10,000 deliveries are pending today in their riders' queues (moved to the current
# day by refresh_scale_queue). Deterministic apart from that day. About 3-4 minutes on 2 cores.
fill_scale_data() {
  if [ -n "$(psql_ -d bench -Atc "select 1 from orders limit 1")" ]; then
    echo "scale data present: $(psql_ -d bench -Atc "select count(*) from orders") orders"
    return
  fi
  echo "== filling the scale data (once)"
  local start=$SECONDS
  psql_ -d bench <<'SQL'
SET TIME ZONE 'Asia/Kolkata';
INSERT INTO app_location (applocationid, locationname, qrmode, status)
  SELECT a, 'Area ' || a, 1, 'Active' FROM generate_series(1, 20) a;
INSERT INTO app_locationconfig (applocationid, userid, notify, status)
  SELECT (c - 1) % 20 + 1, 900000 + c, 'true', 'Active' FROM generate_series(1, 40) c;
INSERT INTO app_types (apptypeid, mapid, typename, tag, status)
  SELECT t, t % 5, 'Type ' || t, (ARRAY['app','allocation'])[t % 2 + 1], 'Active' FROM generate_series(1, 20) t;
INSERT INTO tenants (tenantid, tenantname, primarycontact, tenanttoken, suburb, city, postcode)
  SELECT t, 'Tenant ' || t, '90' || t, 'tok' || t, 'Suburb ' || t % 50, 'City', '5600' || t % 90
  FROM generate_series(1, 500) t;
INSERT INTO tenantlocations (locationid, tenantid, applocationid, locationname, suburb, city, contactno, status)
  SELECT l, (l - 1) % 500 + 1, l % 20 + 1, 'Store ' || l, 'Suburb', 'City', '44' || l, 'Active'
  FROM generate_series(1, 1000) l;
INSERT INTO ordersequences (tenantid, orderseqno) SELECT t, 10000000 FROM generate_series(1, 500) t;
INSERT INTO customers (customerid, firstname, contactno, configid, applocationid, address, suburb, status,
                       customertoken)
  SELECT c, 'Customer ' || c, '9' || c, 2, c % 20 + 1, c || ' Main Road', 'Suburb ' || c % 50, 1, 'ctok' || c
  FROM generate_series(1, 100000) c;
INSERT INTO customerlocations (customerid, address, primaryaddress, status)
  SELECT c, c || ' Main Road', 1, 0 FROM generate_series(1, 100000) c;
INSERT INTO tenantcustomers (tenantid, locationid, customerid, moduleid, status)
  SELECT c % 500 + 1, 0, c, 0, 0 FROM generate_series(1, 100000) c;
INSERT INTO app_users (userid, firstname, lastname, contactno, configid, applocationid, partnerid, status,
                       userfcmtoken)
  SELECT u, 'Rider', 'R' || u, '55' || u, 6, u % 20 + 1, u % 100 + 1, 'Active', 'fcm' || u
  FROM generate_series(1, 2000) u;
INSERT INTO products (productid, tenantid, productname, categoryid, subcategoryid, applocationid, productstatus)
  SELECT p, (p - 1) % 500 + 1, 'Product ' || p, p % 10 + 1, p % 20 + 1, 1, 'available'
  FROM generate_series(1, 10000) p;
INSERT INTO orders (orderheaderid, tenantid, locationid, applocationid, partnerid, customerid, configid, moduleid,
                    orderid, orderdate, deliverytime, orderstatus, pickupcustomer, pickupcontactno,
                    deliverycustomer, deliverycontactno, deliveryaddress, orderamount, ordervalue, deliveryamt,
                    taxamount, itemcount, kms)
  SELECT i, i % 500 + 1, i % 500 + 1 + (i / 500 % 2) * 500, (i % 500 + 1 + (i / 500 % 2) * 500) % 20 + 1,
         i % 100 + 1, (hashint4(i) & 2147483647) % 100000 + 1, CASE WHEN i % 20 = 0 THEN 2 ELSE 1 END, 1,
         (i % 500 + 1) || '-' || i,
         current_date - ((1000000 - i) * 365 / 1000000) * interval '1 day' + time '09:00' + (i % 600) * interval '1 minute',
         current_date - ((1000000 - i) * 365 / 1000000) * interval '1 day' + time '11:00' + (i % 600) * interval '1 minute',
         (ARRAY['delivered','delivered','delivered','delivered','cancelled','created','pending','processing',
                'ready','completed'])[(hashint4(i) & 2147483647) % 10 + 1],
         'Pickup ' || i % 1000, '80' || i % 1000, 'Customer ' || i % 100000, '70' || i % 100000, 'Lane ' || i,
         250.5, 20, 40, 12.5, 3, '3.5'
  FROM generate_series(1, 1000000) i;
SELECT setval(pg_get_serial_sequence('orders', 'orderheaderid'), 1000000);
INSERT INTO orderdetails (orderheaderid, tenantid, locationid, productid, productname, orderqty, price)
  SELECT o.orderheaderid, o.tenantid, o.locationid, ((o.orderheaderid * 7 + k) % 20) * 500 + o.tenantid,
         'Product', 1, 83.5
  FROM orders o, generate_series(1, 3) k;
INSERT INTO deliveries (orderheaderid, tenantid, locationid, partnerid, userid, applocationid, configid, moduleid,
                        categoryid, subcategoryid, orderid, deliverydate, orderstatus, itemcount, orderamount,
                        customerid, pickupcustomer, deliverycustomer, deliveryamt, kms, actualkms, paymenttype,
                        smsdelivery)
  SELECT o.orderheaderid, o.tenantid, o.locationid, o.partnerid, o.orderheaderid % 2000 + 1, o.applocationid,
         o.configid, 1, 1, 1, o.orderid, o.orderdate + interval '30 minutes',
         CASE WHEN o.orderstatus IN ('delivered', 'cancelled') THEN o.orderstatus ELSE 'picked' END,
         3, 250.5, o.customerid, o.pickupcustomer, o.deliverycustomer, 40, 3.25, 3.5, 43, 0
  FROM orders o WHERE o.orderheaderid % 2 = 0;
UPDATE deliveries SET orderstatus = 'pending' WHERE deliveryid > 490000;
VACUUM ANALYZE;
SQL
  refresh_scale_queue
  echo "filled in $((SECONDS - start)) s: $(psql_ -d bench -Atc "select 'orders ' ||
    pg_size_pretty(pg_total_relation_size('orders')) || ', items ' ||
    pg_size_pretty(pg_total_relation_size('orderdetails')) || ', deliveries ' ||
    pg_size_pretty(pg_total_relation_size('deliveries'))") (tables with indexes)"
}

# The riders' queues hold today's pending deliveries: move the newest 10,000 to the current day.
refresh_scale_queue() {
  psql_ -d bench -c "SET TIME ZONE 'Asia/Kolkata'; UPDATE deliveries
    SET deliverydate = current_date + time '10:00' + (deliveryid % 600) * interval '1 second'
    WHERE deliveryid > 490000 AND deliverydate::date <> current_date" >/dev/null
}
