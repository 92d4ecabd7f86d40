#!/usr/bin/env bash
# Takes docs/xex_screen.png: the emulated Atari's screen running the executable of a converted
# window (left) next to the window's preview (right), both at twice their size, the screen's
# colour numbers shown in the conversion's palette.
# Usage: scripts/xex_screenshot.sh [BUILD_DIR] [PICTURE] [OPTIONS...]
#        (defaults: build, examples/sunset.png; OPTIONS go to chromaline-cli)
# Needs the emulator the screen tests build: cmake --build BUILD_DIR --target a8screen
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
picture=$(realpath "${2:-$root/examples/sunset.png}")
shift $(($# > 2 ? 2 : $#))
cli="$build/src/chromaline-cli"
emulator="$build/tests/emulator/a8screen/a8screen"
shot="$root/docs/xex_screen.png"
for tool in "$cli" "$emulator"; do
  [ -x "$tool" ] || { echo "xex_screenshot.sh: $tool: not built" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cli" -o "$work" --xex picture.xex --preview "$work/preview.png" "$@" "$picture" >/dev/null
"$cli" -o "$work" --save-palette "$@" >/dev/null
"$emulator" "$work/picture.xex" "$work/screen.raw"
convert "$work/preview.png" -depth 8 "rgb:$work/preview.rgb"
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
lines = open(f"{work}/atari.pal").read().splitlines()[3:]
# atari.pal holds the 128 even colours in order: colour number c is line c / 2.
pal = [bytes(int(v) for v in lines[c // 2].split()) for c in range(256)]
screen = open(f"{work}/screen.raw", "rb").read()
preview = open(f"{work}/preview.rgb", "rb").read()
rows = len(preview) // (320 * 3)
out = bytearray()
for y in range(240):
    left = b"".join(pal[screen[y * 384 + 32 + x]] for x in range(320))
    right = preview[y * 960:(y + 1) * 960] if y < rows else bytes(960)
    out += left + bytes(8 * 3) + right
open(f"{work}/both.ppm", "wb").write(b"P6\n648 240\n255\n" + out)
PY
convert "$work/both.ppm" -scale 200% "$shot"
echo "$shot"
