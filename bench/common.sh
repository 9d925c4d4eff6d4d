# Shared start of the benchmarks that bring their own database and server. Sourced from the
# repository root after `set -euo pipefail`; sets root, server_bin, dir, port, http_port and
# defines psql_, start_server (DB_POOL_SIZE from $pool, default 4) and stop_server. Starts a
# private PostgreSQL with the schema loaded into the database "bench" and removes it at exit
# (KEEP=1 leaves it running for inspection).
root=$(pwd)
server_bin="$root/${BUILD_DIR:-build}/server"
[ -x "$server_bin" ] || { echo "build the server first ($server_bin)" >&2; exit 1; }

dir=$(mktemp -d /tmp/liveapi-bench.XXXXXX)
port=${BENCH_PG_PORT:-}
while [ -z "$port" ] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((20000 + RANDOM % 30000)); done
http_port=$((port + 1))
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  if [ -n "${KEEP:-}" ]; then
    echo "database left running: psql -h 127.0.0.1 -p $port -U postgres bench (stop: scripts/pg.sh stop $dir)"
    return
  fi
  "$root/scripts/pg.sh" stop "$dir"
  rm -rf "$dir"
}
trap cleanup EXIT
chmod 755 "$dir"

psql_() { psql -h 127.0.0.1 -p "$port" -U postgres -v ON_ERROR_STOP=1 -q "$@"; }

scripts/pg.sh start "$dir" "$port"
psql_ -c "create database bench"
psql_ -d bench -o /dev/null -f sql/schema.sql

start_server() {
  DB_HOST=127.0.0.1 DB_PORT=$port DB_USER=postgres DB_PASSWORD=x DB_NAME=bench LISTEN_PORT=$http_port \
    DB_POOL_SIZE=${pool:-4} "$server_bin" >"$dir/server.out" 2>"$dir/server.err" &
  server_pid=$!
  for _ in $(seq 50); do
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
