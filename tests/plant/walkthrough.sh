#!/usr/bin/env bash
# Runs the walk-through of docs/plant.md as an engineer types it: its `bash` blocks, in order, as
# one shell session with `set -e`, from a folder where build/ is the build folder and docs/ the
# documentation:
#   walkthrough.sh DOCS_DIR BUILD_DIR WORK
# The walk-through uses fixed ports on 127.0.0.1: where the system allows it, the session gets a
# network of its own (unshare), so that other tests and services cannot be in the way. Whatever
# the session started is stopped when it ends. Skips (77) when a Debian program it needs is
# missing.
set -euo pipefail
docs="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
work="$3"
for program in prometheus prometheus-alertmanager promtool amtool curl node; do
  if ! command -v "$program" >/dev/null 2>&1; then
    echo "SKIPPED: $program is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$work"
mkdir -p "$work"
ln -s "$build" "$work/build"
ln -s "$docs" "$work/docs"
awk '/^```/ { if (inside) { inside = 0; next } if ($0 == "```bash") { inside = 1; next } } inside' \
  "$docs/plant.md" >"$work/session.sh"
if [ ! -s "$work/session.sh" ]; then
  echo "FAILED: docs/plant.md shows no walk-through (blocks marked \`bash\`)"
  exit 1
fi

# The session in a process group of its own, ended with everything in it whatever happens.
run_session() {
  cd "$work"
  setsid bash -c 'exec timeout 300 bash -ev session.sh' &
  local session=$! status=0
  wait "$session" || status=$?
  kill -- -"$session" 2>/dev/null || true
  return "$status"
}
export -f run_session
export work

started=$(date +%s)
status=0
if unshare -rn true 2>/dev/null; then
  unshare -rn bash -c 'ip link set lo up && run_session' || status=$?
else
  echo "note: no network namespace here; the walk-through runs on this machine's loopback"
  run_session || status=$?
fi
if [ "$status" -ne 0 ]; then
  echo "FAILED: the walk-through stopped with status $status"
  for log in "$work"/plant-trial/*.log; do
    [ -f "$log" ] && { echo "--- $(basename "$log")"; tail -20 "$log"; }
  done
  exit 1
fi
echo "the walk-through of docs/plant.md ran as written ($(($(date +%s) - started)) s)"
