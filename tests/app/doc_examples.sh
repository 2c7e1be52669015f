#!/usr/bin/env bash
# Runs every example of the documentation as a newcomer would type it, in a fresh folder:
#   doc_examples.sh DOCS_DIR BUILD_DIR WORK
# In docs/*.md a fenced block marked `scenario` is a scenario: it is saved and run with
# "markui-station run FILE", and must pass. A block marked `sh` holds commands, one a line,
# each run by a shell of its own in a folder where, as in the source tree, build/ is the build
# folder and examples/ the source's examples: "markui-station" without "run" serves the
# console, so it must print its address and then stop cleanly on Ctrl+C (SIGINT); any other
# command must succeed. Blocks marked otherwise (`text`, `json`, `cpp`) are shown, not run; a
# block not marked at all fails the run. The commands of docs/host.md build a host on the
# installed package, which a sanitizer or fuzzing build cannot give (the package test skips
# those builds too): there they are left out.
set -euo pipefail
docs="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
work="$3"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
ln -s "$build" build
ln -s "$docs/../examples" examples
instrumented=0
if grep -Eq '^(MARKUI_SANITIZE:STRING=.+|MARKUI_FUZZ:BOOL=ON)$' "$build/CMakeCache.txt"; then
  instrumented=1
fi

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Writes each block of `kind` in `doc` to $work/<doc>-<kind>-<n>, and prints the file names.
extract() {
  local doc="$1" kind="$2" base
  base="$(basename "$doc" .md)"
  awk -v kind="$kind" -v prefix="$work/$base-$kind-" '
    /^```/ {
      if (inside) { inside = 0; close(file); next }
      if ($0 == "```" kind) { inside = 1; file = prefix (++n); print file; printf "" > file; next }
    }
    inside { print > file }
  ' "$doc"
}

# Serves the console until it printed its address, then stops it with SIGINT.
serve() {
  local line="$1" log="$2" pid status
  bash -c "exec $line" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    grep -q "console: http://" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "console: http://" "$log"; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" || true
    fail "$line: printed no console address"
    cat "$log"
    return
  fi
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
  cat "$log"
  [ "$status" -eq 0 ] || fail "$line: stopped with status $status on Ctrl+C"
}

for doc in "$docs"/*.md; do
  # Every block says what it is, so that no example escapes the run.
  while IFS= read -r unmarked; do
    fail "$(basename "$doc") line $unmarked: a code block without its kind (scenario, sh, text, ...)"
  done < <(awk '/^```/ { if (inside) inside = 0; else { inside = 1; if ($0 == "```") print NR } }' "$doc")
  for scenario in $(extract "$doc" scenario); do
    echo "== $(basename "$doc"): scenario $(basename "$scenario")"
    if ! "$build/app/markui-station/markui-station" run "$scenario"; then
      fail "the scenario in $(basename "$doc") ($(basename "$scenario")) did not pass"
    fi
  done
  if [ "$instrumented" = 1 ] && [ "$(basename "$doc")" = host.md ]; then
    echo "== host.md: its commands need a plain build (this one is instrumented)"
    continue
  fi
  for commands in $(extract "$doc" sh); do
    while IFS= read -r line || [ -n "$line" ]; do
      case "$line" in "" | "#"*) continue ;; esac
      line="${line/#build\//$build/}"
      echo "== $(basename "$doc"): $line"
      if [[ "$line" =~ markui-station([[:space:]]|$) && ! "$line" =~ markui-station[[:space:]]+(run|-h|--help)([[:space:]]|$) ]]; then
        serve "$line" "$work/serve.log"
      elif ! timeout 120 bash -c "$line"; then
        fail "$line"
      fi
    done <"$commands"
  done
done

if [ ! -s "$(ls "$work"/scenarios-scenario-* 2>/dev/null | head -1)" ]; then
  fail "docs/scenarios.md shows no scenario (a block marked \`scenario\`)"
fi
[ "$failures" -eq 0 ] && echo "every example of the documentation ran"
exit $((failures > 0))
