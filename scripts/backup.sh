#!/usr/bin/env bash
# Backups with point-in-time recovery through pgBackRest (docs/OPERATIONS.md, "Backups").
#   scripts/backup.sh setup             write the pgBackRest settings, turn on WAL archiving (restarts
#                                       PostgreSQL when archiving was off), create the stanza
#   scripts/backup.sh full|diff|incr    take a backup (older ones expire by the retention below)
#   scripts/backup.sh info              the backups and the archived WAL range
#   scripts/backup.sh verify            archiving works (a WAL switch arrives) and every file in the
#                                       repository matches its checksum
#   scripts/backup.sh restore DIR [--time 'YYYY-MM-DD HH:MM:SS+ZZ'] [pgBackRest restore options]
#                                       restore into the fresh data folder DIR, replaying the WAL to
#                                       the time (or to the end of the archive); DIR is then started
#                                       as a cluster of its own
# Settings (environment), with their defaults for Debian's cluster 15/main:
#   PGDATA=/var/lib/postgresql/15/main PGPORT=5432 PGSOCKET=/var/run/postgresql
#   BACKUP_STANZA=live BACKUP_REPO=/var/lib/pgbackrest BACKUP_CONF=/etc/pgbackrest/pgbackrest.conf
#   BACKUP_RETENTION_FULL=2 BACKUP_RETENTION_DIFF=7 BACKUP_LOG_DIR=/var/log/pgbackrest
#   BACKUP_LOCK_DIR=/tmp/pgbackrest BACKUP_PROCESSES=2
# pgBackRest runs as the `postgres` user, which owns the data folder and the repository.
set -euo pipefail

pgdata=${PGDATA:-/var/lib/postgresql/15/main}
port=${PGPORT:-5432}
socket=${PGSOCKET:-/var/run/postgresql}
stanza=${BACKUP_STANZA:-live}
repo=${BACKUP_REPO:-/var/lib/pgbackrest}
conf=${BACKUP_CONF:-/etc/pgbackrest/pgbackrest.conf}
logdir=${BACKUP_LOG_DIR:-/var/log/pgbackrest}
lockdir=${BACKUP_LOCK_DIR:-/tmp/pgbackrest}
bin=/usr/lib/postgresql/15/bin

as_postgres() {
  if [ "$(id -un)" = postgres ] || [ "$(id -u)" != 0 ]; then "$@"; else runuser -u postgres -- "$@"; fi
}
pgbackrest() { as_postgres /usr/bin/pgbackrest --config="$conf" --stanza="$stanza" "$@"; }
psql_admin() { as_postgres psql -h "$socket" -p "$port" -U postgres -d postgres -Atqc "$1"; }

restart_postgres() {
  # Debian's clusters (settings under /etc/postgresql) through their wrapper; any other with pg_ctl,
  # which starts it again with the options it was started with.
  if [[ $pgdata =~ ^/var/lib/postgresql/([0-9]+)/([^/]+)$ ]] && command -v pg_ctlcluster >/dev/null; then
    pg_ctlcluster "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" restart
  else
    as_postgres "$bin/pg_ctl" -D "$pgdata" -m fast -w restart >/dev/null
  fi
}

setup() {
  install -d -m 750 -o postgres -g postgres "$repo" "$logdir" "$lockdir"
  install -d -m 755 "$(dirname "$conf")"
  cat >"$conf" <<EOF
# Written by scripts/backup.sh setup.
[global]
repo1-path=$repo
# Full backups kept; the WAL from the oldest kept full on stays, so any time since then can be restored.
repo1-retention-full=${BACKUP_RETENTION_FULL:-2}
# Differential backups kept (each on its full); incrementals go with the backup they build on.
repo1-retention-diff=${BACKUP_RETENTION_DIFF:-7}
repo1-bundle=y
compress-type=zst
process-max=${BACKUP_PROCESSES:-2}
# Backups start at once (an immediate checkpoint) instead of waiting for the next one.
start-fast=y
log-path=$logdir
lock-path=$lockdir
log-level-console=warn
log-level-file=info

[$stanza]
pg1-path=$pgdata
pg1-port=$port
pg1-socket-path=$socket
pg1-user=postgres
EOF
  chmod 640 "$conf"
  chown root:postgres "$conf" 2>/dev/null || true
  # WAL goes to the repository as each segment fills, and at least once a minute when writes are few
  # (archive_timeout): a restore can reach any time up to about a minute before a loss.
  psql_admin "ALTER SYSTEM SET wal_level = 'replica'" >/dev/null
  psql_admin "ALTER SYSTEM SET archive_mode = 'on'" >/dev/null
  psql_admin "ALTER SYSTEM SET archive_timeout = '60s'" >/dev/null
  psql_admin "ALTER SYSTEM SET archive_command = '/usr/bin/pgbackrest --config=$conf --stanza=$stanza archive-push %p'" >/dev/null
  if [ "$(psql_admin 'SHOW archive_mode')" != on ] || [ "$(psql_admin 'SHOW wal_level')" != replica ]; then
    echo "restarting PostgreSQL to turn on WAL archiving" >&2
    restart_postgres
  fi
  psql_admin "SELECT pg_reload_conf()" >/dev/null
  pgbackrest stanza-create
  pgbackrest check
}

restore() {
  local target=${1:?restore needs the data folder to restore into}
  shift
  local args=()
  if [ "${1:-}" = --time ]; then
    # Replays up to the last commit at or before the time, then the restored cluster takes writes.
    args+=(--type=time "--target=${2:?--time needs a time}" --target-action=promote)
    shift 2
  fi
  if [ -e "$target" ] && [ -n "$(ls -A "$target")" ]; then
    echo "$target is not empty: restore into a fresh folder (or pass --delta to overwrite a stopped cluster)" >&2
    [[ " $* " == *" --delta "* ]] || exit 1
  fi
  install -d -m 700 -o postgres -g postgres "$target"
  pgbackrest restore --pg1-path="$target" "${args[@]}" "$@"
}

cmd=${1:-}
case "$cmd" in
  setup) setup ;;
  full | diff | incr) pgbackrest backup --type="$cmd" ;;
  info) pgbackrest info ;;
  verify)
    pgbackrest check
    pgbackrest verify
    ;;
  restore)
    shift
    restore "$@"
    ;;
  *)
    sed -n '2,20p' "$0" >&2
    exit 2
    ;;
esac
