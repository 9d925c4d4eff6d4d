#!/usr/bin/env bash
# Failover of the loopback cluster of scripts/cluster.sh (Patroni, etcd, haproxy, PgBouncer) under
# steady order creation from many clients and listings from a few more, through haproxy:
#   1. the primary's PostgreSQL killed with SIGKILL (Patroni fails over at once);
#   2. the primary's Patroni killed with SIGKILL, its PostgreSQL left running: haproxy stops sending
#      it anything and the leader key expires; started again, that Patroni demotes its node;
#   3. a planned switchover (scripts/cluster.sh switchover), which fails no request.
# After each: every order a client saw acknowledged is on the new primary exactly once, order numbers
# are unique and gap-free per tenant and match the counters, the stock movements match the order
# items, and the old primary is back as a streaming replica (pg_rewind if needed) with no manual step.
# Measured and printed, not asserted (the machine may be busy): the longest time without an
# acknowledged order and when it ended (writes back) from the fault, failed requests, and listings
# answered and failed meanwhile.
#   tests/cluster/failover_test.sh SERVER_BINARY
# FAILOVER_WRITERS (default 8) and FAILOVER_READERS (default 2) clients; FAILOVER_REPORT=file appends
# the figures to that file; FAILOVER_LOGS=dir keeps the logs (cluster, nodes, requests) there.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export SERVER_BINARY=${1:?usage: $0 SERVER_BINARY}
CLUSTER_DIR=$(mktemp -d /tmp/liveapi-failover-test.XXXXXX)
export CLUSTER_DIR CLUSTER_DEMO=1 CLUSTER_POOL_SIZE=${CLUSTER_POOL_SIZE:-8}
# FAILOVER_LOGS=dir keeps the cluster's logs there.
keep_logs() {
  [ -n "${FAILOVER_LOGS:-}" ] || return 0
  mkdir -p "$FAILOVER_LOGS"
  (cd "$CLUSTER_DIR" && cp -r --parents ./*.log ./node*/*.log ./node*/log test "$FAILOVER_LOGS" 2>/dev/null)
}
trap 'keep_logs; "$root/scripts/cluster.sh" stop' EXIT
"$root/scripts/cluster.sh" start 3 || exit 1
# shellcheck disable=SC1091
source "$CLUSTER_DIR/cluster.env"
read -ra pg_ports <<<"$NODE_PORTS"
read -ra rest_ports <<<"$REST_PORTS"
api=http://127.0.0.1:$BALANCER_PORT/live/api/v1
work=$CLUSTER_DIR/test
mkdir -p "$work"
writers=${FAILOVER_WRITERS:-8}
readers=${FAILOVER_READERS:-2}
report=${FAILOVER_REPORT:-}

# shellcheck disable=SC1091
source "$root/tests/support/checks.sh"

# Statements on the leader, through haproxy.
leader_sql() { psql -h 127.0.0.1 -p "$WRITE_PORT" -U postgres -d live -Atqc "$1"; }
node_sql() { psql -h 127.0.0.1 -p "${pg_ports[$(($1 - 1))]}" -U postgres -d live -Atqc "$2" 2>/dev/null; }
rest() { curl -s -o /dev/null -w '%{http_code}' --max-time 1 "http://127.0.0.1:${rest_ports[$(($1 - 1))]}$2"; }

# The node (1-3) whose Patroni answers /primary with 200, or nothing.
leader() {
  for i in 1 2 3; do
    [ "$(rest "$i" /primary)" = 200 ] && echo "$i" && return 0
  done
  return 1
}
# The synchronous standby's node number.
sync_standby() {
  leader_sql "SELECT application_name FROM pg_stat_replication WHERE sync_state = 'sync'" | tr -dc 0-9
}
# Only the synchronous standby may take over, so each case starts with one.
has_sync_standby() { [ -n "$(sync_standby)" ]; }
# Polls up to `seconds` for a condition.
within() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}
new_leader_other_than() {
  local l
  l=$(leader) && [ "$l" != "$1" ]
}
# Node $1 runs as a replica streaming from the leader (and the leader sees it).
replica_of_leader() {
  [ "$(rest "$1" /replica)" = 200 ] &&
    [ "$(node_sql "$1" "SELECT status FROM pg_stat_wal_receiver")" = streaming ] &&
    [ "$(leader_sql "SELECT count(*) FROM pg_stat_replication WHERE application_name = 'node$1'")" = 1 ]
}
now() { echo "$EPOCHREALTIME"; }

# --- load: order creation and listings through haproxy, one line per request ---
# writer: "<sent> <answered> <status> <orderheaderid|-> <orderid|->"
writer() {
  local c=$1 out=$2 k=0
  local tenant=$((c % 3 + 1))
  while [ ! -f "$work/stop" ]; do
    k=$((k + 1))
    local items="" n=$((k % 3 + 1))
    for j in $(seq 1 $n); do
      items+="${items:+,}{\"productid\":$(((c + k + j) % 5 + 1)),\"productname\":\"Failover item\",\"orderqty\":$j,\"price\":10}"
    done
    local t0 body t1
    t0=$EPOCHREALTIME
    body=$(curl -s --max-time 40 -w '\n%{http_code}' -H 'Content-Type: application/json' \
      -X POST "$api/mob/orders/createorder" -d "{\"tenantid\":$tenant,\"locationid\":1,\"applocationid\":1,
      \"customerid\":1,\"orderstatus\":\"pending\",\"orderdate\":\"2032-02-0$((c % 9 + 1)) 10:00:00\",
      \"deliverytime\":\"2032-02-0$((c % 9 + 1)) 12:00:00\",\"itemcount\":$n,\"items\":[$items]}")
    t1=$EPOCHREALTIME
    local code=${body##*$'\n'} id orderid
    id=$(grep -o '"orderheaderid":[0-9]*' <<<"$body" | head -1 | cut -d: -f2)
    orderid=$(grep -o '"orderid":"[^"]*"' <<<"$body" | head -1 | cut -d'"' -f4)
    echo "$t0 $t1 $code ${id:--} ${orderid:--}" >>"$out"
    [ -n "$id" ] || echo "$t1 $code ${body:0:300}" >>"$work/failures"
  done
}
# reader: "<sent> <answered> <status>" of the tenant's order listing (read from a replica).
reader() {
  local out=$1
  while [ ! -f "$work/stop" ]; do
    local t0 code t1
    t0=$EPOCHREALTIME
    code=$(curl -s -o /dev/null --max-time 40 -w '%{http_code}' \
      "$api/web/orders/tenant/getorders?tenantid=1&status=pending&fromdate=2032-02-01&todate=2032-02-28&pagesize=20")
    t1=$EPOCHREALTIME
    echo "$t0 $t1 $code" >>"$out"
    sleep 0.05
  done
}
start_load() {
  rm -f "$work/stop" "$work"/w* "$work"/r* "$work/failures"
  for c in $(seq 1 "$writers"); do writer "$c" "$work/w$c" & done
  for c in $(seq 1 "$readers"); do reader "$work/r$c" & done
}
stop_load() {
  stopped=$(now)
  touch "$work/stop"
  wait
}

# The figures of one case from the request logs, given the moment of the fault.
figures() {
  local name=$1 fault=$2
  local acks back gap failed_w total_w worst
  total_w=$(cat "$work"/w* | wc -l)
  acks=$(cat "$work"/w* | awk '$3 == 200 && $4 != "-"' | wc -l)
  failed_w=$((total_w - acks))
  worst=0
  for f in "$work"/w*; do
    local k
    k=$(awk '!($3 == 200 && $4 != "-")' "$f" | wc -l)
    [ "$k" -gt "$worst" ] && worst=$k
  done
  # The outage: the longest time without an acknowledged order that ends after the fault (and
  # before the load stopped); writes are back when it ends.
  local outage
  outage=$(cat "$work"/w* | awk -v s="$stopped" '$3 == 200 && $4 != "-" && $2 <= s { print $2 }' | sort -n |
    awk -v f="$fault" 'NR > 1 && $1 > f && $1 - p > g { g = $1 - p; e = $1 } { p = $1 }
      END { if (e) printf "%.2f %.2f", e - f, g }')
  back=${outage% *}
  gap=${outage#* }
  local reads_total reads_ok reads_during reads_failed_during from to
  reads_total=$(cat "$work"/r* | wc -l)
  reads_ok=$(cat "$work"/r* | awk '$3 == 200' | wc -l)
  # Listings answered and failed during the outage.
  from=$(awk -v f="$fault" -v b="${back:-1e9}" -v g="${gap:-0}" 'BEGIN { printf "%.6f", f + b - g }')
  to=$(awk -v f="$fault" -v b="${back:-1e9}" 'BEGIN { printf "%.6f", f + b }')
  reads_during=$(cat "$work"/r* | awk -v a="$from" -v b="$to" '$3 == 200 && $2 > a && $2 < b' | wc -l)
  reads_failed_during=$(cat "$work"/r* | awk -v a="$from" -v b="$to" '$3 != 200 && $2 > a && $2 < b' | wc -l)
  printf -v line '%s: writes back %s s after the fault, %s s without an acknowledged order; orders %d sent, %d acknowledged, %d failed (at most %d for one client); listings %d of %d answered, during the outage %d answered and %d failed' \
    "$name" "${back:-never}" "${gap:-?}" "$total_w" "$acks" "$failed_w" "$worst" "$reads_ok" "$reads_total" \
    "$reads_during" "$reads_failed_during"
  echo "$line"
  [ -n "$report" ] && echo "$line" >>"$report"
  worst_failures=$worst
  writes_back=${back:-}
  [ -f "$work/failures" ] && echo "failed orders: $(sort "$work/failures" | cut -d' ' -f2- | sed 's/"orderheaderid.*//' | sort | uniq -c | head -5)"
  cat "$work"/w* | awk '$3 == 200 && $4 != "-" { print $4 "," $5 }' >>"$work/acks.csv"
}

# Every acknowledged order on the leader exactly once, with the number its client was given.
acknowledged_present() {
  local missing
  missing=$(psql -h 127.0.0.1 -p "$WRITE_PORT" -U postgres -d live -Atq -v ON_ERROR_STOP=1 <<EOF
CREATE TEMP TABLE acks (orderheaderid bigint, orderid text);
\copy acks FROM '$work/acks.csv' WITH (FORMAT csv)
SELECT count(*) FROM acks a
 WHERE (SELECT count(*) FROM orders o WHERE o.orderheaderid = a.orderheaderid AND o.orderid = a.orderid) <> 1;
EOF
  )
  echo "acknowledged orders so far: $(wc -l <"$work/acks.csv"), lost: ${missing:-?}"
  [ "$missing" = 0 ]
}
# No order number twice in a tenant; each tenant's numbers are 1..counter with none missing.
numbers_unique_and_gap_free() {
  local bad
  bad=$(leader_sql "
    WITH n AS (SELECT tenantid, split_part(orderid, '-', 2)::bigint AS k FROM orders),
         t AS (SELECT tenantid, count(*) AS c, count(DISTINCT k) AS d, max(k) AS m FROM n GROUP BY tenantid)
    SELECT count(*) FROM t LEFT JOIN ordersequences s USING (tenantid)
     WHERE c <> d OR d <> m OR m <> s.orderseqno")
  echo "tenants with duplicate, missing or uncounted order numbers: ${bad:-?}"
  [ "$bad" = 0 ]
}
# Per tenant and product: as many stock-out movements and units as order items and units.
stock_matches_orders() {
  local bad
  bad=$(leader_sql "
    WITH items AS (SELECT d.tenantid, d.productid, count(*) AS c, sum(d.orderqty)::bigint AS q
                     FROM orderdetails d GROUP BY 1, 2),
         moves AS (SELECT tenantid, productid, count(*) AS c, sum(quantity) AS q
                     FROM productstocks WHERE stocktype = 'out' GROUP BY 1, 2)
    SELECT count(*) FROM items FULL JOIN moves USING (tenantid, productid)
     WHERE items.c IS DISTINCT FROM moves.c OR items.q IS DISTINCT FROM moves.q")
  echo "tenant products whose stock movements differ from their order items: ${bad:-?}"
  [ "$bad" = 0 ]
}
verify() {
  check "$1: every acknowledged order is on the new primary exactly once" acknowledged_present
  check "$1: order numbers unique and gap-free per tenant, counters agree" numbers_unique_and_gap_free
  check "$1: stock movements match the order items" stock_matches_orders
}
rejoined() {
  local old=$1 what=$2 rewinds=$3
  check "$what: the old primary node$old is back as a streaming replica of the new one" within 90 replica_of_leader "$old"
  if [ "$(grep -c 'running pg_rewind' "$CLUSTER_DIR/node$old/patroni.log")" -gt "$rewinds" ]; then
    echo "$what: node$old rewound (pg_rewind) and rejoined"
  else
    echo "$what: node$old rejoined without a rewind (its WAL had not gone past the new leader's)"
  fi
}
rewinds() { grep -c 'running pg_rewind' "$CLUSTER_DIR/node$1/patroni.log"; }

echo "leader node$(leader), synchronous standby node$(sync_standby)"
check "the stock movements of the demo data match its orders" stock_matches_orders

# --- 1: the primary's PostgreSQL killed ---
old=$(leader)
rewound=$(rewinds "$old")
start_load
sleep 2
fault=$(now)
kill -9 "$(head -1 "${CLUSTER_DIR}/node$old/data/postmaster.pid")"
check "postgres killed: another node becomes the leader" within 60 new_leader_other_than "$old"
sleep 4
stop_load
figures "postgres killed with SIGKILL" "$fault"
check "postgres killed: orders are acknowledged again" test -n "$writes_back"
verify "postgres killed"
rejoined "$old" "postgres killed" "$rewound"

# --- 2: the primary's Patroni killed, its PostgreSQL left running ---
check "Patroni killed: there is a synchronous standby to take over" within 30 has_sync_standby
old=$(leader)
rewound=$(rewinds "$old")
start_load
sleep 2
fault=$(now)
kill -9 "$(cat "$CLUSTER_DIR/node$old/patroni.pid")"
check "Patroni killed: another node becomes the leader once the leader key expires" within 60 new_leader_other_than "$old"
check "Patroni killed: the fenced node's PostgreSQL still runs, as a primary nobody reaches" \
  test "$(node_sql "$old" "SELECT pg_is_in_recovery()")" = f
sleep 4
stop_load
figures "Patroni killed with SIGKILL (node fenced)" "$fault"
check "Patroni killed: orders are acknowledged again" test -n "$writes_back"
verify "Patroni killed"
# Its service manager starts Patroni again: it finds another leader and demotes its node.
"$CLUSTER_DIR/node$old/start.sh"
rejoined "$old" "Patroni killed" "$rewound"
verify "Patroni killed, after the rejoin"

# --- 3: planned switchover to the synchronous standby ---
old=$(leader)
check "switchover: there is a synchronous standby to hand over to" within 30 has_sync_standby
candidate=$(sync_standby)
rewound=$(rewinds "$old")
start_load
sleep 2
fault=$(now)
check "switchover: the cluster script switches over" "$root/scripts/cluster.sh" switchover
check "switchover: node$candidate is the leader" within 30 eval '[ "$(leader)" = "$candidate" ]'
sleep 4
stop_load
figures "planned switchover" "$fault"
# How long PgBouncer held new transactions (from its log: PAUSE to RESUME).
held=$(grep -E "(PAUSE|RESUME) 'live' command issued" "$CLUSTER_DIR/pgbouncer.log" | tail -2 | cut -d' ' -f1-2 |
  while read -r d t; do date -d "$d $t" +%s.%N; done | awk 'NR == 1 { a = $1 } NR == 2 { printf "%.2f", $1 - a }')
echo "planned switchover: PgBouncer held new transactions for ${held:-?} s"
[ -n "$report" ] && echo "planned switchover: PgBouncer held new transactions for ${held:-?} s" >>"$report"
check "switchover: PgBouncer holds the requests meanwhile, none fails" test "$worst_failures" -eq 0
verify "switchover"
rejoined "$old" "switchover" "$rewound"

echo "failover: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
