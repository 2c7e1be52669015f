#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds markui and starts the station. The
# station runs in the folder the command was typed in, so --home (default ./station) is taken
# from there.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >/dev/null
cmake --build build -j "$(nproc)" --target markui-station
cd "$here"
exec "$root/build/app/markui-station/markui-station" "$@"
