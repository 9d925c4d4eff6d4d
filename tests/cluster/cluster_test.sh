#!/usr/bin/env bash
# The loopback cluster of scripts/cluster.sh end to end, through haproxy: orders created through
# PgBouncer in transaction mode (unnamed statements) and listed from the streaming replicas once
# replayed; listings back on the primary while the replicas lag or are stopped, and on the replicas
# again when they return; one of three servers killed under load loses at most the requests it had
# in flight. (tests/cluster/failover_test.sh covers the database nodes failing.)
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

# shellcheck disable=SC1091
source "$root/tests/support/checks.sh"

sql() { psql -h 127.0.0.1 -p "$1" -U postgres -d live -Atqc "$2"; }
primary() { sql "$WRITE_PORT" "$1"; }
read -ra node_ports <<<"$NODE_PORTS"
read -ra rest_ports <<<"$REST_PORTS"
# The replicas' node numbers (those whose Patroni answers /replica with 200).
replicas=()
for i in 1 2 3; do
  [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:${rest_ports[$((i - 1))]}/replica")" = 200 ] &&
    replicas+=("$i")
done
replica() { sql "${node_ports[$(($1 - 1))]}" "$2"; }

# Until every replica has replayed everything the primary has written so far.
replayed() {
  local lsn
  lsn=$(primary "SELECT pg_current_wal_lsn()")
  for r in "${replicas[@]}"; do
    local done=0
    for _ in $(seq 1 100); do
      [ "$(replica "$r" "SELECT pg_last_wal_replay_lsn() >= '$lsn'::pg_lsn" 2>/dev/null)" = t ] && done=1 && break
      sleep 0.1
    done
    [ $done = 1 ] || {
      echo "replica node$r did not replay up to $lsn" >&2
      return 1
    }
  done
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
# A fresh commit replayed, then replay paused: the replicas are current but frozen from here on
# (they still receive and store the primary's changes, so synchronous commits go on). Patroni
# resumes a paused replay on its own, so it is paused itself (maintenance mode) meanwhile.
patroni() { patronictl -c "$CLUSTER_DIR/node1/patroni.yml" "$@" >/dev/null; }
# The fresh commit comes after the pause, so the time Patroni takes to pause does not count as lag.
freeze_replica() {
  patroni pause --wait
  primary "SET client_min_messages TO warning; CREATE TABLE IF NOT EXISTS cluster_ticks (at timestamptz); INSERT INTO cluster_ticks VALUES (now())"
  replayed || return 1
  for r in "${replicas[@]}"; do replica "$r" "SELECT pg_wal_replay_pause()" >/dev/null; done
}
thaw_replica() {
  for r in "${replicas[@]}"; do replica "$r" "SELECT pg_wal_replay_resume()" >/dev/null; done
  patroni resume --wait
}
# Patroni stops its node's PostgreSQL when stopped itself (SIGTERM).
stop_node() {
  local f=$CLUSTER_DIR/node$1/patroni.pid pid
  pid=$(cat "$f")
  kill "$pid"
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
streaming() {
  for r in "${replicas[@]}"; do
    [ "$(replica "$r" "SELECT status FROM pg_stat_wal_receiver" 2>/dev/null)" = streaming ] || return 1
  done
}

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

# --- replicas stopped, then back ---
for r in "${replicas[@]}"; do stop_node "$r"; done
c=$(create_order)
check "with the replicas stopped, listings are answered by the primary" all_list "$c"
for r in "${replicas[@]}"; do "$CLUSTER_DIR/node$r/start.sh"; done
check "the replicas stream again" within 60 streaming
freeze_replica
d=$(create_order)
check "when the replicas are back, listings return to them" within 10 none_list "$d"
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
