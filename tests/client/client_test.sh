#!/usr/bin/env bash
# The typed client example (tools/client) against the server on the demo data: its types are
# generated from docs/openapi.json, it is type-checked with tsc --strict, then run; it signs in,
# creates an order, lists orders and reads a report, and fails on any refusal.
#   tests/client/client_test.sh SERVER_BINARY      (TEST_PG_HOST/TEST_PG_PORT: scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$(realpath "${1:?usage: $0 SERVER_BINARY}")
host=${TEST_PG_HOST:-127.0.0.1}
pgport=${TEST_PG_PORT:?TEST_PG_PORT is set by scripts/test.sh}
db=typed_client_$$
work=$(mktemp -d /tmp/liveapi-client.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  psql -h "$host" -p "$pgport" -U postgres -qc "drop database if exists $db" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

cd "$root/tools/client"
node_modules/.bin/openapi-typescript "$root/docs/openapi.json" -o api.d.ts >/dev/null
node_modules/.bin/tsc -p .  # into tools/client/out, beside its node_modules

psql -h "$host" -p "$pgport" -U postgres -qc "create database $db template liveapi_template"
psql -h "$host" -p "$pgport" -U postgres -d "$db" -q -o /dev/null -v ON_ERROR_STOP=1 -f "$root/sql/demo.sql"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
env -i PATH="$PATH" LISTEN_PORT="$port" DB_HOST="$host" DB_PORT="$pgport" DB_USER=postgres DB_PASSWORD=unused \
  DB_NAME="$db" DB_POOL_SIZE=2 ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  "$server" >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
node out/example.js "http://127.0.0.1:$port" || { cat "$work/server.log"; exit 1; }
