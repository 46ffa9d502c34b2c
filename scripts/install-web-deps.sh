#!/usr/bin/env bash
# Installs what the browser build, its test and its size benchmark need: Debian's Emscripten
# (with the acorn module its optimiser loads), binaryen (wasm-opt) and wabt (wasm-objdump),
# dpkg-dev to unpack Debian's source packages, and Chromium;
# then playwright-core from npm into the build folder (it drives that Chromium; no browser
# is downloaded). Installs only what is missing.
set -euo pipefail
build_dir=${1:-build-web}
playwright_version=1.66.0

packages=(emscripten node-acorn binaryen wabt dpkg-dev chromium nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A machine with Node.js from elsewhere has node and npm without Debian's packages.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

npm_dir="$build_dir/npm"
if [ "$(node -p "try{require('./$npm_dir/node_modules/playwright-core/package.json').version}catch{''}" 2>/dev/null)" != "$playwright_version" ]; then
  mkdir -p "$npm_dir"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$npm_dir" --no-audit --no-fund \
    --silent "playwright-core@$playwright_version"
fi
