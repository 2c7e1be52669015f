#!/usr/bin/env bash
# The console page's browser benchmark (not a test: it prints figures and asserts nothing).
# Installs playwright-core as the browser test does, then measures the page on the stock
# station and on 24 cards of four documents.
#   bench.sh BUILD_DIR [RUN_SECONDS]      e.g. bench/console/browser/bench.sh build 30
# Environment: BENCH_CLICKS (clicks measured at rest, half as many during the run; 60),
# BENCH_SHOT (a screenshot of the page during the run).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-30}"
tests="$here/../../../tests/console/browser"
work="$build/bench/console/browser"
mkdir -p "$work"
cp "$tests/package.json" "$tests/package-lock.json" "$work/"
if [ ! -d "$work/node_modules/playwright-core" ] ||
   ! cmp -s "$tests/package-lock.json" "$work/node_modules/.package-lock.json.copy"; then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$tests/package-lock.json" "$work/node_modules/.package-lock.json.copy"
fi
export NODE_PATH="$work/node_modules"
for cards in 2 24; do
  node "$here/bench.cjs" "$build/bench/console/bench_console_serve" "$cards" "$seconds"
done
