#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window in a work folder outside the checkout,
# where every conversion writes its files.
# Usage: scripts/start.sh [WORK_FOLDER]   (default: $HOME/ChromaLine, created if missing)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$HOME/ChromaLine}
mkdir -p -- "$work"
work=$(cd -- "$work" && pwd)

cd "$repo"
# Only what building and running the programs needs; the test command installs the rest.
bash scripts/install-deps.sh --run
CHROMALINE_BUILD_TESTS=OFF CHROMALINE_BUILD_BENCH=OFF bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: set DISPLAY (or run under xvfb-run) to see the window." >&2
fi
echo "ChromaLine writes output.mic, output.rcl, output.mch and output_diff.bmp into $work"
cd "$work"
exec "$repo/build/src/chromaline"
