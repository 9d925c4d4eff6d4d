# Shared by the self-contained benchmarks (source it from the repository root): a private
# PostgreSQL with the schema loaded into the database "bench", and the server on a free loopback
# port. Everything is stopped and removed when the script exits.

# A TCP port on 127.0.0.1 that nothing listens on.
bench_free_port() {
  local p=
  while [ -z "$p" ] || (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; do p=$((20000 + RANDOM % 30000)); done
  echo "$p"
}

bench_cleanup() {
  [ -n "${server_pid:-}" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  "$root/scripts/pg.sh" stop "$dir"
  rm -rf "$dir"
}

# Starts the database; sets `dir`, `port` and the `psql` command (an array).
bench_start_database() {
  dir=$(mktemp -d /tmp/liveapi-bench.XXXXXX)
  port=$(bench_free_port)
  server_pid=
  trap bench_cleanup EXIT
  scripts/pg.sh start "$dir" "$port"
  psql=(psql -h 127.0.0.1 -p "$port" -U postgres -v ON_ERROR_STOP=1 -q)
  "${psql[@]}" -c "create database bench"
  "${psql[@]}" -d bench -o /dev/null -f sql/schema.sql
}

# Starts "$build/server" on the database (output in $dir/server.out and server.err) and waits
# until it listens; sets `server_port` and `server_pid`.
bench_start_server() {
  server_port=$(bench_free_port)
  DB_HOST=127.0.0.1 DB_PORT=$port DB_USER=postgres DB_PASSWORD=x DB_NAME=bench LISTEN_PORT=$server_port \
    "$build/server" >"$dir/server.out" 2>"$dir/server.err" &
  server_pid=$!
  for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$server_port") 2>/dev/null && break; sleep 0.05; done
}
