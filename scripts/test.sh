#!/usr/bin/env bash
# Builds, starts a throw-away PostgreSQL with the schema as a template database, and runs every
# test. Each integration test binary copies the template into its own database.
#
# The tests run on a build with AddressSanitizer + UBSan, unoptimized, with line tables and
# assertions (${BUILD_DIR:-build}-sanitize): the unit tests and every server the integration tests
# start run under the sanitizers, and any report ends the process and fails its test.
# SANITIZE_TESTS=0 runs them on the optimized build (${BUILD_DIR:-build}) instead.
# A full run (no ctest arguments) ends with each fuzz target running for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh --packages-only
build=${BUILD_DIR:-build}
if [ "${SANITIZE_TESTS:-1}" = 1 ]; then
  build=$build-sanitize
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DSANITIZE=ON \
    -DBUILD_BENCHMARKS=OFF >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build"

# The node tools the tests run, each pinned with a lock file in its folder under tools/ and
# installed from it when missing or another version: `pinned DIR PACKAGE`.
if ! command -v npm >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
pinned() {
  local want have
  want=$(node -p "require('./$1/package.json').devDependencies['$2']")
  have=$(node -p "require('./$1/node_modules/$2/package.json').version" 2>/dev/null || true)
  [ "$want" = "$have" ] || npm ci --prefix "$1" --no-audit --no-fund --ignore-scripts --loglevel=error >/dev/null
}
# The OpenAPI linter (openapi_lint) and the renderer of the reference page (reference_drift).
pinned tools/openapi @redocly/cli
# The validator that checks every answer the integration tests receive against docs/openapi.json
# (tools/conformance).
pinned tools/conformance ajv
# The typed client example's tools (the typed_client test).
pinned tools/client openapi-typescript
# The browser driver of the reference page test, and the browser: Debian's Chromium.
pinned tools/reference playwright-core
if ! command -v chromium >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends chromium >/dev/null
fi

dir=$(mktemp -d /tmp/liveapi-test.XXXXXX)
# A port nothing listens on, so a second run or a development cluster never collides; below the
# kernel's ephemeral range (32768 and up), where client sockets and port-0 listeners take theirs.
port=${TEST_PG_PORT:-}
while [ -z "$port" ] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((20000 + RANDOM % 12000)); done
trap '"$root/scripts/pg.sh" stop "$dir"; rm -rf "$dir"' EXIT
scripts/pg.sh start "$dir" "$port"
psql -h 127.0.0.1 -p "$port" -U postgres -qc "create database liveapi_template"
psql -h 127.0.0.1 -p "$port" -U postgres -d liveapi_template -q -o /dev/null -v ON_ERROR_STOP=1 -f sql/schema.sql

export TEST_PG_HOST=127.0.0.1 TEST_PG_PORT=$port TEST_PG_DIR=$dir
# The harness records every answer here; tools/conformance/check.js checks them after the suites.
export ANSWERS_DIR=$dir/answers
mkdir -p "$ANSWERS_DIR"
# Any report ends the process (recovery is compiled out); the servers the tests start get the
# same options from the harness.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
(cd "$build" && ctest --output-on-failure -j2 "$@") || status=1
# Every answer received, against the API description: any violation fails the run.
node tools/conformance/check.js docs/openapi.json "$ANSWERS_DIR" || status=1
# The fuzz step only on a full run (no ctest arguments).
(($#)) || scripts/fuzz.sh || status=1
exit $status
