#!/usr/bin/env bash
# Takes docs/screenshot.png: the window on a virtual X server, with a picture opened through
# the File command's dialog and converted.
# Usage: scripts/screenshot.sh [BUILD_DIR] [PICTURE]   (defaults: build, examples/sunset.png)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
picture=$(realpath "${2:-$root/examples/sunset.png}")
program="$build/src/chromaline"
shot="$root/docs/screenshot.png"

if [ -z "${CHROMALINE_IN_XVFB:-}" ]; then
  [ -x "$program" ] || { echo "screenshot.sh: $program: not built" >&2; exit 1; }
  CHROMALINE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1400x800x24" "$0" "$build" "$picture"
fi

# The program writes its output files into the current directory: keep them out of the tree.
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
cd "$work"
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

window=$(xdotool search --sync --onlyvisible --name '^ChromaLine' | head -n 1)
sleep 0.5
# "File" is the first entry of the menu bar, a command of its own: it opens the file dialog,
# whose file name field has the focus.
xdotool mousemove --window "$window" 15 10 click 1
sleep 1
xdotool type --delay 20 "$picture"
xdotool key Return
# Wait for the run to finish: it writes output_diff.bmp last.
for _ in $(seq 1 50); do
  [ -s output_diff.bmp ] && break
  sleep 0.2
done
sleep 0.5
mkdir -p "$(dirname "$shot")"
import -window root -crop "$(xdotool getwindowgeometry --shell "$window" |
  awk -F= '/WIDTH/{w=$2} /HEIGHT/{h=$2} /^X/{x=$2} /^Y/{y=$2} END{printf "%dx%d+%d+%d", w, h, x, y}')" \
  +repage "$shot"
echo "screenshot.sh: wrote $shot"
