#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the local database need (only those
# that are missing), then configures and builds into build/ (${BUILD_DIR}).
#   scripts/setup.sh --packages-only    the packages, no build
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libboost1.81-dev libboost-json1.81-dev
  libboost-context1.81-dev libpq-dev libssl-dev
  libcurl4-openssl-dev libsodium-dev libgtest-dev postgresql-15 postgresql-client-15 clang-format
  clang-14 libclang-rt-14-dev)
# The loopback cluster (scripts/cluster.sh and its tests): pooler, balancer, HTTP client, and
# PostgreSQL's failover manager with its key-value store.
packages+=(pgbouncer haproxy curl patroni etcd-server)
# The operator's kit: package checks, backups with point-in-time restore, alert rule tests.
packages+=(lintian pgbackrest prometheus python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "${1:-}" = --packages-only ] && exit 0
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
