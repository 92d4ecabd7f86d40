#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the project needs that is not there yet.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config python3
  libpng-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  libvips-dev libcli11-dev clang-format
  qt6-base-dev libgl-dev fonts-liberation
  xvfb xauth imagemagick xdotool
  # the emulator of the screen tests (built from ../shared/atari800) and their photo
  gcc make autoconf automake opencv-doc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
