#!/usr/bin/env bash
# Installs what velox needs from Debian's packages, in three groups:
#   build   what building and running velox needs (the command, the window and sound module)
#   video   the video module's libraries (FFmpeg), for --video-out
#   package what making the Debian package adds (dpkg-shlibdeps and file, which CPack runs)
#   tests   what the tests and benchmarks add: GoogleTest, Google Benchmark, a private X server
#           and window manager, xdotool, ImageMagick, sox, tmux, a private PulseAudio, ...
# Usage: install-deps.sh [--dry-run | --list] [GROUP]...   (no group: all of them)
# Installs only what is missing, so a prepared machine is done at once; says in one line what it
# is about to install, and uses sudo when not run as root. --dry-run only prints that line (and
# nothing when nothing is missing); --list prints the groups' packages, one line.
# The build and video groups hold libraries and tools only: never a sound server or a display
# server, which a desktop has its own of.
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libopenmpt-dev libpng-dev zlib1g-dev libsoxr-dev libcli11-dev
  libgles-dev libegl-dev
)
video_packages=(
  libavformat-dev libavcodec-dev libavutil-dev
)
package_packages=(
  dpkg-dev file
)
test_packages=(
  ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libegl-mesa0 libgl1-mesa-dri
  xvfb evilwm xdotool x11-utils libx11-dev libxfixes-dev imagemagick openmpt123 xmp sox tmux
  pulseaudio pulseaudio-utils desktop-file-utils clang-format-14
)

dry_run=false
list=false
groups=()
for argument in "$@"; do
  case "$argument" in
    --dry-run) dry_run=true ;;
    --list) list=true ;;
    build|video|package|tests) groups+=("$argument") ;;
    *) echo "usage: $0 [--dry-run | --list] [build|video|package|tests]..." >&2; exit 2 ;;
  esac
done
((${#groups[@]})) || groups=(build video package tests)

packages=()
for group in "${groups[@]}"; do
  case "$group" in
    build) packages+=("${build_packages[@]}") ;;
    video) packages+=("${video_packages[@]}") ;;
    package) packages+=("${package_packages[@]}") ;;
    tests) packages+=("${test_packages[@]}") ;;
  esac
done

if $list; then
  echo "${packages[*]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "velox: installing from Debian's packages (${groups[*]}): ${missing[*]}"
$dry_run && exit 0

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "velox: installing these needs root, and sudo is not installed; run this as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi
# apt's own progress goes to a log, shown only when it fails, so that the one line above says it
# all (sudo asks for its password on the terminal itself).
log=$(mktemp "${TMPDIR:-/tmp}/velox-apt.XXXXXX")
if ! { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
       "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
         apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "velox: apt-get failed (its output is above)" >&2
  exit 1
fi
rm -f "$log"
