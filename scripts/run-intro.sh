#!/usr/bin/env bash
# Builds velox and runs the intro (any options are passed on to it).
# It installs what building and running needs, and nothing of the tests' tools: the one line
# install-deps.sh prints says what, and sudo asks for a password when not run as root. The video
# module is built when FFmpeg's development packages are there (install-deps.sh video); without
# them velox is built without it, and --video-out says how to add it.
# The build is quiet, so that the terminal holds the intro's own output: what it prints goes to
# a log shown only when a step fails, and on a terminal a single status line stands while it
# works and is erased before the intro starts.
set -euo pipefail
cd "$(dirname "$0")/.."

status() {
  if [[ -t 2 ]]; then printf '\r\033[K%s' "$1" >&2; fi
}

bash scripts/install-deps.sh build
# What is there already decides the rest, so a machine prepared for the tests keeps them built.
present() { [[ -z "$(bash scripts/install-deps.sh --dry-run "$1")" ]] && echo ON || echo OFF; }
video=$(present video)
tests=$(present tests)

log=$(mktemp "${TMPDIR:-/tmp}/velox-build.XXXXXX")
status "velox: building (the first time takes minutes)..."
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_VIDEO="$video" \
         -DVELOX_TESTS="$tests" -DVELOX_BENCHMARKS="$tests" &&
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
