#!/usr/bin/env bash
# Makes the README's before/after pictures: a photo and a drawing from Debian's opencv-doc
# package, each converted by the built tool as the README's quick start converts them, set
# beside the picture it came from (ImageMagick), both at twice their size.
# Usage: scripts/make_readme_pictures.sh [BUILD_DIR]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
tool="$build/src/chromaline-cli"
pictures=/usr/share/doc/opencv-doc/examples/data
[ -x "$tool" ] || { echo "make_readme_pictures.sh: $tool: not built" >&2; exit 1; }
[ -d "$pictures" ] || { echo "make_readme_pictures.sh: needs the opencv-doc package" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/docs/readme"

# NAME PICTURE OPTIONS...: the converted 240-line window beside the source cut the same way.
pair() {
  local name=$1 picture=$2
  shift 2
  "$tool" --prepare --fit crop:240 "$@" --preview="$work/$name-after.png" -o "$work" "$picture" >/dev/null
  convert "$picture" -resize 320x -gravity center -crop 320x240+0+0 +repage "$work/$name-before.png"
  convert "$work/$name-before.png" "$work/$name-after.png" +append -scale 200% \
    "$root/docs/readme/$name.png"
  echo "docs/readme/$name.png"
}

pair photo "$pictures/fruits.jpg"
pair drawing "$pictures/HappyFish.jpg" --look drawing
