#!/usr/bin/env bash
# Installs playwright-core (pinned in package-lock.json) into WORK and runs the console's browser
# tests against the station binary: the console's sights, clicks during runs, what the page says
# during runs in both languages, the production page.
#   run.sh STATION_BINARY WORK
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
station="$1"
work="$2"
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$work/"
if [ ! -d "$work/node_modules/playwright-core" ] ||
   ! cmp -s "$here/package-lock.json" "$work/node_modules/.package-lock.json.copy"; then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/package-lock.json" "$work/node_modules/.package-lock.json.copy"
fi
export NODE_PATH="$work/node_modules"
status=0
node "$here/console_test.cjs" "$station" "$work/out" || status=1
node "$here/during_run_test.cjs" "$station" "$work/out" || status=1
node "$here/truth_test.cjs" "$station" "$work/out" || status=1
node "$here/production_test.cjs" "$station" "$work/out" || status=1
exit "$status"
