#!/usr/bin/env bash
# The Debian package end to end, built around the given server binary (scripts/package.sh --binary):
# its layout and permissions, lintian, an install on this machine, the unit through
# `systemd-analyze verify` and `security`, the packaged server started with the packaged settings
# file against a test database (through systemd where systemd runs, else directly, as an
# unprivileged user, the way the unit would), its probes and metrics page (the dashboard's and the
# alert rules' metric names all on it), a graceful stop, and the removal.
#   tests/ops/package_test.sh SERVER_BINARY
# Uses the test database cluster of scripts/test.sh (TEST_PG_PORT) or starts one of its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
server_bin=$(realpath "${1:?usage: $0 SERVER_BINARY}")

base=$(mktemp -d /tmp/liveapi-package-test.XXXXXX)
chmod 755 "$base"
# shellcheck disable=SC1091
source "$root/tests/support/checks.sh"
own_cluster=
server_pid=
installed=
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@"; }
cleanup() {
  [ -n "$server_pid" ] && kill -KILL "$server_pid" 2>/dev/null
  [ -n "$installed" ] && apt_get purge liveapi >/dev/null 2>&1
  [ -n "$own_cluster" ] && "$root/scripts/pg.sh" stop "$own_cluster"
  rm -rf "$base"
}
trap cleanup EXIT

has() { grep -qE -- "$2" <<<"$1" || { echo "missing /$2/ in:" >&2 && echo "$1" >&2 && return 1; }; }
lacks() { ! grep -qE -- "$2" <<<"$1" || { echo "unexpected /$2/ in:" >&2 && echo "$1" >&2 && return 1; }; }

deb=$(PACKAGE_FAST=1 "$root/scripts/package.sh" --binary "$server_bin" --out "$base") || exit 1
echo "package: $(basename "$deb"), $(($(stat -c %s "$deb") / 1024)) KiB"

contents=$(dpkg-deb -c "$deb")
check "layout: server, unit, settings (root only), schema, backup script, monitoring, docs, man page" bash -c '
  for want in "^-rwxr-xr-x root/root .* \./usr/sbin/liveapi-server$" \
    "^-rw-r--r-- root/root .* \./lib/systemd/system/liveapi\.service$" \
    "^-rw------- root/root .* \./etc/default/liveapi$" \
    "\./usr/share/liveapi/schema\.sql$" "^-rwxr-xr-x root/root .* \./usr/share/liveapi/backup\.sh$" \
    "\./usr/share/liveapi/monitoring/liveapi\.rules\.yml$" \
    "\./usr/share/liveapi/monitoring/liveapi-dashboard\.json$" "\./usr/share/doc/liveapi/copyright$" \
    "\./usr/share/doc/liveapi/changelog\.gz$" "\./usr/share/doc/liveapi/OPERATIONS\.md$" \
    "\./usr/share/man/man8/liveapi-server\.8\.gz$"; do
    grep -qE "$want" <<<"$1" || { echo "missing: $want" >&2; exit 1; }
  done' _ "$contents"
control=$(dpkg-deb -f "$deb")
check "control: shared libraries as dependencies, the settings file a conffile" bash -c '
  grep -qE "^Depends: .*libpq5.*" <<<"$1" && grep -q libsodium <<<"$1" && grep -q libcurl <<<"$1" &&
    dpkg-deb --ctrl-tarfile "$2" | tar -xO ./conffiles | grep -qx /etc/default/liveapi' _ "$control" "$deb"

# lintian: no error or warning; what remains is listed with the reason in the package's overrides.
lint=$(lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" 2>&1)
lint_status=$?
[ -n "$lint" ] && echo "$lint"
check "lintian: no error or warning" test "$lint_status" = 0

# Install on this machine (dependencies are the build's libraries, all present).
if apt_get install "$deb" >"$base/install.log" 2>&1; then
  installed=1
else
  cat "$base/install.log"
fi
check "installs" test -n "$installed"
check "settings file: root only after install" test "$(stat -c '%U %a' /etc/default/liveapi 2>/dev/null)" = "root 600"
man_flag=()
command -v man >/dev/null || man_flag=(--man=no)
verify=$(systemd-analyze verify "${man_flag[@]}" /lib/systemd/system/liveapi.service 2>&1)
check "systemd-analyze verify: clean" test -z "$verify" || echo "$verify"
security=$(systemd-analyze security --offline=yes /lib/systemd/system/liveapi.service 2>&1 | tail -1)
echo "systemd-analyze security: $security"
check "unit hardened: exposure below 2" bash -c '[[ $1 =~ level\ for\ liveapi\.service:\ ([0-9]+)\.([0-9]) ]] &&
  (( BASH_REMATCH[1] < 2 ))' _ "$security"

# A test database.
if [ -n "${TEST_PG_PORT:-}" ]; then
  pg_port=$TEST_PG_PORT
else
  own_cluster=$base/pg
  pg_port=$(free_port)
  "$root/scripts/pg.sh" start "$own_cluster" "$pg_port" || exit 1
fi
db=package_$$
psql -h 127.0.0.1 -p "$pg_port" -U postgres -qc "create database $db" || exit 1
psql -h 127.0.0.1 -p "$pg_port" -U postgres -d "$db" -q -o /dev/null -v ON_ERROR_STOP=1 -f /usr/share/liveapi/schema.sql ||
  exit 1

# The installed settings file with the test database and free ports filled in.
api_port=$(free_port)
admin_port=$(free_port)
sed -e "s/^DB_PORT=.*/DB_PORT=$pg_port/" -e "s/^DB_NAME=.*/DB_NAME=$db/" -e "s/^DB_USER=.*/DB_USER=postgres/" \
  -e "s/^DB_PASSWORD=.*/DB_PASSWORD=test-secret-1/" -e "s/^#LISTEN_PORT=.*/LISTEN_PORT=$api_port/" \
  -e "s/^ADMIN_PORT=.*/ADMIN_PORT=$admin_port/" -e "s/^SHUTDOWN_DRAIN_TIMEOUT=.*/SHUTDOWN_DRAIN_TIMEOUT=3/" \
  -e "s/^#DB_READ_HOST=.*/DB_READ_HOST=127.0.0.1/" \
  /etc/default/liveapi >"$base/settings"
cp "$base/settings" /etc/default/liveapi

answers() {
  local body
  for _ in $(seq 1 150); do
    body=$(curl -sf "http://127.0.0.1:$api_port/live/api/v1/mob/utils/getapptypes") && break
    sleep 0.2
  done
  has "$body" '"code"' && test "$(curl -s "http://127.0.0.1:$admin_port/readyz")" = ready &&
    # A listing, which reads the replica (here the test database itself: never behind).
    has "$(curl -s "http://127.0.0.1:$api_port/live/api/v1/web/orders/tenant/getorders?tenantid=1&status=ongoing&fromdate=2026-01-01&todate=2026-12-31")" '"code"'
}

if [ -d /run/systemd/system ]; then
  systemctl daemon-reload
  systemctl start liveapi.service
  check "systemd: the unit starts and answers" answers
  curl -s "http://127.0.0.1:$admin_port/metrics" >"$base/metrics.txt"
  started=$(date +%s)
  systemctl stop liveapi.service
  check "systemd: stops within the drain time" test $(($(date +%s) - started)) -le 6
  check "systemd: stopped cleanly" test "$(systemctl show -p Result --value liveapi.service)" = success
else
  echo "systemd is not running here (PID 1 is $(ps -p 1 -o comm=)): the unit is not started;" \
    "the packaged server runs with the packaged settings file, as an unprivileged user"
  # As the unit runs it: the settings file as the whole environment, no privileges, its own
  # working directory, the unit's umask.
  vars=()
  while IFS= read -r line; do
    [[ $line =~ ^[A-Z_]+= ]] && vars+=("$line")
  done <"$base/settings"
  mkdir -m 777 "$base/work"
  (cd "$base/work" && umask 077 && exec env -i "${vars[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    setpriv --reuid=65534 --regid=65534 --clear-groups --no-new-privs /usr/sbin/liveapi-server \
    >"$base/out.log" 2>"$base/err.log") &
  server_pid=$!
  check "the packaged server answers (API and readiness)" answers
  curl -s "http://127.0.0.1:$admin_port/metrics" >"$base/metrics.txt"
  started=$(date +%s)
  kill -TERM "$server_pid"
  wait "$server_pid"
  status=$?
  server_pid=
  took=$(($(date +%s) - started))
  check "SIGTERM: exits 0 within 2 s + the drain time ($took s)" test "$status" = 0 -a "$took" -le 6
  check "the password is in no output" lacks "$(cat "$base/out.log" "$base/err.log")" test-secret-1
fi

check "the metrics page passes promtool's lint" bash -c 'promtool check metrics <"$1"' _ "$base/metrics.txt"
check "every dashboard panel and alert rule names a metric on the page" \
  python3 "$root/tests/ops/check_monitoring.py" "$root/monitoring/liveapi-dashboard.json" \
  "$root/monitoring/liveapi.rules.yml" --page "$base/metrics.txt"
psql -h 127.0.0.1 -p "$pg_port" -U postgres -qc "drop database $db"

apt_get purge liveapi >"$base/purge.log" 2>&1 && installed=
check "purge removes everything" bash -c '! dpkg -s liveapi >/dev/null 2>&1 && [ ! -e /usr/sbin/liveapi-server ] &&
  [ ! -e /etc/default/liveapi ] && [ ! -e /lib/systemd/system/liveapi.service ] && [ ! -e /usr/share/liveapi ]'

echo "package test: $passed passed, $failed failed"
[ "$failed" = 0 ]
