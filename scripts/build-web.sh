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
emcmake cmake -S . -B "$build_dir/velox" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_FIND_ROOT_PATH="$build_dir/openmpt-wasm;$build_dir/soxr-wasm" \
  -DVELOX_TESTS=OFF -DVELOX_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir/velox" -j"${JOBS:-2}" --target velox_program_web

# Emscripten's link has already run binaryen's optimiser once, between its own steps; a
# last run over the finished program, until it stops finding savings, takes a few per cent
# more, and leaves out the names section and the producers' note.
wasm-opt -Oz --converge --strip-debug --strip-producers --enable-mutable-globals \
  --enable-sign-ext "$build_dir/velox/velox-program.wasm" -o web/velox-program.wasm
cp "$build_dir/velox/velox-program.js" web/

total=0
for file in web/*; do
  total=$((total + $(gzip -9 -n -c "$file" | wc -c)))
done
echo "web/ is ready: $(du -cb web/* | tail -n 1 | cut -f 1) bytes, $total with gzip -9."
echo "Serve it with any static server: python3 -m http.server -d web"
