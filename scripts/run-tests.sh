#!/usr/bin/env bash
# Builds velox and runs every test: unit tests, whole-program runs of the binary in headless
# mode, and the real-window tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
cd build
ctest --output-on-failure -j2
