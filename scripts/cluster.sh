#!/usr/bin/env bash
# A scaled-out deployment on loopback, for trying and testing it (docs/OPERATIONS.md, SCALING):
#   primary PostgreSQL  <- PgBouncer (transaction pooling) <- N servers (unnamed statements)
#   streaming replica (pg_basebackup -R)                   <- the same servers' listing reads
#   haproxy (health-checked round robin)                   -> the N servers
#
#   scripts/cluster.sh start [N]   start everything (N servers, default 3); ports in $CLUSTER_DIR/cluster.env
#   scripts/cluster.sh stop        stop everything and remove $CLUSTER_DIR
#
# Settings: CLUSTER_DIR (default /tmp/liveapi-cluster), SERVER_BINARY (default $BUILD_DIR/server),
# CLUSTER_DEMO=0 to leave out the demo data, CLUSTER_POOL_SIZE (per server, default 4),
# DB_READ_MAX_LAG (seconds, default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=$(realpath -m "${CLUSTER_DIR:-/tmp/liveapi-cluster}")
cmd=${1:-}

as_postgres() {
  if [ "$(id -u)" = 0 ]; then su postgres -s /bin/bash -c "$1"; else bash -c "$1"; fi
}

# Ports below the kernel's ephemeral range (32768 and up), so no client socket holds one.
free_port() {
  local p=""
  while [ -z "$p" ] || (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || grep -qw "$p" "$dir/ports" 2>/dev/null; do
    p=$((20000 + RANDOM % 12000))
  done
  echo "$p" >>"$dir/ports"
  echo "$p"
}

# Waits up to 30 s for port $1; on failure shows the log $2 of what should listen there.
wait_port() {
  for _ in $(seq 1 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  [ -n "${2:-}" ] && tail -20 "$2" >&2
  return 1
}

stop_pidfile() {
  local f=$1
  [ -f "$f" ] || return 0
  local pid
  pid=$(cat "$f")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$f"
}

start() {
  local n=${1:-3}
  local server=${SERVER_BINARY:-$root/${BUILD_DIR:-build}/server}
  [ -x "$server" ] || { echo "no server binary at $server (build first)" >&2; exit 1; }
  mkdir -p "$dir"
  : >"$dir/ports"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"

  local pg_primary pg_replica bouncer balancer
  pg_primary=$(free_port)
  pg_replica=$(free_port)
  bouncer=$(free_port)
  balancer=$(free_port)
  local psql="psql -h 127.0.0.1 -U postgres -v ON_ERROR_STOP=1 -q"

  # Primary, with the database and its session settings (a pooler in transaction mode passes no
  # per-connection options, so time zone and statement timeout are the database's own).
  scripts/pg.sh start "$dir/primary" "$pg_primary"
  $psql -p "$pg_primary" -c "CREATE DATABASE live"
  $psql -p "$pg_primary" -c "ALTER DATABASE live SET timezone TO 'Asia/Kolkata'" \
    -c "ALTER DATABASE live SET statement_timeout TO '${DB_STATEMENT_TIMEOUT:-60}s'"
  local files=(-f sql/schema.sql)
  [ "${CLUSTER_DEMO:-1}" = 1 ] && files+=(-f sql/demo.sql)
  $psql -p "$pg_primary" -d live -o /dev/null "${files[@]}"

  # Streaming replica: a base backup that writes its own standby settings (-R).
  mkdir -p "$dir/replica"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir/replica"
  as_postgres "/usr/lib/postgresql/15/bin/pg_basebackup -h 127.0.0.1 -p $pg_primary -U postgres \
    -D '$dir/replica/data' -R -X stream -c fast"
  scripts/pg.sh start "$dir/replica" "$pg_replica"

  # PgBouncer in transaction mode in front of the primary: fewer server sessions than clients.
  cat >"$dir/pgbouncer.ini" <<EOF
[databases]
live = host=127.0.0.1 port=$pg_primary dbname=live

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $bouncer
unix_socket_dir =
auth_type = trust
auth_file = $dir/userlist.txt
pool_mode = transaction
default_pool_size = 6
max_client_conn = 500
ignore_startup_parameters = options,extra_float_digits
logfile = $dir/pgbouncer.log
pidfile = $dir/pgbouncer.pid
EOF
  echo '"postgres" ""' >"$dir/userlist.txt"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir/pgbouncer.ini" "$dir/userlist.txt"
  as_postgres "pgbouncer -d -q '$dir/pgbouncer.ini'"
  wait_port "$bouncer" "$dir/pgbouncer.log"

  # The servers: statements unnamed through the pooler, listing reads on the replica.
  local ports=() checks=""
  for i in $(seq 1 "$n"); do
    local p
    p=$(free_port)
    ports+=("$p")
    (
      cd "$dir"
      env -i PATH=/usr/bin:/bin TZ=Asia/Kolkata DB_HOST=127.0.0.1 DB_PORT="$bouncer" DB_USER=postgres \
        DB_PASSWORD=cluster DB_NAME=live DB_PREPARED=off DB_READ_HOST=127.0.0.1 DB_READ_PORT="$pg_replica" \
        DB_READ_MAX_LAG="${DB_READ_MAX_LAG:-30}" DB_POOL_SIZE="${CLUSTER_POOL_SIZE:-4}" LISTEN_PORT="$p" \
        "$server" >"server$i.log" 2>&1 &
      echo $! >"server$i.pid"
    )
    checks+="  server s$i 127.0.0.1:$p check"$'\n'
  done
  for i in $(seq 1 "$n"); do wait_port "${ports[$((i - 1))]}" "$dir/server$i.log"; done

  # haproxy: round robin over the servers that pass a cheap read every half second; a request
  # whose connection is refused is sent to another server.
  cat >"$dir/haproxy.cfg" <<EOF
global
  maxconn 2000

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
  option httpchk GET /live/api/v1/mob/utils/getapptypes
  http-check expect status 200
  default-server inter 500ms fall 2 rise 2
$checks
EOF
  haproxy -D -q -f "$dir/haproxy.cfg" -p "$dir/haproxy.pid"
  wait_port "$balancer"

  cat >"$dir/cluster.env" <<EOF
PRIMARY_PORT=$pg_primary
REPLICA_PORT=$pg_replica
BOUNCER_PORT=$bouncer
BALANCER_PORT=$balancer
SERVER_PORTS="${ports[*]}"
EOF
  echo "cluster up in $dir: http://127.0.0.1:$balancer (servers ${ports[*]}), pgbouncer $bouncer," \
    "primary $pg_primary, replica $pg_replica"
}

stop() {
  [ -d "$dir" ] || return 0
  stop_pidfile "$dir/haproxy.pid"
  for f in "$dir"/server*.pid; do stop_pidfile "$f" & done
  wait
  stop_pidfile "$dir/pgbouncer.pid"
  [ -d "$dir/replica" ] && scripts/pg.sh stop "$dir/replica"
  [ -d "$dir/primary" ] && scripts/pg.sh stop "$dir/primary"
  rm -rf "$dir"
}

case "$cmd" in
  start) start "${2:-3}" ;;
  stop) stop ;;
  *)
    echo "usage: $0 start [N] | stop" >&2
    exit 2
    ;;
esac
