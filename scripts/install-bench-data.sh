#!/usr/bin/env bash
# The pictures of the photo benchmark (bench/photo_bench.cpp): the sample photos of the
# computer-vision library's examples (about 100 MB, so not part of install-deps.sh) and the
# build tool's documentation logo (installed with cmake already).
set -euo pipefail

packages=(opencv-doc cmake-data)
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
