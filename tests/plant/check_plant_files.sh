#!/usr/bin/env bash
# Checks the files a plant is given, as its Prometheus and Alertmanager would read them:
#   check_plant_files.sh DOCS_PLANT_DIR WORK
# The scrape configuration names a token file beside it, which a plant makes itself: the check
# runs on a copy with a token file of its own.
set -euo pipefail
src="$(cd "$1" && pwd)"
work="$2"
for tool in promtool amtool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is missing (Debian packages prometheus and prometheus-alertmanager;" \
         "scripts/setup.sh installs them)"
    exit 77
  fi
done
rm -rf "$work"
mkdir -p "$work"
cp "$src/prometheus.yml" "$src/alerts.yml" "$src/alerts.test.yml" "$src/alertmanager.yml" "$work/"
echo "a-token-for-the-check" >"$work/metrics.token"
cd "$work"
promtool check config prometheus.yml
promtool test rules alerts.test.yml
amtool check-config alertmanager.yml
# A station's alert reaches the plant's receiver.
amtool config routes test --config.file=alertmanager.yml --verify.receivers=plant-webhook \
  station="Press 1" alertname=MarkuiStationDown
