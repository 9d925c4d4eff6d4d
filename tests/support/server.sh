# Sourced by the shell tests that need the real server on a database of their own (TEST_PG_HOST,
# TEST_PG_PORT: scripts/test.sh). `start_server SERVER_BINARY [SQL_FILE] [NAME=VALUE...]` copies the
# schema's template into a new database, loads SQL_FILE (a path ending in .sql) into it, starts the
# server on it with the settings given, on a free port ($port), and waits until it listens; the
# server's output goes to $server_log. The EXIT trap stops the server and drops the database.
# `server_failed` prints the server's output and fails.
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

start_server() {
  local binary=$1 sql=
  shift
  if [[ "${1:-}" == *.sql ]]; then
    sql=$1
    shift
  fi
  server_pg_host=${TEST_PG_HOST:-127.0.0.1}
  server_pg_port=${TEST_PG_PORT:?TEST_PG_PORT is set by scripts/test.sh}
  server_db=shell_test_$$
  server_work=$(mktemp -d /tmp/liveapi-shell-test.XXXXXX)
  server_log=$server_work/server.log
  server_pid=
  trap stop_server EXIT
  psql -h "$server_pg_host" -p "$server_pg_port" -U postgres -qc "create database $server_db template liveapi_template"
  if [ -n "$sql" ]; then
    psql -h "$server_pg_host" -p "$server_pg_port" -U postgres -d "$server_db" -q -o /dev/null -v ON_ERROR_STOP=1 -f "$sql"
  fi
  port=$(free_port)
  env -i PATH="$PATH" LISTEN_PORT="$port" DB_HOST="$server_pg_host" DB_PORT="$server_pg_port" DB_USER=postgres \
    DB_PASSWORD=unused DB_NAME="$server_db" DB_POOL_SIZE=2 ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@" "$binary" >"$server_log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
}

stop_server() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  psql -h "$server_pg_host" -p "$server_pg_port" -U postgres -qc "drop database if exists $server_db" >/dev/null 2>&1
  rm -rf "$server_work"
}

server_failed() {
  cat "$server_log"
  exit 1
}
