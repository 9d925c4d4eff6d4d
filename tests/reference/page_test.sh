#!/usr/bin/env bash
# The API reference page as the admin listener serves it at /docs, opened in headless Chromium
# (tools/reference/check.js): every operation of docs/openapi.json is on the rendered page.
#   tests/reference/page_test.sh SERVER_BINARY      (TEST_PG_HOST/TEST_PG_PORT: scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server=$(realpath "${1:?usage: $0 SERVER_BINARY}")
source "$root/tests/support/server.sh"

admin_port=$(free_port)
start_server "$server" ADMIN_PORT="$admin_port"
# The admin listener starts before the API's port is taken: both listen now.
node "$root/tools/reference/check.js" "http://127.0.0.1:$admin_port/docs" "$root/docs/openapi.json" || server_failed
