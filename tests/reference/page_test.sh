#!/usr/bin/env bash
# The API reference page as the admin listener serves it at /docs, opened in headless Chromium
# (tools/reference/check.js): every operation of docs/openapi.json is on the rendered page.
#   tests/reference/page_test.sh SERVER_BINARY      (TEST_PG_HOST/TEST_PG_PORT: scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$(realpath "${1:?usage: $0 SERVER_BINARY}")
host=${TEST_PG_HOST:-127.0.0.1}
pgport=${TEST_PG_PORT:?TEST_PG_PORT is set by scripts/test.sh}
source "$root/tests/support/checks.sh"
db=reference_page_$$
work=$(mktemp -d /tmp/liveapi-reference.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  psql -h "$host" -p "$pgport" -U postgres -qc "drop database if exists $db" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

psql -h "$host" -p "$pgport" -U postgres -qc "create database $db template liveapi_template"
port=$(free_port)
admin_port=$(free_port)
env -i PATH="$PATH" LISTEN_PORT="$port" ADMIN_PORT="$admin_port" DB_HOST="$host" DB_PORT="$pgport" \
  DB_USER=postgres DB_PASSWORD=unused DB_NAME="$db" DB_POOL_SIZE=2 ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$server" >"$work/server.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$admin_port") 2>/dev/null && break
  sleep 0.1
done
node "$root/tools/reference/check.js" "http://127.0.0.1:$admin_port/docs" "$root/docs/openapi.json" ||
  { cat "$work/server.log"; exit 1; }
