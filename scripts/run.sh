#!/usr/bin/env bash
# Builds, starts the development database (schema and demo data on first start) and runs the
# server on port 1122.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/pg.sh start .pgdata 5433
if ! psql -h 127.0.0.1 -p 5433 -U postgres -Atc "select 1 from pg_database where datname='live'" | grep -q 1; then
  psql -h 127.0.0.1 -p 5433 -U postgres -qc "create database live"
  psql -h 127.0.0.1 -p 5433 -U postgres -d live -q -o /dev/null -v ON_ERROR_STOP=1 -f sql/schema.sql -f sql/demo.sql
fi
export DB_HOST=${DB_HOST:-127.0.0.1} DB_USER=${DB_USER:-postgres} DB_PASSWORD=${DB_PASSWORD:-devpassword}
export DB_NAME=${DB_NAME:-live} DB_PORT=${DB_PORT:-5433}
exec build/server
