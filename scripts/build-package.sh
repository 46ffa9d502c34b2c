#!/usr/bin/env bash
# Builds the Debian package velox_<version>_amd64.deb in the current folder of the source tree:
# the command, its window and sound module and its video module, the manual page, the desktop
# entry and the icons, with the dependencies worked out from the libraries they link.
# Install it with: sudo apt install ./velox_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build video package
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOX_VIDEO=ON \
  -DVELOX_TESTS=OFF -DVELOX_BENCHMARKS=OFF >/dev/null
cmake --build build-package -j2 --target velox
(cd build-package && cpack -G DEB -B "$PWD/.." >/dev/null)
rm -rf _CPack_Packages
ls velox_*_amd64.deb
