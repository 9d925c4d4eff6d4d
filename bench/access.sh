#!/usr/bin/env bash
# What access control costs whole requests: the rider queue and the tenant listing on the scale data
# of bench/run.sh, each against a server with AUTH=off and one with AUTH=on (a valid bearer token of
# the rider, of the tenant's owner) on the same database, in one run, the two measured in turn
# ROUNDS times. Prints req/s, the loss with AUTH=on, and the server's CPU per request of each.
#
#   BUILD_DIR=build bench/access.sh          (SECONDS_PER_RUN=5, CLIENTS=8, THREADS=2, ROUNDS=3)
#
# The per-request cost of the check alone, without the database: build/access_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_PER_RUN:-5}
clients=${CLIENTS:-8}
threads=${THREADS:-2}
rounds=${ROUNDS:-3}
pool=${POOL:-8}
export BENCH_DATA=${BENCH_DATA:-/var/tmp/liveapi-bench-access}
command -v wrk >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq wrk >/dev/null; }

. bench/common.sh
fill_scale_data
refresh_scale_queue
today=$(psql_ -d bench -Atc "SET TIME ZONE 'Asia/Kolkata'; select current_date")
month_ago=$(psql_ -d bench -Atc "SET TIME ZONE 'Asia/Kolkata'; select current_date - 30")
rider=$(psql_ -d bench -Atc "select userid from deliveries where deliveryid = 500000")

# Accounts with a password: the tenant's owner through the API (its password hashed as every
# password is), then the same hash given to the rider of the queue.
start_server
off_api="http://127.0.0.1:$http_port/live/api/v1"
psql_ -d bench -qc "DELETE FROM app_users WHERE authname = 'bench-owner'" -c "SELECT setval(
  pg_get_serial_sequence('app_users', 'userid'), (SELECT max(userid) FROM app_users))" >/dev/null
curl -s -o "$dir/create.out" -X POST -H 'Content-Type: application/json' "$off_api/web/users/create" \
  -d '{"authname":"bench-owner","password":"bench-pass","configid":1,"roleid":1,"tenantid":42,"status":"Active"}'
psql_ -d bench -qc "INSERT INTO app_users (userid, firstname, lastname, contactno, configid, applocationid,
  partnerid, status, userfcmtoken) VALUES ($rider, 'Rider', 'R$rider', '55$rider', 6, $((rider % 20 + 1)),
  $((rider % 100 + 1)), 'Active', 'fcm$rider') ON CONFLICT DO NOTHING"
psql_ -d bench -qc "UPDATE app_users SET authname = 'bench-rider', password = (SELECT password FROM app_users
  WHERE authname = 'bench-owner') WHERE userid = $rider"

# The second server, with AUTH=on, on the next free port.
on_port=$((http_port + 1))
while (exec 3<>"/dev/tcp/127.0.0.1/$on_port") 2>/dev/null; do on_port=$((on_port + 1)); done
AUTH=on AUTH_KEYS="bench:$(head -c 32 /dev/urandom | base64)" DB_HOST=127.0.0.1 DB_PORT=$port DB_USER=postgres \
  DB_PASSWORD=x DB_NAME=bench LISTEN_PORT=$on_port DB_POOL_SIZE=$pool SIGNIN_THROTTLE=off "$server_bin" \
  >"$dir/server-on.out" 2>"$dir/server-on.err" &
on_pid=$!
trap 'kill $on_pid 2>/dev/null; cleanup' EXIT
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$on_port/live/api" && break; sleep 0.1; done
on_api="http://127.0.0.1:$on_port/live/api/v1"
token() {
  curl -s -X POST -H 'Content-Type: application/json' "$on_api/auth/token" \
    -d "{\"authname\":\"$1\",\"password\":\"bench-pass\",\"configid\":$2}" | tee -a "$dir/tokens.out" |
    sed -n 's/.*"token":"\([^"]*\)".*/\1/p'
}
rider_token=$(token bench-rider 6)
owner_token=$(token bench-owner 1)
[ -n "$rider_token" ] && [ -n "$owner_token" ] || { echo "no token" >&2; cat "$dir/create.out" "$dir/tokens.out" "$dir/server-on.err" >&2; exit 1; }

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
tick=$(getconf CLK_TCK)
# measure PID URL TOKEN: "req/s CPU-us-per-request non-2xx"
measure() {
  local script="$dir/auth.lua" before after out total
  cat >"$script" <<LUA
request = function()
  local headers = {}
  if "$3" ~= "" then headers["Authorization"] = "Bearer $3" end
  return wrk.format("GET", nil, headers, nil)
end
LUA
  before=$(cpu_ticks "$1")
  out=$(wrk -t"$threads" -c"$clients" -d"${seconds}s" -s "$script" "$2" 2>&1)
  after=$(cpu_ticks "$1")
  total=$(awk '/requests in/ {print $1}' <<<"$out")
  awk -v t=$((after - before)) -v n="$total" -v hz="$tick" -v out="$out" 'BEGIN {
    split(out, lines, "\n"); rps = 0; bad = 0
    for (i in lines) { if (lines[i] ~ /^Requests\/sec/) { split(lines[i], f, " "); rps = f[2] }
                       if (lines[i] ~ /Non-2xx/) { m = split(lines[i], f, " "); bad = f[m] } }
    printf "%.0f %.0f %d\n", rps, n ? t * 1e6 / hz / n : 0, bad }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min) on $(nproc) CPUs"
printf '%-14s %5s %10s %10s %7s %12s %12s %8s\n' request round "off req/s" "on req/s" loss "off CPU us" "on CPU us" "non-2xx"
for name in rider-queue tenant-orders; do
  case $name in
    rider-queue) path="/mob/deliveries/getdeliveryqueues?userid=$rider" tok=$rider_token ;;
    tenant-orders) path="/web/orders/tenant/getorders?tenantid=42&status=delivered&fromdate=$month_ago&todate=$today"
      tok=$owner_token ;;
  esac
  curl -s -o /dev/null "$off_api$path"
  curl -s -o /dev/null -H "Authorization: Bearer $tok" "$on_api$path"
  sum_off=0 sum_on=0
  for round in $(seq "$rounds"); do
    read -r off_rps off_cpu off_bad < <(measure "$server_pid" "$off_api$path" "")
    read -r on_rps on_cpu on_bad < <(measure "$on_pid" "$on_api$path" "$tok")
    sum_off=$((sum_off + off_rps)) sum_on=$((sum_on + on_rps))
    loss=$(awk -v a="$off_rps" -v b="$on_rps" 'BEGIN { printf "%.1f%%", a ? (a - b) * 100 / a : 0 }')
    printf '%-14s %5s %10s %10s %7s %12s %12s %8s\n' "$name" "$round" "$off_rps" "$on_rps" "$loss" "$off_cpu" \
      "$on_cpu" "$((off_bad + on_bad))"
  done
  loss=$(awk -v a="$sum_off" -v b="$sum_on" 'BEGIN { printf "%.1f%%", a ? (a - b) * 100 / a : 0 }')
  printf '%-14s %5s %10s %10s %7s\n' "$name" all $((sum_off / rounds)) $((sum_on / rounds)) "$loss"
done
