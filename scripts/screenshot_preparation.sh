#!/usr/bin/env bash
# Takes docs/preparation.png: the window on a virtual X server with a JPEG photo brought in
# through Picture > "Import picture...", converted, and the Preparation panel open beside it.
# The photo is examples/sunset.png enlarged to 800 x 600 by libvips (vips resize).
# Usage: scripts/screenshot_preparation.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
program="$build/src/chromaline"
shot="$root/docs/preparation.png"

if [ -z "${CHROMALINE_IN_XVFB:-}" ]; then
  [ -x "$program" ] || { echo "screenshot_preparation.sh: $program: not built" >&2; exit 1; }
  command -v vips >/dev/null || { echo "screenshot_preparation.sh: needs vips (libvips-tools)" >&2; exit 1; }
  # Wide enough for the panel to stand beside the centred window.
  CHROMALINE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 2200x800x24" "$0" "$build"
fi

# The program writes its output files into the current directory: keep them out of the tree.
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
cd "$work"
vips resize "$root/examples/sunset.png" "$work/photo.jpg" 2.5
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

window=$(xdotool search --sync --onlyvisible --name '^ChromaLine' | head -n 1)
sleep 0.5
# "Picture" is the last entry of the menu bar; "Import picture..." its second item. The import
# dialog's file name field has the focus.
xdotool mousemove --window "$window" 352 8 click 1
sleep 0.7
xdotool mousemove --window "$window" 405 50 click 1
sleep 1
xdotool type --delay 20 "$work/photo.jpg"
xdotool key Return
for _ in $(seq 1 50); do
  [ -s output_diff.bmp ] && break
  sleep 0.2
done
panel=$(xdotool search --sync --onlyvisible --name '^Preparation$' | head -n 1)
sleep 0.7
# The smallest rectangle holding the window and the panel.
box=$( (xdotool getwindowgeometry --shell "$window"; xdotool getwindowgeometry --shell "$panel") |
  awk -F= '/^X/{x=$2} /^Y/{y=$2} /^WIDTH/{w=$2} /^HEIGHT/{h=$2; n++;
    if (n == 1 || x < x0) x0 = x; if (n == 1 || y < y0) y0 = y;
    if (n == 1 || x + w > x1) x1 = x + w; if (n == 1 || y + h > y1) y1 = y + h}
    END{printf "%dx%d+%d+%d", x1 - x0, y1 - y0, x0, y0}')
mkdir -p "$(dirname "$shot")"
import -window root -crop "$box" +repage "$shot"
echo "screenshot_preparation.sh: wrote $shot"
