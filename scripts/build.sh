#!/usr/bin/env bash
# Configures and builds the project into build/ (Release, with the window), or into the folder
# CHROMALINE_BUILD_DIR names (outside the checkout for `cmake --install`, which writes its list of
# installed files into the build folder). The tests and the benchmarks are built too unless
# CHROMALINE_BUILD_TESTS=OFF or CHROMALINE_BUILD_BENCH=OFF is set (scripts/start.sh builds only
# the programs).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${CHROMALINE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCHROMALINE_BUILD_TESTS="${CHROMALINE_BUILD_TESTS:-ON}" \
  -DCHROMALINE_BUILD_BENCH="${CHROMALINE_BUILD_BENCH:-ON}" >/dev/null
cmake --build "$build" -j"$(nproc)"
