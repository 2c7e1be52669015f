#!/usr/bin/env bash
# Sets up everything a fresh Debian 12 machine needs, builds markui and runs the whole test suite.
#   bash scripts/test.sh                      plain build (g++), every test
#   bash scripts/test.sh --sanitize thread    ThreadSanitizer build (clang)
#   bash scripts/test.sh --sanitize address   AddressSanitizer + UBSan build (clang), with fuzzers
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

sanitize=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh

jobs=$(nproc)
case "$sanitize" in
  "")      build=build;       cmake_args=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
  thread)  build=build-tsan;  cmake_args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DMARKUI_SANITIZE=thread -DMARKUI_BENCH=OFF) ;;
  address) build=build-asan;  cmake_args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DMARKUI_SANITIZE=address -DMARKUI_BENCH=OFF -DMARKUI_FUZZ=ON) ;;
  *) echo "--sanitize takes thread or address" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -G Ninja "${cmake_args[@]}"
cmake --build "$build" -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
# The browser tests need the plain build only.
exclude=()
[ -n "$sanitize" ] && exclude=(-LE browser)
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${exclude[@]}"
