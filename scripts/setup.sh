#!/usr/bin/env bash
# Installs the Debian packages Zabu needs (when missing) and builds it.
#   scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake ninja-build pkg-config
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libpugixml-dev liblua5.1-0-dev nettle-dev libfreetype-dev fonts-liberation
  libgtest-dev libgmock-dev libbenchmark-dev libboost-graph-dev
  clang-14 libclang-rt-14-dev clang-format-14
  xvfb xauth xdotool x11-utils imagemagick iproute2
  # The end-to-end tests set the clipboard with xclip.
  xclip
  # cpack's .deb finds its dependencies with dpkg-shlibdeps, and its
  # programs with file.
  dpkg-dev file
  # The X core fonts: SDL's X11 message box draws its text with them (Xvfb
  # only recommends them, and recommends are not installed here). Without
  # them the "Zabu" error box cannot open and the error only reaches stderr.
  xfonts-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD="${1:-build}"
shift || true
cmake -S . -B "$BUILD" -G Ninja "$@"
cmake --build "$BUILD"
