# Sourced by the shell tests: `check NAME COMMAND...` runs the command, prints "ok: NAME" or
# "FAILED: NAME" and counts both in $passed and $failed; `free_port` prints a loopback port nothing
# listens on, below the kernel's ephemeral range.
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

free_port() {
  local p=
  while [ -z "$p" ] || (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; do p=$((20000 + RANDOM % 12000)); done
  echo "$p"
}
