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
} >"$out"
