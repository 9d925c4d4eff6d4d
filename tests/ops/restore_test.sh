#!/usr/bin/env bash
# Backups and restores end to end with scripts/backup.sh (pgBackRest): orders created through the
# server, a full backup, more orders, an incremental backup, more orders, a noted time, still more
# orders. Then, each on a fresh data folder started as a cluster of its own:
#   - restored to the noted time: exactly the orders committed before it, with their items, stock
#     movements and numbering counter, and the next order takes the next number (no repeat);
#   - the whole cluster restored to the end of the archive: every order, the same checks.
#   tests/ops/restore_test.sh SERVER_BINARY
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server_bin=$(realpath "${1:?usage: $0 SERVER_BINARY}")

base=$(mktemp -d /tmp/liveapi-restore-test.XXXXXX)
chmod 755 "$base"
chown postgres: "$base" 2>/dev/null || true
# shellcheck disable=SC1091
source "$root/tests/support/checks.sh"
pg_port=$(free_port)
server_pid=
clusters=("$base/primary")
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  for c in "${clusters[@]}"; do "$root/scripts/pg.sh" stop "$c"; done
  rm -rf "$base"
}
trap cleanup EXIT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
since() { local ms=$(($(now_ms) - $1)); printf '%d.%d' $((ms / 1000)) $((ms % 1000 / 100)); }
same() { [ "$1" = "$2" ] || { printf 'expected: %s\n     got: %s\n' "$2" "$1" >&2 && return 1; }; }
sql() { psql -h 127.0.0.1 -p "$1" -U postgres -d live -v ON_ERROR_STOP=1 -Atqc "$2"; }

export PGDATA=$base/primary/data PGPORT=$pg_port PGSOCKET=$base/primary BACKUP_REPO=$base/repo
export BACKUP_CONF=$base/pgbackrest.conf BACKUP_LOG_DIR=$base/log BACKUP_LOCK_DIR=$base/lock
"$root/scripts/pg.sh" start "$base/primary" "$pg_port" || exit 1
psql -h 127.0.0.1 -p "$pg_port" -U postgres -qc "create database live" || exit 1
psql -h 127.0.0.1 -p "$pg_port" -U postgres -d live -q -o /dev/null -v ON_ERROR_STOP=1 \
  -f "$root/sql/schema.sql" -f "$root/sql/demo.sql" || exit 1
"$root/scripts/backup.sh" setup >"$base/setup.log" 2>&1 || { cat "$base/setup.log"; exit 1; }

# The server on a cluster's database `live`.
api_port=$(free_port)
start_server() {
  (cd "$base" && exec env DB_HOST=127.0.0.1 DB_PORT="$1" DB_USER=postgres DB_PASSWORD=x DB_NAME=live \
    DB_POOL_SIZE=2 LISTEN_PORT="$api_port" "$server_bin" >>"$base/server.log" 2>&1) &
  server_pid=$!
  for _ in $(seq 1 150); do
    curl -sf -o /dev/null "http://127.0.0.1:$api_port/live/api/v1/mob/utils/getapptypes" && return 0
    sleep 0.2
  done
  echo "server did not start" >&2
  cat "$base/server.log" >&2
  return 1
}
stop_server() {
  kill -TERM "$server_pid" && wait "$server_pid"
  server_pid=
}

# A pending order of demo tenant 1 with two items (each item one stock movement); prints its number.
create_order() {
  curl -s --max-time 20 -H 'Content-Type: application/json' -X POST \
    "http://127.0.0.1:$api_port/live/api/v1/mob/orders/createorder" -d '{
    "tenantid":1,"locationid":1,"applocationid":1,"customerid":1,"orderstatus":"pending",
    "orderdate":"2031-02-01 10:00:00","deliverytime":"2031-02-01 12:00:00","itemcount":2,
    "items":[{"productid":1,"productname":"Restore item","orderqty":2,"price":10},
             {"productid":2,"productname":"Restore item 2","orderqty":1,"price":25}]}' |
    grep -o '"orderid":"[^"]*"' | head -1 | cut -d'"' -f4
}
orders() {
  local n=$1 id
  for _ in $(seq 1 "$n"); do
    id=$(create_order)
    [ -n "$id" ] || { echo "order not created" >&2 && return 1; }
    echo "$id" >>"$base/created"
  done
}

# What must come back: every row of the orders, their items, the stock ledger and the counters.
state() {
  sql "$1" "SELECT 'orders ' || count(*) || ' ' || md5(coalesce(string_agg(t::text, '|' ORDER BY t.orderheaderid), '')) FROM orders t"
  sql "$1" "SELECT 'items ' || count(*) || ' ' || md5(coalesce(string_agg(t::text, '|' ORDER BY t.orderdetailid), '')) FROM orderdetails t"
  sql "$1" "SELECT 'stock ' || count(*) || ' ' || md5(coalesce(string_agg(t::text, '|' ORDER BY t.productstockid), '')) FROM productstocks t"
  sql "$1" "SELECT 'numbering ' || string_agg(tenantid || ':' || orderseqno, ',' ORDER BY sequenceid) FROM ordersequences"
}
# Tenant 1's orders made here, in number order.
made() { sql "$1" "SELECT string_agg(orderid, ' ' ORDER BY orderheaderid) FROM orders WHERE orderdate = '2031-02-01 10:00:00'"; }

stock_before=$(sql "$pg_port" "SELECT coalesce(max(productstockid), 0) FROM productstocks")
start_server "$pg_port" || exit 1
t0=$(now_ms)
orders 3 || exit 1
"$root/scripts/backup.sh" full >>"$base/backup.log" 2>&1 || { cat "$base/backup.log"; exit 1; }
full_took=$(since "$t0")
t1=$(now_ms)
orders 3 || exit 1
"$root/scripts/backup.sh" incr >>"$base/backup.log" 2>&1 || { cat "$base/backup.log"; exit 1; }
incr_took=$(since "$t1")
orders 2 || exit 1
state "$pg_port" >"$base/state-at-target"
made "$pg_port" >"$base/made-at-target"
sleep 1
target=$(sql "$pg_port" "SELECT clock_timestamp()")
sleep 1
orders 3 || exit 1
first_after=$(sed -n 9p "$base/created")
state "$pg_port" >"$base/state-at-end"
made "$pg_port" >"$base/made-at-end"
stop_server
# The last orders' WAL reaches the repository (a WAL switch, then the check that it arrived).
"$root/scripts/backup.sh" verify >>"$base/backup.log" 2>&1 || { cat "$base/backup.log"; exit 1; }
echo "3 orders + full backup: $full_took s; 3 orders + incremental backup: $incr_took s; target $target"
check "the orders up to the target time are the first 8" \
  same "$(wc -w <"$base/made-at-target")" 8
check "the last 3 orders come after the target time" same "$(wc -w <"$base/made-at-end")" 11

# Restores one cluster into a fresh folder and starts it; the rest of the arguments go to restore.
restored_port=
restore_and_start() {
  local name=$1 dir=$base/$1
  shift
  clusters+=("$dir")
  local start
  start=$(now_ms)
  "$root/scripts/backup.sh" restore "$dir/data" "$@" --archive-mode=off >>"$base/restore.log" 2>&1 ||
    { cat "$base/restore.log"; return 1; }
  chown postgres: "$dir" 2>/dev/null || true
  restored_port=$(free_port)
  "$root/scripts/pg.sh" start "$dir" "$restored_port" || { cat "$dir/server.log"; return 1; }
  echo "restore ($name): $(since "$start") s until it takes connections"
}

# The numbering: the counter is the highest number given, and the next order takes the one after it.
numbering_continues() {
  local port=$1 counter next
  counter=$(sql "$port" "SELECT max(orderseqno) FROM ordersequences WHERE tenantid = 1")
  same "$(sql "$port" "SELECT max(split_part(orderid, '-', 2)::bigint) FROM orders WHERE tenantid = 1 AND orderid ~ '^1-[0-9]+$'")" \
    "$counter" || return 1
  start_server "$port" || return 1
  next=$(create_order)
  stop_server
  same "$next" "1-$((counter + 1))" || return 1
  same "$(sql "$port" "SELECT count(*) FROM orders WHERE orderid = '$next'")" 1
}
# Every order made here has its two items, and the ledger one movement out per item.
items_and_stock_match() {
  local port=$1
  same "$(sql "$port" "SELECT count(*) FROM orders o WHERE o.orderdate = '2031-02-01 10:00:00'
           AND (SELECT count(*) FROM orderdetails d WHERE d.orderheaderid = o.orderheaderid) <> 2")" 0 &&
    same "$(sql "$port" "SELECT count(*) FROM productstocks WHERE stocktype = 'out' AND
           productstockid > $stock_before")" "$(($(wc -w <<<"$(made "$port")") * 2))"
}

if restore_and_start pitr --time "$target"; then
  check "point in time: exactly the orders made before the target time" \
    same "$(made "$restored_port")" "$(cat "$base/made-at-target")"
  check "point in time: orders, items, stock movements and counters as they were at the target time" \
    same "$(state "$restored_port")" "$(cat "$base/state-at-target")"
  check "point in time: every order has its items and stock movements" items_and_stock_match "$restored_port"
  check "point in time: the next order continues the numbering (the number the first lost order had)" \
    numbering_continues "$restored_port"
  check "point in time: that number is $first_after" \
    same "$(sql "$restored_port" "SELECT orderid FROM orders ORDER BY orderheaderid DESC LIMIT 1")" "$first_after"
else
  check "point-in-time restore" false
fi

if restore_and_start whole; then
  check "whole cluster: every order" same "$(made "$restored_port")" "$(cat "$base/made-at-end")"
  check "whole cluster: orders, items, stock movements and counters as at the end" \
    same "$(state "$restored_port")" "$(cat "$base/state-at-end")"
  check "whole cluster: every order has its items and stock movements" items_and_stock_match "$restored_port"
  check "whole cluster: the next order continues the numbering" numbering_continues "$restored_port"
else
  check "whole-cluster restore" false
fi

echo "restore test: $passed passed, $failed failed"
[ "$failed" = 0 ]
