# Sourced by the cluster tests: `check NAME COMMAND...` runs the command, prints "ok: NAME" or
# "FAILED: NAME" and counts both in $passed and $failed.
passed=0
failed=0
check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}
