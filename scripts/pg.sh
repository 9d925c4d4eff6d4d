#!/usr/bin/env bash
# A private PostgreSQL 15 cluster for development and tests. PostgreSQL refuses to run as root,
# so the cluster belongs to the `postgres` user.
#   scripts/pg.sh start DIR PORT   create the cluster in DIR if needed and start it on PORT
#   scripts/pg.sh stop DIR
set -euo pipefail
bin=/usr/lib/postgresql/15/bin
cmd=$1
dir=$(realpath -m "$2")

as_postgres() {
  if [ "$(id -un)" = postgres ]; then bash -c "$1"; elif [ "$(id -u)" = 0 ]; then su postgres -s /bin/bash -c "$1"; else bash -c "$1"; fi
}

case "$cmd" in
  start)
    port=$3
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres:postgres "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_postgres "$bin/initdb -D '$dir/data' -A trust -U postgres -E UTF8 >'$dir/initdb.log' 2>&1"
    fi
    if ! as_postgres "$bin/pg_ctl -D '$dir/data' status" >/dev/null 2>&1; then
      as_postgres "$bin/pg_ctl -D '$dir/data' -w -l '$dir/server.log' \
        -o \"-p $port -k '$dir' -c listen_addresses=127.0.0.1 -c max_connections=200 -c fsync=off\" start" >/dev/null
    fi
    ;;
  stop)
    as_postgres "$bin/pg_ctl -D '$dir/data' -m fast -w stop" >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 start DIR PORT | stop DIR" >&2
    exit 2
    ;;
esac
