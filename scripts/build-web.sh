#!/usr/bin/env bash
# Builds velox for the browser: the program and the PC compiled to WebAssembly with
# Emscripten, with the browser host, into web/ (a folder of static files that any static
# server can serve). The WebAssembly libraries it needs are built once into build-web/ and
# kept there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${VELOX_WEB_BUILD_DIR:-$root/build-web}
# Debian's Emscripten runs its optimiser on Node.js with Debian's own modules (acorn).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

bash scripts/build-wasm-libraries.sh "$build_dir"

export PKG_CONFIG_LIBDIR="$build_dir/openmpt-wasm/lib/pkgconfig:$build_dir/soxr-wasm/lib/pkgconfig"
emcmake cmake -S . -B "$build_dir/velox" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_FIND_ROOT_PATH="$build_dir/openmpt-wasm;$build_dir/soxr-wasm" \
  -DVELOX_TESTS=OFF -DVELOX_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir/velox" -j"${JOBS:-2}" --target velox_program_web
cp "$build_dir/velox/velox-program.js" "$build_dir/velox/velox-program.wasm" web/
echo "web/ is ready: serve it with any static server, e.g. python3 -m http.server -d web"
