#!/usr/bin/env bash
# Backup and restore times on the scale data (bench/seed_orders.sql, ORDERS orders, default
# 1,000,000) with scripts/backup.sh: a full backup, an incremental after 10,000 more orders, a
# restore to a time between, and a restore to the end of the archive (each until the restored
# cluster takes connections). Throw-away clusters under /tmp; prints one line per step.
#   bench/backup_restore.sh [ORDERS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
orders=${1:-1000000}
base=$(mktemp -d /tmp/liveapi-backup-bench.XXXXXX)
chmod 755 "$base"
chown postgres: "$base"
port=$((20000 + RANDOM % 12000))
port2=$((port + 1))
trap '"$root/scripts/pg.sh" stop "$base/restored"; "$root/scripts/pg.sh" stop "$base/primary"; rm -rf "$base"' EXIT
export PGDATA=$base/primary/data PGPORT=$port PGSOCKET=$base/primary BACKUP_REPO=$base/repo
export BACKUP_CONF=$base/pgbackrest.conf BACKUP_LOG_DIR=$base/log BACKUP_LOCK_DIR=$base/lock
sql() { psql -h 127.0.0.1 -p "$1" -U postgres -d live -v ON_ERROR_STOP=1 -Atqc "$2"; }
timed() {
  local name=$1 start
  shift
  start=$(date +%s%N)
  "$@" >/dev/null
  local ms=$((($(date +%s%N) - start) / 1000000))
  printf '%-44s %6d.%d s\n' "$name" $((ms / 1000)) $((ms % 1000 / 100))
}
wait_ready() { until psql -h 127.0.0.1 -p "$1" -U postgres -d live -Atqc 'select 1' >/dev/null 2>&1; do sleep 0.2; done; }

"$root/scripts/pg.sh" start "$base/primary" "$port"
psql -h 127.0.0.1 -p "$port" -U postgres -qc "create database live"
psql -h 127.0.0.1 -p "$port" -U postgres -d live -q -o /dev/null -v ON_ERROR_STOP=1 -f "$root/sql/schema.sql"
timed "seed $orders orders" psql -h 127.0.0.1 -p "$port" -U postgres -d live -q -o /dev/null \
  -v ON_ERROR_STOP=1 -v orders="$orders" -f "$root/bench/seed_orders.sql"
echo "database size: $(sql "$port" "SELECT pg_size_pretty(pg_database_size('live'))")"
timed "setup (archiving on, stanza)" "$root/scripts/backup.sh" setup
timed "full backup" "$root/scripts/backup.sh" full
more="INSERT INTO orders (tenantid, locationid, applocationid, orderid, orderdate, orderstatus, orderamount)
  SELECT 1, 1, 1, '1-x' || i, now(), 'pending', 100 FROM generate_series(1, 10000) i"
sql "$port" "$more"
timed "incremental backup (10,000 more orders)" "$root/scripts/backup.sh" incr
sleep 1
target=$(sql "$port" "SELECT clock_timestamp()")
sleep 1
sql "$port" "$more"
timed "verify (archive check + repository checksums)" "$root/scripts/backup.sh" verify
"$root/scripts/backup.sh" info | grep -E "backup:|size"

restore() {
  "$root/scripts/backup.sh" restore "$base/restored/data" "$@" --archive-mode=off
  chown postgres: "$base/restored"
  "$root/scripts/pg.sh" start "$base/restored" "$port2"
  wait_ready "$port2"
}
timed "restore to a time + recovery" restore --time "$target"
echo "orders restored: $(sql "$port2" "SELECT count(*) FROM orders") (expected $((orders + 10000)))"
"$root/scripts/pg.sh" stop "$base/restored"
rm -rf "$base/restored"
timed "restore whole cluster + recovery" restore
echo "orders restored: $(sql "$port2" "SELECT count(*) FROM orders") (expected $((orders + 20000)))"
