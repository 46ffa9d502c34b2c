#!/usr/bin/env bash
# The browser build and its test: builds web/, makes the native program's captures of the
# passes the test compares, and runs the page in headless Chromium (tests/browser/).
# Needs the native build in build/ (scripts/run-tests.sh makes it first).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELOX_WEB_BUILD_DIR:-build-web}
started=$(date +%s)
bash scripts/install-web-deps.sh "$build_dir"
bash scripts/build-web.sh

captures="$build_dir/native-captures"
rm -rf "$captures"
mkdir -p "$captures"
echo y | ./build/velox --headless --quit-after 702 --capture "$captures" >/dev/null
PLAYWRIGHT_CORE_DIR="$build_dir/npm/node_modules/playwright-core" \
  node tests/browser/velox_page_test.mjs web "$captures" build/crt_model_picture \
  "$(command -v chromium)"
echo "browser build and test: $(($(date +%s) - started)) s"
