#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it without installing it on this
# machine: its contents, its desktop entry and metainfo, and the installed programs run from a
# throw-away root (the tool converts and prepares a picture, both programs show the version the
# package has).
# Usage: scripts/check_package.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/chromaline_*.deb)
version=$(dpkg-deb -f "$deb" Version)
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/chromaline usr/bin/chromaline-cli \
  usr/lib/chromaline/libchromaline_prepare_module.so \
  usr/share/man/man1/chromaline.1.gz usr/share/man/man1/chromaline-cli.1.gz \
  usr/share/bash-completion/completions/chromaline-cli \
  usr/share/applications/chromaline.desktop \
  usr/share/icons/hicolor/scalable/apps/chromaline.svg \
  usr/share/metainfo/net.chromaline.ChromaLine.metainfo.xml \
  usr/share/doc/chromaline/copyright; do
  grep -q " \./$file\$" <<<"$contents" || { echo "package lacks $file"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libvips || { echo "package does not depend on libvips"; exit 1; }

dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/chromaline.desktop"
# The desktop offers the window every picture type the preparation reads.
for type in png jpeg gif webp tiff bmp; do
  grep -q "^MimeType=.*image/$type;" "$root/usr/share/applications/chromaline.desktop" ||
    { echo "desktop entry does not open image/$type"; exit 1; }
done
appstreamcli validate --no-net "$root/usr/share/metainfo/net.chromaline.ChromaLine.metainfo.xml" >/dev/null
grep -q "version=\"$version\"" "$root/usr/share/metainfo/net.chromaline.ChromaLine.metainfo.xml"

cli="$root/usr/bin/chromaline-cli"
[ "$("$cli" --version)" = "chromaline-cli $version" ] || { echo "tool's version is not $version"; exit 1; }
[ "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/chromaline" --version)" = "ChromaLine $version" ] ||
  { echo "window's version is not $version"; exit 1; }
out="$root/out"
mkdir "$out"
"$cli" -o "$out" examples/sunset.png >/dev/null
"$cli" --prepare -o "$out" --name photo examples/sunset.png >/dev/null
for file in output.mic output.rcl output.mch output_diff.bmp photo.mic; do
  [ -s "$out/$file" ] || { echo "the installed tool did not write $file"; exit 1; }
done
echo "package $(basename "$deb") checked"
