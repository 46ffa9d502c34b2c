#!/usr/bin/env bash
# Installs what building, running and testing velox needs, from Debian's packages.
# Installs only what is missing, so a prepared machine is done at once.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev libopenmpt-dev libpng-dev zlib1g-dev libsoxr-dev libcli11-dev
  libavformat-dev libavcodec-dev libavutil-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  xvfb evilwm xdotool x11-utils libx11-dev imagemagick openmpt123 xmp sox tmux
  pulseaudio pulseaudio-utils desktop-file-utils clang-format-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
