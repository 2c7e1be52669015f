#!/usr/bin/env bash
# Checks the Prometheus files a plant is given, as its Prometheus would read them:
#   check_plant_files.sh DOCS_PLANT_DIR WORK
# The scrape configuration names a token file beside it, which a plant makes itself: the check
# runs on a copy with a token file of its own.
set -euo pipefail
src="$(cd "$1" && pwd)"
work="$2"
if ! command -v promtool >/dev/null 2>&1; then
  echo "SKIPPED: promtool is missing (Debian package prometheus; scripts/setup.sh installs it)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work"
cp "$src/prometheus.yml" "$src/alerts.yml" "$src/alerts.test.yml" "$work/"
echo "a-token-for-the-check" >"$work/metrics.token"
cd "$work"
promtool check config prometheus.yml
promtool test rules alerts.test.yml
