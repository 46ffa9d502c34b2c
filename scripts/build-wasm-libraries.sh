#!/usr/bin/env bash
# Builds the C and C++ libraries the player kit stands on (libopenmpt, libsoxr) to
# WebAssembly from Debian's own source packages, at the versions the native build uses.
# Usage: build-wasm-libraries.sh BUILD_DIR. Each library lands in BUILD_DIR/<name>-wasm
# ({include,lib}) and is kept: a second run with the same source version and the same
# recipe (the build function below) does nothing.
#
# Both are compiled for size (-Oz) as LLVM bitcode (-flto), so that the page's link
# optimises them together with the program and keeps only what it calls.
set -euo pipefail
build_dir=$(realpath -m "$1")
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
jobs=${JOBS:-2}

# Debian's source entries, enabled in a copy of the apt configuration that only this
# folder uses: the machine's own sources and lists stay as they are.
apt_dir="$build_dir/apt-source"
apt_options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1)
apt_updated=false
fetch_source() {  # PACKAGE VERSION: unpacks the source package into the current folder
  if ! $apt_updated; then
    mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -e "$f" ] || continue
      sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt_dir/sources/$(basename "$f")"
    done
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/sources/list.list"
    fi
    apt-get "${apt_options[@]}" update -qq
    apt_updated=true
  fi
  apt-get "${apt_options[@]}" source -qq "$1${2:+=$2}" 2>&1 |
    { grep -v -e '^W: Download is performed unsandboxed' -e '^dpkg-source: info' || true; }
}

# build_library NAME SOURCE_PACKAGE NATIVE_DEV_PACKAGE BUILD_FUNCTION
build_library() {
  local name=$1 source_package=$2 version prefix work stamp started
  version=$(dpkg-query -W -f='${source:Version}' "$3" 2>/dev/null || true)
  # The recipe is part of what was built: a changed build function builds again.
  version="$version $(declare -f "$4" | sha256sum | cut -c1-16)"
  prefix="$build_dir/$name-wasm"
  work="$build_dir/$name-source"
  stamp="$prefix/.built"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ]; then
    echo "$name $version for WebAssembly: already built"
    return
  fi
  started=$(date +%s)
  rm -rf "$work" "$prefix"
  mkdir -p "$work"
  (cd "$work" && fetch_source "$source_package" "${version%% *}")
  local source_dir
  source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$source_package-*" | head -n 1)
  (cd "$source_dir" && "$4" "$prefix")
  echo "$version" >"$stamp"
  echo "$name $version for WebAssembly built in $(($(date +%s) - started)) s"
}

# Only the library: no player, no examples, no codecs for compressed samples (the project's
# module has none), no audio output libraries. Exceptions on: the kit catches libopenmpt's.
# Of its own features, a 4-channel MOD does not need the mixer's reverb (NO_REVERB). Its
# effect plugins would go with NO_PLUGINS, but this version does not build with it
# (soundlib/UpgradeModule.cpp uses the plugin slots unguarded), and its build has no switch
# to leave out the other formats' loaders.
build_openmpt() {
  emconfigure ./configure --quiet --prefix="$1" --host=wasm32-unknown-none \
    --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
    --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
    --without-sdl2 --without-sndfile --without-flac \
    CPPFLAGS="-DNO_REVERB" CXXFLAGS="-Oz -flto -fexceptions" CFLAGS="-Oz -flto" \
    >/dev/null 2>&1
  emmake make -j"$jobs" V=0 >/dev/null 2>&1
  emmake make install >/dev/null 2>&1
}

# One thread and no SIMD: WebAssembly here has neither OpenMP nor SSE.
build_soxr() {
  emcmake cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DBUILD_SHARED_LIBS=OFF \
    -DWITH_CR32S=OFF -DWITH_CR64S=OFF -DWITH_AVFFT=OFF -DWITH_DEV_TRACE=OFF \
    -DCMAKE_C_FLAGS_RELEASE="-Oz -flto -DNDEBUG" >/dev/null 2>&1
  cmake --build build -j"$jobs" >/dev/null 2>&1
  cmake --install build >/dev/null 2>&1
}

build_library soxr libsoxr libsoxr-dev build_soxr
build_library openmpt libopenmpt libopenmpt-dev build_openmpt
