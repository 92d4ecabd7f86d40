#!/usr/bin/env bash
# The pictures of the photo benchmark (bench/photo_bench.cpp): the sample photos of the
# computer-vision library's examples (about 100 MB; install-deps.sh installs them too, for the
# screen tests) and the build tool's documentation logo (installed with cmake already).
set -euo pipefail

packages=(opencv-doc cmake-data)
exec bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
