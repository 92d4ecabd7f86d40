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
  # the package and its check: dependencies from the linked libraries, desktop entry, metainfo
  dpkg-dev desktop-file-utils appstream
  # the emulator of the screen tests (built from ../shared/atari800) and their photo
  gcc make autoconf automake opencv-doc
)

exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
