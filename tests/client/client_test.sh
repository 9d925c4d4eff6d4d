#!/usr/bin/env bash
# The typed client example (tools/client) against the server on the demo data: its types are
# generated from docs/openapi.json, it is type-checked with tsc --strict, then run; it signs in,
# creates an order, lists orders and reads a report, and fails on any refusal.
#   tests/client/client_test.sh SERVER_BINARY      (TEST_PG_HOST/TEST_PG_PORT: scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$(realpath "${1:?usage: $0 SERVER_BINARY}")
source "$root/tests/support/server.sh"

cd "$root/tools/client"
node_modules/.bin/openapi-typescript "$root/docs/openapi.json" -o api.d.ts >/dev/null
node_modules/.bin/tsc -p .  # into tools/client/out, beside its node_modules

start_server "$server" "$root/sql/demo.sql"
node out/example.js "http://127.0.0.1:$port" || server_failed
