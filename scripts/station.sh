#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds markui and starts the station.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build build -j "$(nproc)" --target markui-station
exec build/app/markui-station/markui-station "$@"
