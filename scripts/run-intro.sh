#!/usr/bin/env bash
# Builds velox and runs the intro (any options are passed on to it).
# The preparation is quiet, so that the terminal holds the intro's own output: what it prints
# goes to a log shown only when a step fails, and on a terminal a single status line stands
# while it works and is erased before the intro starts.
set -euo pipefail
cd "$(dirname "$0")/.."

status() {
  if [[ -t 2 ]]; then printf '\r\033[K%s' "$1" >&2; fi
}

log=$(mktemp "${TMPDIR:-/tmp}/velox-build.XXXXXX")
status "velox: installing what is missing and building (the first time takes minutes)..."
if ! { bash scripts/install-deps.sh &&
       cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build build -j2 --target velox; } >"$log" 2>&1; then
  status ""
  cat "$log" >&2
  rm -f "$log"
  echo "velox: the build failed (its output is above)" >&2
  exit 1
fi
status ""
rm -f "$log"
exec ./build/velox "$@"
