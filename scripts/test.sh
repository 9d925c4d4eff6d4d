#!/usr/bin/env bash
# Builds, starts a throw-away PostgreSQL with the schema as a template database, and runs every
# test. Each integration test binary copies the template into its own database.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh

# The OpenAPI linter the openapi_lint test runs: the version pinned in tools/openapi, installed
# from its lock file when it is missing or another version.
if ! command -v npm >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
want=$(node -p "require('./tools/openapi/package.json').devDependencies['@redocly/cli']")
have=$(node -p "require('./tools/openapi/node_modules/@redocly/cli/package.json').version" 2>/dev/null || true)
[ "$want" = "$have" ] || npm ci --prefix tools/openapi --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null

dir=$(mktemp -d /tmp/liveapi-test.XXXXXX)
# A port nothing listens on, so a second run or a development cluster never collides.
port=${TEST_PG_PORT:-}
while [ -z "$port" ] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((20000 + RANDOM % 30000)); done
trap '"$root/scripts/pg.sh" stop "$dir"; rm -rf "$dir"' EXIT
scripts/pg.sh start "$dir" "$port"
psql -h 127.0.0.1 -p "$port" -U postgres -qc "create database liveapi_template"
psql -h 127.0.0.1 -p "$port" -U postgres -d liveapi_template -q -o /dev/null -v ON_ERROR_STOP=1 -f sql/schema.sql

export TEST_PG_HOST=127.0.0.1 TEST_PG_PORT=$port TEST_PG_DIR=$dir
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j2 "$@"
