#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (ASan + UBSan) into ${FUZZ_BUILD_DIR}
# (or ${BUILD_DIR}-fuzz) and runs each from its seed corpus:
#   scripts/fuzz.sh                  a few seconds per target (FUZZ_SECONDS, default 5)
#   scripts/fuzz.sh -runs=1000000    any libFuzzer flags instead, for a long run
# New inputs go to a scratch corpus, not to the seeds; any crash, leak or sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-${BUILD_DIR:-build}-fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DFUZZ=ON -DBUILD_TESTING=OFF >/dev/null
targets=()
for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$build" --target "${targets[@]}"
flags=("$@")
((${#flags[@]})) || flags=(-max_total_time="${FUZZ_SECONDS:-5}")
scratch=$(mktemp -d /tmp/liveapi-fuzz.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  start=$(date +%s)
  "$build/$t" "${flags[@]}" -artifact_prefix="$scratch/" "$scratch/$t" "tests/fuzz/corpus/$t" \
    >"$scratch/$t.log" 2>&1 || { cat "$scratch/$t.log"; echo "fuzz: $t failed"; exit 1; }
  echo "fuzz: $t $(grep -o 'Done [0-9]* runs' "$scratch/$t.log") in $(($(date +%s) - start)) s"
done
