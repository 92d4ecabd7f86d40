#!/usr/bin/env bash
# Writes the manual page of chromaline-cli from its own --help, so the two never disagree.
# Usage: scripts/make_man_page.sh PATH/TO/chromaline-cli OUTPUT.1
set -euo pipefail

tool=$1
out=$2
version=$("$tool" --version | awk '{print $2}')
{
  echo ".TH CHROMALINE-CLI 1 \"\" \"chromaline-cli $version\" \"User Commands\""
  echo ".SH NAME"
  echo "chromaline-cli \\- convert pictures into Atari 8-bit raster-colour graphics"
  echo ".SH DESCRIPTION"
  echo ".nf"
  # Backslashes and leading dots or quotes would be read as roff requests.
  "$tool" --help | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
  echo ".fi"
  cat <<'ROFF'
.SH EXAMPLES
.TP
.B chromaline-cli \-\-prepare photo.jpg
Prepare a photo of any size and format, convert it with its look's defaults (a smooth resize,
dithers and Refine) and write output.mic, output.rcl, output.mch and output_diff.bmp here.
.TP
.B chromaline-cli \-\-prepare \-\-preview \-\-xex show.xex photo.jpg
The same, with output.png to look at and an Atari program that shows the picture.
.TP
.B chromaline-cli \-\-prepare \-\-look drawing logo.png
A drawing: crisp edges, no dither.
.TP
.B chromaline-cli \-\-colors 16 \-\-row 120 picture.png
A prepared 320-pixel-wide PNG in 16 shades, the window starting at row 120.
.TP
.B chromaline-cli prepare photo.jpg photo.png
.PD 0
.TP
.B chromaline-cli \-\-refine \-\-dither\-registers floyd photo.png
.PD
The first example in two steps: the prepared picture kept as photo.png, then converted with
the photo look's Refine and dither, which a PNG does not carry.
.TP
.B chromaline-cli \-\-prepare \-\-no\-refine \-\-name quick photo.jpg
A photo in one pass, without Refine, written as quick.mic, quick.rcl, quick.mch and
quick_diff.bmp.
.TP
.B chromaline-cli \-o converted \-j 2 *.png
Every prepared PNG here, two at a time, each written under its own name into the folder
converted, which is made if missing.
.TP
.B chromaline-cli \-\-save\-palette \-\-palette real \-o ~/atari
Write the palette as ~/atari/atari.pal, to draw in Atari colours in a paint program.
.SH SEE ALSO
.BR chromaline (1)
ROFF
} >"$out"
