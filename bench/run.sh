#!/usr/bin/env bash
# One benchmark of the hot paths over the scale data: starts a private PostgreSQL kept in
# BENCH_DATA (default /var/tmp/liveapi-bench-scale; the data is generated there once, by
# fill_scale_data in bench/common.sh, and reused by later runs), starts the server on loopback and
# puts SECONDS_PER_RUN seconds of wrk load with CLIENTS keep-alive connections on each request,
# then prints one table: req/s, p50, p99, errors (socket errors and non-2xx answers; every answer
# of not-found is a 404), the server's own CPU time per request (user + system, from /proc), its
# peak RSS so far, the limit (the best transactions per second of pgbench running the request's
# own statements, prepared, with the same values, at PGBENCH_CLIENTS client counts) and the
# server's share of that limit, and the machine's load average. Everything runs on 127.0.0.1; the
# database is stopped at the end.
#
#   BUILD_DIR=build bench/run.sh [NAME...]       (SECONDS_PER_RUN=5 CLIENTS=64 THREADS=2 POOL=8)
#   SERVER=/path/to/other/server bench/run.sh    the same load on another build (before/after)
#   PGBENCH_CLIENTS="8 16 32 64" PGBENCH_SECONDS=2 PGBENCH_THREADS=4   the limit's runs; PGBENCH_CLIENTS=
#                                                (empty) leaves the limit out
#
# A request's statements are read from PostgreSQL's log (log_statement = all for one request,
# before the load) by bench/log_to_pgbench.pl; the number a request changes with every request
# (@N below) is drawn afresh on every pgbench transaction too. pgbench sends them all
# another in one pipeline (the fewest round trips), where the server pipelines some of them.
#
# NAME picks requests by name (default: all). wrk is installed from Debian when missing.
# SLOW_STDOUT=RATE (e.g. 10k) sends the server's standard output through `pv -L RATE`, a reader
# of that many bytes per second, instead of a file.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_PER_RUN:-5}
clients=${CLIENTS:-64}
threads=${THREADS:-2}
pool=${POOL:-8}
pg_clients=${PGBENCH_CLIENTS-8 16 32 64}
pg_seconds=${PGBENCH_SECONDS:-2}
pg_threads=${PGBENCH_THREADS:-4}
export BENCH_DATA=${BENCH_DATA:-/var/tmp/liveapi-bench-scale}
command -v wrk >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq wrk >/dev/null; }

. bench/common.sh
[ -z "${SERVER:-}" ] || server_bin=$SERVER
fill_scale_data
refresh_scale_queue
# The orders the load creates (the server's and pgbench's) go again at the end, with their items and
# stock movements, and a vacuum leaves the tables' pages all-visible, so every run starts from the
# same data.
read -r last_order last_item last_stock < <(psql_ -d bench -AtF' ' -c "select
  (select coalesce(max(orderheaderid), 0) from orders), (select coalesce(max(orderdetailid), 0) from orderdetails),
  (select coalesce(max(productstockid), 0) from productstocks)")
forget_created() {
  psql_ -d bench -c "delete from orders where orderheaderid > $last_order" \
    -c "delete from orderdetails where orderdetailid > $last_item" \
    -c "delete from productstocks where productstockid > $last_stock" \
    -c "vacuum (analyze) orders, orderdetails, productstocks"
}
if [ -n "${SLOW_STDOUT:-}" ]; then
  command -v pv >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq pv >/dev/null; }
  rm -f "$dir/stdout.fifo"
  mkfifo "$dir/stdout.fifo"
  pv -q -L "$SLOW_STDOUT" <"$dir/stdout.fifo" >"$dir/server.out" &
  server_out=$dir/stdout.fifo
fi
start_server

today=$(psql_ -d bench -Atc "SET TIME ZONE 'Asia/Kolkata'; select current_date")
month_ago=$(psql_ -d bench -Atc "SET TIME ZONE 'Asia/Kolkata'; select current_date - 30")
rider=$(psql_ -d bench -Atc "select userid from deliveries where deliveryid = 500000")
api="http://127.0.0.1:$http_port/live/api/v1"

# name|method|path|body ("@N" in a body: a number that changes with every request, 1..500)
item='{"productid":@P,"productname":"Item","orderqty":2,"price":12.5}'
create='{"tenantid":@N,"locationid":@N,"applocationid":1,"customerid":7,"orderstatus":"pending",'
create+="\"orderdate\":\"$today 10:00:00\",\"deliverytime\":\"$today 12:00:00\",\"itemcount\":3,\"items\":["
create+="${item/@P/1},${item/@P/2},${item/@P/3}]}"
requests=(
  "tenant-orders|GET|/web/orders/tenant/getorders?tenantid=42&status=delivered&fromdate=$month_ago&todate=$today|"
  "tenant-ongoing|GET|/web/orders/tenant/getorders?tenantid=42&status=ongoing&fromdate=$month_ago&todate=$today|"
  "store-orders|GET|/web/orders/getorders?tenantid=42&locationid=42&fromdate=$month_ago&todate=$today|"
  "partner-orders|GET|/web/orders/partner/getorders?partnerid=37|"
  "customer-orders|GET|/web/orders/customer/getorders?customerid=4242|"
  "order-history|GET|/mob/orders/getcustomerorders?customerid=4242&pagesize=10|"
  "create-order|POST|/mob/orders/createorder|$create"
  "rider-queue|GET|/mob/deliveries/getdeliveryqueues?userid=$rider|"
  "customer-signin|POST|/mob/customers/login|{\"contactno\":\"9@N\"}"
  "service-areas|GET|/mob/utils/getapplocations?applocationid=3|"
  "app-types|GET|/web/utils/getapptypes|"
  "catalogue|GET|/web/products/getallproducts?tenantid=42&pagesize=20|"
  "order-summary|GET|/web/orders/getordersummary?tenantid=42&fromdate=$month_ago&todate=$today|"
  "not-found|GET|/web/nothing/here|"
)
selected() { (($# == 1)) || printf '%s\n' "${@:2}" | grep -qx "$1"; }

# Each request's statements, from PostgreSQL's log while the request runs alone (its varying
# number taken as 437), into $dir/NAME.pgb (the pgbench script) and $dir/NAME.def (its values).
statements=()
if [ -n "$pg_clients" ]; then
  psql_ -c "ALTER SYSTEM SET log_statement = 'all'" -c "SELECT pg_reload_conf()" >/dev/null
  sleep 0.5
  for r in "${requests[@]}"; do
    IFS='|' read -r name method path body <<<"$r"
    selected "$name" "$@" || continue
    from=$(stat -c %s "$dir/server.log")
    b=${body//@N/437}
    curl -s -o /dev/null -X "$method" -H 'Content-Type: application/json' ${b:+--data "$b"} "$api$path"
    sleep 0.3
    tail -c +$((from + 1)) "$dir/server.log" >"$dir/$name.log"
    # An order the request created is read back by its id: pgbench reads a random existing one; its
    # key, taken from the sequence before the insert, is the one pgbench's script has just taken.
    created=$(psql_ -d bench -Atc "select max(orderheaderid) from orders")
    statements+=("$name=$(perl bench/log_to_pgbench.pl "$dir/$name.log" "$dir/$name.pgb" "$dir/$name.def" \
      "437=random(1, 500)" "$created=random(1, 1000000)" \
      "insert:$created=currval(pg_get_serial_sequence('orders','orderheaderid'))")")
  done
  psql_ -c "ALTER SYSTEM RESET log_statement" -c "SELECT pg_reload_conf()" >/dev/null
fi

# The best transactions per second of pgbench over the client counts, as "TPS CLIENTS".
pgbench_best() {
  local name=$1 best=0 at=- c t defs=()
  while IFS= read -r d; do defs+=(-D "$d"); done <"$dir/$name.def"
  for c in $pg_clients; do
    t=$(pgbench -h 127.0.0.1 -p "$port" -U postgres -n -M prepared -f "$dir/$name.pgb" "${defs[@]}" -c "$c" \
      -j $((c < pg_threads ? c : pg_threads)) -T "$pg_seconds" bench 2>"$dir/$name.pgbench.err" |
      awk '/^tps/ {printf "%.0f", $3}')
    if [ -n "$t" ] && ((t > best)); then best=$t at=$c; fi
  done
  echo "$best $at"
}

# wrk reports latencies as "1.23ms", "850.00us", "1.02s".
to_ms() { awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) ; else if (v ~ /s$/) n *= 1000; printf "%.1f", n }'; }

# The server's CPU time so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$server_pid/stat"; }
tick=$(getconf CLK_TCK)

printf '%-16s %9s %9s %9s %8s %11s %10s %16s %7s %6s\n' request "req/s" "p50 ms" "p99 ms" errors "CPU us/req" \
  "peak RSS" "limit (clients)" share load
for r in "${requests[@]}"; do
  IFS='|' read -r name method path body <<<"$r"
  selected "$name" "$@" || continue
  script="$dir/$name.lua"
  body_lua=${body//\"/\\\"}
  cat >"$script" <<LUA
local n = 0
request = function()
  n = n + 1
  local body = nil
  if "$method" == "POST" then body = string.gsub("$body_lua", "@N", tostring(n % 500 + 1)) end
  return wrk.format("$method", nil, {["Content-Type"] = "application/json"}, body)
end
LUA
  before=$(cpu_ticks)
  out=$(wrk -t"$threads" -c"$clients" -d"${seconds}s" --latency -s "$script" "$api$path" 2>&1)
  after=$(cpu_ticks)
  total=$(awk '/requests in/ {print $1}' <<<"$out")
  rps=$(awk '/^Requests\/sec/ {printf "%.0f", $2}' <<<"$out")
  p50=$(to_ms "$(awk '$1 == "50%" {print $2}' <<<"$out")")
  p99=$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$out")")
  errors=$(awk '/Socket errors/ {gsub(",", ""); s += $4 + $6 + $8 + $10} /Non-2xx/ {s += $NF} END {print s + 0}' <<<"$out")
  rss=$(awk '/VmHWM/ {printf "%.0f MB", $2 / 1024}' "/proc/$server_pid/status")
  # Requests wrk gave up on may still be queued for the pool: let them finish before the next run.
  curl -s -m 120 -o /dev/null "$api/web/utils/getapptypes" || true
  cpu=$(awk -v t=$((after - before)) -v n="$total" -v hz="$tick" 'BEGIN { printf "%.0f", n ? t * 1e6 / hz / n : 0 }')
  load=$(cut -d' ' -f1 /proc/loadavg)
  limit=- share=-
  count=$(printf '%s\n' "${statements[@]}" | awk -F= -v n="$name" '$1 == n {print $2}')
  if [ -n "$count" ] && ((count > 0)); then
    read -r tps at < <(pgbench_best "$name")
    if ((tps > 0)); then
      limit="$tps ($at)"
      share=$(awk -v a="$rps" -v b="$tps" 'BEGIN { printf "%.2fx", a / b }')
    else
      limit=failed  # $dir/NAME.pgbench.err says why
    fi
  fi
  printf '%-16s %9s %9s %9s %8s %11s %10s %16s %7s %6s\n' "$name" "$rps" "$p50" "$p99" "$errors" "$cpu" "$rss" \
    "$limit" "$share" "$load"
done
forget_created
