#!/usr/bin/env bash
# One order with many items: the time of its creation and the server's peak and remaining memory.
# Everything runs on 127.0.0.1 and is removed at the end.
#   BUILD_DIR=build bench/order_size.sh [ITEMS...]      (default: 20000 100000; NO_BUILD=1 runs the
#   server found there as it is)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${NO_BUILD:-}" ] || cmake --build "${BUILD_DIR:-build}" --target server >/dev/null
source bench/common.sh
pool=2 start_server
rss() { awk -v k="$1:" '$1 == k { print int($2 / 1024) " MB" }' "/proc/$server_pid/status"; }
echo "after start: rss $(rss VmRSS)"
(($#)) || set -- 20000 100000
for items in "$@"; do
  body="$dir/order-$items.json"
  python3 -c "import sys; n=int(sys.argv[1]); sys.stdout.write('{\"tenantid\":1,\"locationid\":1,\"items\":[' + ','.join(['{}'] * n) + ']}')" \
    "$items" >"$body"
  t=$( { /usr/bin/time -f %e curl -s -o "$dir/answer" -w '%{http_code} ' -H 'Content-Type: application/json' \
    --data-binary "@$body" "http://127.0.0.1:$http_port/live/api/v1/mob/orders/createorder"; } 2>&1 | tr '\n' ' ')
  echo "$items items ($(stat -c %s "$body") bytes): status and seconds $t answer $(stat -c %s "$dir/answer") bytes," \
    "peak rss $(rss VmHWM), rss after $(rss VmRSS)"
done
