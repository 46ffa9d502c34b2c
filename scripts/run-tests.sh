#!/usr/bin/env bash
# Builds velox and runs every test: unit tests, whole-program runs of the binary in headless
# mode and the real-window tests under Xvfb; then the same again in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The sources' layout first: a drift fails at once, before anything is built.
bash scripts/check-format.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_VIDEO=ON -DVELOX_TESTS=ON \
  -DVELOX_BENCHMARKS=ON >/dev/null
cmake --build build -j2
(cd build && ctest --output-on-failure -j2)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVELOX_SANITIZE=ON -DVELOX_VIDEO=ON \
  -DVELOX_TESTS=ON -DVELOX_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j2
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure -j2)

# The browser build and its test in headless Chromium (installs what it needs).
bash scripts/run-web-tests.sh
