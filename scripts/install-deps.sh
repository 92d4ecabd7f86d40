#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the project needs that is not there yet.
# Usage: scripts/install-deps.sh [--run]
#   --run   only what building and running the two programs needs (scripts/start.sh)
#   default everything the tests, the benchmarks and the package check need as well
# Safe to run again: packages already present are skipped.
set -euo pipefail

run=(
  g++ cmake ninja-build pkg-config
  libpng-dev zlib1g-dev libvips-dev libcli11-dev
  qt6-base-dev libgl-dev fonts-liberation
)
tests=(
  clang libclang-rt-14-dev python3 clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth imagemagick xdotool
  # the package and its check: dependencies from the linked libraries, desktop entry, metainfo
  dpkg-dev desktop-file-utils appstream
  # the emulator of the screen tests (built from ../shared/atari800) and their photo
  gcc make autoconf automake opencv-doc
)

if [ "${1:-}" = "--run" ]; then
  exec bash "$(dirname "$0")/install-packages.sh" "${run[@]}"
fi
exec bash "$(dirname "$0")/install-packages.sh" "${run[@]}" "${tests[@]}"
