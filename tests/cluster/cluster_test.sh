#!/usr/bin/env bash
# The loopback cluster of scripts/cluster.sh end to end, through haproxy: orders created through
# PgBouncer in transaction mode (unnamed statements) and listed from the streaming replica once
# replayed; listings back on the primary while the replica lags or is stopped, and on the replica
# again when it returns; one of three servers killed under load loses at most the requests it had
# in flight.
#   tests/cluster/cluster_test.sh SERVER_BINARY
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export SERVER_BINARY=${1:?usage: $0 SERVER_BINARY}
CLUSTER_DIR=$(mktemp -d /tmp/liveapi-cluster-test.XXXXXX)
export CLUSTER_DIR DB_READ_MAX_LAG=6 CLUSTER_DEMO=1
trap '"$root/scripts/cluster.sh" stop' EXIT
"$root/scripts/cluster.sh" start 3 || exit 1
# shellcheck disable=SC1091
source "$CLUSTER_DIR/cluster.env"
api=http://127.0.0.1:$BALANCER_PORT/live/api/v1
work=$CLUSTER_DIR/test
mkdir -p "$work"

passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

sql() { psql -h 127.0.0.1 -p "$1" -U postgres -d live -Atqc "$2"; }
primary() { sql "$PRIMARY_PORT" "$1"; }
replica() { sql "$REPLICA_PORT" "$1"; }

# Until the replica has replayed everything the primary has written so far.
replayed() {
  local lsn
  lsn=$(primary "SELECT pg_current_wal_lsn()")
  for _ in $(seq 1 100); do
    [ "$(replica "SELECT pg_last_wal_replay_lsn() >= '$lsn'::pg_lsn" 2>/dev/null)" = t ] && return 0
    sleep 0.1
  done
  echo "replica did not replay up to $lsn" >&2
  return 1
}

# Creates a pending order of demo tenant 1 (store 1) through haproxy; prints its orderheaderid.
create_order() {
  local body
  body=$(curl -s --max-time 10 -H 'Content-Type: application/json' -X POST "$api/mob/orders/createorder" -d '{
    "tenantid":1,"locationid":1,"applocationid":1,"customerid":1,"orderstatus":"pending",
    "orderdate":"2031-01-05 10:00:00","deliverytime":"2031-01-05 12:00:00","itemcount":1,
    "items":[{"productid":1,"productname":"Cluster item","orderqty":2,"price":10}]}')
  grep -o '"orderheaderid":[0-9]*' <<<"$body" | head -1 | cut -d: -f2
}

# The tenant's pending orders of January 2031 (the listing that may read the replica).
listing() {
  curl -s --max-time 10 -w '\n%{http_code}' \
    "$api/web/orders/tenant/getorders?tenantid=1&status=pending&fromdate=2031-01-01&todate=2031-01-31&pagesize=100"
}
listed() { listing | grep -q "\"orderheaderid\":$1,"; }
# Every one of `n` listings in a row (round robin: each server at least once) shows / lacks it.
all_list() { for _ in 1 2 3 4 5 6; do listed "$1" || return 1; done; }
none_list() { for _ in 1 2 3 4 5 6; do ! listed "$1" || return 1; done; }
# Polls up to `seconds` for a condition.
within() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 4))); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
# A fresh commit replayed, then replay paused: the replica is current but frozen from here on.
freeze_replica() {
  primary "CREATE TABLE IF NOT EXISTS cluster_ticks (at timestamptz); INSERT INTO cluster_ticks VALUES (now())"
  replayed && replica "SELECT pg_wal_replay_pause()" >/dev/null
}
thaw_replica() { replica "SELECT pg_wal_replay_resume()" >/dev/null; }

# --- orders through PgBouncer, listings from the replica ---
a=$(create_order)
check "an order is created through haproxy and PgBouncer in transaction mode" test -n "$a"
check "the order is listed by every server once the replica has replayed it" eval 'replayed && all_list "$a"'
check "its details read back from the primary" eval 'curl -s "$api/web/orders/getorderdetails?orderheaderid=$a" | grep -q "Cluster item"'

freeze_replica
b=$(create_order)
check "listings come from the replica: an order it has not replayed is not listed yet" none_list "$b"
check "past DB_READ_MAX_LAG every server lists from the primary" within 20 all_list "$b"
thaw_replica

# --- replica stopped, then back ---
"$root/scripts/pg.sh" stop "$CLUSTER_DIR/replica"
c=$(create_order)
check "with the replica stopped, listings are answered by the primary" all_list "$c"
"$root/scripts/pg.sh" start "$CLUSTER_DIR/replica" "$REPLICA_PORT"
freeze_replica
d=$(create_order)
check "when the replica is back, listings return to it" within 10 none_list "$d"
thaw_replica

# --- one Idempotency-Key sent to every server in turn, through PgBouncer ---
keyed_order() {
  curl -s --max-time 10 -H 'Content-Type: application/json' -H 'Idempotency-Key: cluster-retry-1' \
    -X POST "$api/mob/orders/createorder" -d '{
    "tenantid":1,"locationid":1,"applocationid":1,"customerid":1,"orderstatus":"pending",
    "orderdate":"2031-02-07 10:00:00","deliverytime":"2031-02-07 12:00:00","itemcount":1,
    "items":[{"productid":1,"productname":"Cluster item","orderqty":2,"price":10}]}'
}
for i in 1 2 3 4 5 6; do keyed_order >"$work/keyed$i"; done
check "a key repeated on every server creates one order" \
  test "$(primary "SELECT count(*) FROM orders WHERE orderdate = '2031-02-07 10:00:00'")" = 1
same_answers() {
  grep -q '"orderheaderid"' "$work/keyed1" || return 1
  for i in 2 3 4 5 6; do cmp -s "$work/keyed1" "$work/keyed$i" || return 1; done
}
check "and every server answers it the same" same_answers

# --- one of three servers killed under load ---
load() {
  local out=$1 end=$((SECONDS + 4))
  while [ $SECONDS -lt $end ]; do
    curl -s -o /dev/null --max-time 5 -w '%{http_code}\n' \
      "$api/web/orders/tenant/getorders?tenantid=1&status=pending&fromdate=2031-01-01&todate=2031-01-31" >>"$out"
  done
}
clients=6
for i in $(seq 1 $clients); do load "$work/load$i" & done
sleep 1.5
kill -9 "$(cat "$CLUSTER_DIR/server2.pid")"
wait
total=$(cat "$work"/load* | wc -l)
lost=$(cat "$work"/load* | grep -vc '^200$')
worst=0
for i in $(seq 1 $clients); do
  n=$(grep -vc '^200$' "$work/load$i")
  [ "$n" -gt "$worst" ] && worst=$n
done
echo "load: $total requests from $clients clients, $lost failed (at most $worst for one client)"
check "a killed server loses at most the requests it had in flight (one per client)" \
  test "$worst" -le 1 -a "$lost" -le "$clients" -a "$total" -gt "$clients"
check "the two servers left answer every request" all_list "$a"

echo "cluster: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
