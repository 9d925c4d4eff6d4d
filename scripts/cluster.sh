#!/usr/bin/env bash
# A highly available, scaled-out deployment on loopback, for trying and testing it
# (docs/OPERATIONS.md, SCALING and FAILOVER):
#
#   etcd (one member)          <- three Patroni agents keep the leader key and the cluster's settings there
#   node1..3: Patroni + PostgreSQL, one primary (the leader) and two streaming replicas, one of them
#             synchronous; Patroni promotes a replica when the primary dies and rejoins the old one
#             (pg_rewind)
#   haproxy :WRITE -> the node whose Patroni answers GET /primary with 200 (the leader)
#   haproxy :READ  -> the nodes whose Patroni answers GET /replica with 200
#   PgBouncer (transaction pooling) -> haproxy :WRITE   <- N servers (unnamed statements)
#   haproxy :READ                                       <- the same servers' listing reads
#   haproxy :BALANCER (health-checked round robin)      -> the N servers
#
#   scripts/cluster.sh start [N]   start everything (N servers, default 3); ports in $CLUSTER_DIR/cluster.env
#   scripts/cluster.sh stop        stop everything and remove $CLUSTER_DIR
#   scripts/cluster.sh switchover  planned switchover to the synchronous standby, requests held meanwhile
#
# Settings: CLUSTER_DIR (default /tmp/liveapi-cluster), SERVER_BINARY (default $BUILD_DIR/server),
# CLUSTER_DEMO=0 to leave out the demo data, CLUSTER_POOL_SIZE (per server, default 4),
# DB_READ_MAX_LAG (seconds, default 30), CLUSTER_PORT_BASE (first of 12 + 2N consecutive ports; default a
# free block between 14000 and 19999, below the ports other local test runs pick), CLUSTER_TTL (seconds
# the leader key lives without its holder renewing it, default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=$(realpath -m "${CLUSTER_DIR:-/tmp/liveapi-cluster}")
cmd=${1:-}
pgbin=/usr/lib/postgresql/15/bin
claims=/tmp/liveapi-cluster-ports
nodes=3

as_postgres() {
  if [ "$(id -u)" = 0 ]; then su postgres -s /bin/bash -c "$1"; else bash -c "$1"; fi
}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Claims `count` consecutive ports: CLUSTER_PORT_BASE, or a block of 50 (or `count`) between 14000
# and 19999 that no other cluster has claimed and where nothing listens. The ports stay claimed until
# `stop`, so a node restarting after a failover finds its port still free. A claim whose cluster
# directory is gone is stale.
claim_ports() {
  local count=$1 base
  mkdir -p "$claims"
  chmod 1777 "$claims" 2>/dev/null || true
  local candidates
  if [ -n "${CLUSTER_PORT_BASE:-}" ]; then
    candidates=$CLUSTER_PORT_BASE
  else
    local step=$((count > 50 ? count : 50))
    candidates=$(seq 14000 "$step" $((20000 - step)) | shuf)
  fi
  for base in $candidates; do
    local claim=$claims/$base
    if [ -f "$claim" ] && [ "$(cat "$claim")" != "$dir" ] && [ -d "$(cat "$claim")" ]; then
      continue
    fi
    local busy=0
    for p in $(seq "$base" $((base + count - 1))); do
      if listening "$p"; then
        busy=1
        break
      fi
    done
    [ $busy = 0 ] || continue
    echo "$dir" >"$claim.$$" && mv "$claim.$$" "$claim"
    echo "$base" >"$dir/port-base"
    echo "$base"
    return 0
  done
  echo "no free block of $count ports${CLUSTER_PORT_BASE:+ at $CLUSTER_PORT_BASE}" >&2
  return 1
}

# Waits up to `seconds` for port $1; on failure shows the log $2 of what should listen there.
wait_port() {
  local seconds=${3:-30}
  for _ in $(seq 1 $((seconds * 10))); do
    listening "$1" && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  [ -n "${2:-}" ] && tail -20 "$2" >&2
  return 1
}

# Waits up to `seconds` for the Patroni REST API on port $1 to answer `path` with 200.
wait_rest() {
  local port=$1 path=$2 seconds=$3 log=${4:-}
  for _ in $(seq 1 $((seconds * 5))); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 1 "http://127.0.0.1:$port$path")" = 200 ] && return 0
    sleep 0.2
  done
  echo "Patroni on $port did not answer $path with 200 within $seconds s" >&2
  [ -n "$log" ] && tail -30 "$log" >&2
  return 1
}

stop_pidfile() {
  local f=$1
  [ -f "$f" ] || return 0
  local pid
  pid=$(cat "$f")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$f"
}

# One node's Patroni configuration. Everything under bootstrap.dcs is written to etcd by the first
# node and shared from then on (patronictl edit-config changes it).
node_config() {
  local i=$1 pg=$2 rest=$3 etcd=$4 ttl=${CLUSTER_TTL:-10}
  local node=$dir/node$i
  cat <<EOF
scope: live
namespace: /liveapi/
name: node$i
log:
  level: INFO
  format: '%(asctime)s %(levelname)s: %(message)s'
restapi:
  listen: 127.0.0.1:$rest
  connect_address: 127.0.0.1:$rest
etcd3:
  host: 127.0.0.1:$etcd
bootstrap:
  dcs:
    ttl: $ttl
    loop_wait: 1
    retry_timeout: $(((ttl - 1) / 2))
    maximum_lag_on_failover: 1048576
    primary_start_timeout: 0
    synchronous_mode: true
    synchronous_node_count: 1
    postgresql:
      use_pg_rewind: true
      use_slots: true
      parameters:
        max_connections: 200
        wal_level: replica
        hot_standby: 'on'
        wal_log_hints: 'on'
        wal_keep_size: 256MB
        max_wal_senders: 10
        max_replication_slots: 10
        fsync: 'off'
  initdb:
    - encoding: UTF8
  pg_hba:
    - local all all trust
    - host all all 127.0.0.1/32 trust
    - host replication all 127.0.0.1/32 trust
postgresql:
  listen: 127.0.0.1:$pg
  connect_address: 127.0.0.1:$pg
  data_dir: $node/data
  bin_dir: $pgbin
  pgpass: $node/pgpass
  authentication:
    superuser:
      username: postgres
    replication:
      username: postgres
    rewind:
      username: postgres
  parameters:
    unix_socket_directories: '$node'
    logging_collector: 'on'
    log_directory: '$node/log'
    log_filename: postgresql.log
  remove_data_directory_on_rewind_failure: true
  remove_data_directory_on_diverged_timelines: true
  basebackup:
    - checkpoint: fast
EOF
}

start() {
  local n=${1:-3}
  local server=${SERVER_BINARY:-$root/${BUILD_DIR:-build}/server}
  [ -x "$server" ] || { echo "no server binary at $server (build first)" >&2; exit 1; }
  mkdir -p "$dir"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"

  local base
  base=$(claim_ports $((12 + 2 * n)))
  local etcd=$base etcd_peer=$((base + 1)) write=$((base + 8)) read=$((base + 9))
  local bouncer=$((base + 10)) balancer=$((base + 11))
  local pg_ports=() rest_ports=()
  for i in $(seq 1 $nodes); do
    pg_ports+=($((base + 1 + i)))
    rest_ports+=($((base + 4 + i)))
  done

  # etcd: its data on tmpfs when there is one (it syncs every write; the leader key is renewed
  # every second).
  local etcd_data
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    etcd_data=$(mktemp -d /dev/shm/liveapi-etcd.XXXXXX)
  else
    etcd_data=$dir/etcd
    mkdir -p "$etcd_data"
  fi
  echo "$etcd_data" >"$dir/etcd-data"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$etcd_data"
  chmod 700 "$etcd_data"
  as_postgres "setsid etcd --name etcd1 --data-dir '$etcd_data' \
    --listen-client-urls http://127.0.0.1:$etcd --advertise-client-urls http://127.0.0.1:$etcd \
    --listen-peer-urls http://127.0.0.1:$etcd_peer --initial-advertise-peer-urls http://127.0.0.1:$etcd_peer \
    --initial-cluster etcd1=http://127.0.0.1:$etcd_peer --initial-cluster-state new \
    >'$dir/etcd.log' 2>&1 </dev/null & echo \$! >'$dir/etcd.pid'"
  wait_port "$etcd" "$dir/etcd.log"

  # The nodes. The first one bootstraps (initdb) and becomes the leader; the others wait for it
  # and copy it (pg_basebackup). Each node's start.sh starts its Patroni again after a stop.
  for i in $(seq 1 $nodes); do
    local node=$dir/node$i
    mkdir -p "$node"
    node_config "$i" "${pg_ports[$((i - 1))]}" "${rest_ports[$((i - 1))]}" "$etcd" >"$node/patroni.yml"
    cat >"$node/start.sh" <<EOF
#!/usr/bin/env bash
# Starts node$i's Patroni in the background (as the postgres user when run as root).
cmd="setsid patroni '$node/patroni.yml' >>'$node/patroni.log' 2>&1 </dev/null & echo \\\$! >'$node/patroni.pid'"
if [ "\$(id -u)" = 0 ]; then su postgres -s /bin/bash -c "\$cmd"; else bash -c "\$cmd"; fi
EOF
    chmod +x "$node/start.sh"
    [ "$(id -u)" = 0 ] && chown -R postgres:postgres "$node"
  done
  "$dir/node1/start.sh"
  wait_rest "${rest_ports[0]}" /primary 60 "$dir/node1/patroni.log"

  # The database and its session settings (a pooler in transaction mode passes no per-connection
  # options, so time zone and statement timeout are the database's own), before the replicas copy it.
  local psql="psql -h 127.0.0.1 -p ${pg_ports[0]} -U postgres -v ON_ERROR_STOP=1 -q"
  $psql -c "CREATE DATABASE live"
  $psql -c "ALTER DATABASE live SET timezone TO 'Asia/Kolkata'" \
    -c "ALTER DATABASE live SET statement_timeout TO '${DB_STATEMENT_TIMEOUT:-60}s'"
  local files=(-f sql/schema.sql)
  [ "${CLUSTER_DEMO:-1}" = 1 ] && files+=(-f sql/demo.sql)
  $psql -d live -o /dev/null "${files[@]}"

  for i in $(seq 2 $nodes); do "$dir/node$i/start.sh"; done

  # haproxy in front of the database nodes and of the servers. A node's role comes from its
  # Patroni (200 from /primary on the leader only, from /replica on running replicas); when a node
  # is marked down its open sessions are cut, so no client keeps talking to a demoted primary.
  local write_servers="" read_servers=""
  for i in $(seq 1 $nodes); do
    write_servers+="  server node$i 127.0.0.1:${pg_ports[$((i - 1))]} check port ${rest_ports[$((i - 1))]}"$'\n'
    read_servers+="  server node$i 127.0.0.1:${pg_ports[$((i - 1))]} check port ${rest_ports[$((i - 1))]}"$'\n'
  done

  # PgBouncer in transaction mode in front of the leader: fewer server sessions than clients. A
  # failed login (no leader for a moment) is retried after a second, not the default 15; a client
  # waits at most 30 s for a server session.
  cat >"$dir/pgbouncer.ini" <<EOF
[databases]
live = host=127.0.0.1 port=$write dbname=live

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $bouncer
unix_socket_dir =
auth_type = trust
auth_file = $dir/userlist.txt
pool_mode = transaction
default_pool_size = 6
max_client_conn = 500
server_login_retry = 1
server_connect_timeout = 3
query_wait_timeout = 30
ignore_startup_parameters = options,extra_float_digits
admin_users = postgres
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
EOF
  echo '"postgres" ""' >"$dir/userlist.txt"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir/pgbouncer.ini" "$dir/userlist.txt"

  # The servers: statements unnamed through the pooler, listing reads on the replicas.
  # The balancer checks each server's liveness on its admin port, which does not touch the
  # database: while the database fails over, every server stays in (its requests wait or fail on
  # their own), instead of all of them being taken out at once.
  local ports=() admins=() checks=""
  for i in $(seq 1 "$n"); do
    local p=$((base + 11 + i)) a=$((base + 11 + n + i))
    ports+=("$p")
    admins+=("$a")
    checks+="  server s$i 127.0.0.1:$p check port $a"$'\n'
  done

  # Database sessions may idle for long (pooled), so the database side has long client and server
  # timeouts; the servers' side keeps the HTTP ones.
  cat >"$dir/haproxy.cfg" <<EOF
global
  maxconn 4000

defaults
  mode tcp
  timeout connect 1s
  timeout client 1h
  timeout server 1h
  timeout check 1s

listen db_write
  bind 127.0.0.1:$write
  option httpchk OPTIONS /primary
  http-check expect status 200
  default-server inter 500ms fall 2 rise 1 on-marked-down shutdown-sessions
$write_servers
listen db_read
  bind 127.0.0.1:$read
  balance roundrobin
  option httpchk OPTIONS /replica
  http-check expect status 200
  default-server inter 500ms fall 2 rise 1 on-marked-down shutdown-sessions
$read_servers
defaults
  mode http
  timeout connect 1s
  timeout client 30s
  timeout server 30s
  retries 2
  option redispatch
  option http-server-close

frontend api
  bind 127.0.0.1:$balancer
  default_backend servers

backend servers
  balance roundrobin
  option httpchk GET /livez
  http-check expect status 200
  default-server inter 500ms fall 2 rise 2
$checks
EOF
  haproxy -D -q -f "$dir/haproxy.cfg" -p "$dir/haproxy.pid"
  wait_port "$write"
  as_postgres "pgbouncer -d -q '$dir/pgbouncer.ini'"
  wait_port "$bouncer" "$dir/pgbouncer.log"

  # The replicas streaming (one of them synchronous) before any server starts.
  for i in $(seq 2 $nodes); do
    wait_rest "${rest_ports[$((i - 1))]}" /replica 120 "$dir/node$i/patroni.log"
  done
  for _ in $(seq 1 100); do
    [ "$(psql -h 127.0.0.1 -p "$write" -U postgres -Atqc \
      "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'")" = 1 ] && break
    sleep 0.2
  done

  for i in $(seq 1 "$n"); do
    (
      cd "$dir"
      env -i PATH=/usr/bin:/bin TZ=Asia/Kolkata DB_HOST=127.0.0.1 DB_PORT="$bouncer" DB_USER=postgres \
        DB_PASSWORD=cluster DB_NAME=live DB_PREPARED=off DB_READ_HOST=127.0.0.1 DB_READ_PORT="$read" \
        DB_READ_MAX_LAG="${DB_READ_MAX_LAG:-30}" DB_POOL_SIZE="${CLUSTER_POOL_SIZE:-4}" \
        LISTEN_PORT="${ports[$((i - 1))]}" ADMIN_PORT="${admins[$((i - 1))]}" "$server" >"server$i.log" 2>&1 &
      echo $! >"server$i.pid"
    )
  done
  for i in $(seq 1 "$n"); do wait_port "${ports[$((i - 1))]}" "$dir/server$i.log"; done
  # haproxy started before the servers and took them for down; ready once it sends requests on.
  local answered=""
  for _ in $(seq 1 150); do
    answered=$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 \
      "http://127.0.0.1:$balancer/live/api/v1/mob/utils/getapptypes")
    [ "$answered" = 200 ] && break
    sleep 0.2
  done
  [ "$answered" = 200 ] || { echo "the balancer answers $answered" >&2; exit 1; }

  cat >"$dir/cluster.env" <<EOF
ETCD_PORT=$etcd
NODE_PORTS="${pg_ports[*]}"
REST_PORTS="${rest_ports[*]}"
WRITE_PORT=$write
READ_PORT=$read
BOUNCER_PORT=$bouncer
BALANCER_PORT=$balancer
SERVER_PORTS="${ports[*]}"
ADMIN_PORTS="${admins[*]}"
EOF
  echo "cluster up in $dir: http://127.0.0.1:$balancer (servers ${ports[*]}), pgbouncer $bouncer," \
    "leader $write, replicas $read (nodes ${pg_ports[*]}, Patroni ${rest_ports[*]}, etcd $etcd)"
}

stop() {
  [ -d "$dir" ] || return 0
  stop_pidfile "$dir/haproxy.pid"
  for f in "$dir"/server*.pid; do stop_pidfile "$f" & done
  wait
  stop_pidfile "$dir/pgbouncer.pid"
  # The data is thrown away, so no orderly hand-over: Patroni killed first (else it would start
  # its PostgreSQL again or promote a replica), then each PostgreSQL stopped at once.
  for f in "$dir"/node*/patroni.pid; do
    [ -f "$f" ] && kill -9 "$(cat "$f")" 2>/dev/null
    rm -f "$f"
  done
  sleep 0.5
  for d in "$dir"/node*/data; do
    if [ -f "$d/PG_VERSION" ]; then
      as_postgres "$pgbin/pg_ctl -D '$d' -m immediate -w stop" >/dev/null 2>&1 || true
    fi
  done
  stop_pidfile "$dir/etcd.pid"
  [ -f "$dir/etcd-data" ] && rm -rf "$(cat "$dir/etcd-data")"
  [ -f "$dir/port-base" ] && rm -f "$claims/$(cat "$dir/port-base")"
  rm -rf "$dir"
}

# A planned switchover that costs no request: PgBouncer holds new transactions (PAUSE waits for
# the running ones to end and closes its server sessions), Patroni hands the leader key to the
# synchronous standby, and once haproxy reaches the new leader PgBouncer resumes and connects there.
# Requests wait for the few seconds this takes instead of failing.
switchover() {
  # shellcheck disable=SC1091
  source "$dir/cluster.env"
  local rest_ports old="" candidate
  read -ra rest_ports <<<"$REST_PORTS"
  for i in $(seq 1 $nodes); do
    [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 1 "http://127.0.0.1:${rest_ports[$((i - 1))]}/primary")" = 200 ] &&
      old=$i
  done
  [ -n "$old" ] || { echo "no leader to switch over from" >&2; return 1; }
  local q="psql -h 127.0.0.1 -U postgres -Atq"
  candidate=$($q -p "$WRITE_PORT" -d live -c "SELECT application_name FROM pg_stat_replication WHERE sync_state = 'sync'")
  [ -n "$candidate" ] || { echo "no synchronous standby to switch over to" >&2; return 1; }
  local node_ports
  read -ra node_ports <<<"$NODE_PORTS"
  local new_port=${node_ports[$((${candidate#node} - 1))]}
  local admin="$q -p $BOUNCER_PORT -d pgbouncer"
  if ! timeout 20 $admin -c "PAUSE live" >/dev/null; then
    $admin -c "RESUME live" >/dev/null 2>&1 || true
    echo "PgBouncer could not pause within 20 s (a long transaction?); nothing changed" >&2
    return 1
  fi
  local status=0
  # Patroni's REST API answers once the candidate holds the leader key (patronictl switchover does the same).
  curl -s --max-time 60 -X POST "http://127.0.0.1:${rest_ports[$((old - 1))]}/switchover" \
    -d "{\"leader\":\"node$old\",\"candidate\":\"$candidate\"}" >"$dir/switchover.log" 2>&1 || status=$?
  grep -q 'Successfully' "$dir/switchover.log" || status=1
  if [ $status = 0 ]; then
    status=1
    for _ in $(seq 1 150); do
      [ "$($q -p "$WRITE_PORT" -d live -c \
        "SELECT NOT pg_is_in_recovery() AND inet_server_port() = $new_port" 2>/dev/null)" = t ] && status=0 && break
      sleep 0.2
    done
  fi
  $admin -c "RESUME live" >/dev/null
  [ $status = 0 ] || { echo "switchover did not complete: $(cat "$dir/switchover.log")" >&2; return 1; }
  echo "switched over from node$old to $candidate"
}

case "$cmd" in
  start) start "${2:-3}" ;;
  stop) stop ;;
  switchover) switchover ;;
  *)
    echo "usage: $0 start [N] | stop | switchover" >&2
    exit 2
    ;;
esac
