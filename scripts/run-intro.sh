#!/usr/bin/env bash
# Builds velox and runs the intro (any options are passed on to it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target velox
exec ./build/velox "$@"
