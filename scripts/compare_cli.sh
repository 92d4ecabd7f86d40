#!/usr/bin/env bash
# Runs one set of varied command lines with two builds of the command-line tool and compares
# what they give byte for byte: every file written, standard output, standard error and the exit
# status. For refactors, which must change none of it.
#   scripts/compare_cli.sh OLD/chromaline-cli NEW/chromaline-cli [PHOTO]
# PHOTO (any format --prepare reads) defaults to a photo of the opencv-doc package. The preparation
# module is taken from beside each tool.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
old="$(realpath "$1")"
new="$(realpath "$2")"
photo="${3:-/usr/share/doc/opencv-doc/examples/data/baboon.jpg}"
work="$(mktemp -d)"
if [ -n "${COMPARE_KEEP:-}" ]; then
  echo "compare_cli: keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/in"
cp examples/sunset.png "$work/in/sunset.png"
cp tests/golden/sunset_strip.png "$work/in/strip.png"
cp "$photo" "$work/in/photo.${photo##*.}"
photo="../../in/photo.${photo##*.}"
pic=../../in/sunset.png

# One case a line: a name, then the arguments (word-split; no spaces in any of them).
cases="
default $pic
nine --colors 9 $pic
shades --colors 16 --distance cie76 $pic
gedplus --mode ged+ $pic
dli_offset --mode dli --offset 3 $pic
pgr_restart --mode pgr --restart $pic
cpu65816 --cpu 65816 $pic
cpu65816_nine_pgr --cpu 65816 --colors 9 --mode pgr $pic
offset5 --offset 5 --distance euclid --palette brennet $pic
no_solid --no-solid $pic
no_solid_restart --no-solid --restart $pic
predication_auto --predication --auto -v $pic
auto_xex --auto --xex a.xex $pic
xex --xex out.xex -v $pic
shades_xex --colors 16 --xex s.xex $pic
nine_xex --colors 9 --xex n.xex $pic
refine --refine=200000 -v $pic
refine_dither_65816 --refine=200000 --dither-registers floyd --cpu 65816 --restart $pic
dither_bayer --dither-registers bayer4 -v $pic
auto_dither_xex --auto --dither-registers atkinson --xex d.xex $pic
preview --preview $pic
preview_named --preview=p.png --name foo -v $pic
row_verbose --row 100 -v --mode pgr $pic
row_below --row 5000 $pic
short_picture -v ../../in/strip.png
prepare_photo --prepare -v $photo
prepare_drawing_shades --prepare --look drawing --colors 16 --preview $photo
prepare_keep_xex --prepare --keep-prepared kept.png --xex p.xex -v $photo
prepare_command prepare --dither floyd $photo prepared.png
check --check $pic
check_prepare --check --prepare $photo
missing_file -v ../../in/nothing.png
not_a_png ../../in/photo.${photo##*.}
save_palette --save-palette --palette real
help --help
bad_option --frobnicate $pic
bad_choice --mode nope $pic
output_dir -o made/here -v $pic
output_onto_file -o ../../in/sunset.png $pic
batch -j 1 -v $pic ../../in/strip.png
preview_into_missing_folder --preview=gone/p.png $pic
xex_into_missing_folder_prepared --prepare --xex gone/x.xex $photo
preview_and_xex_into_missing_folders --preview=gone/p.png --xex gone2/x.xex $pic
preview_onto_picture --preview=../../in/strip.png $pic
name_with_ending --name out.mic --preview -v $pic
"

run_all() {
  local tool="$1" root="$2"
  while read -r name args; do
    [ -n "$name" ] || continue
    mkdir -p "$root/$name"
    (
      cd "$root/$name" || exit 1
      # shellcheck disable=SC2086
      "$tool" $args >stdout 2>stderr
      echo $? >status
    )
    # The batch summary carries its run time.
    sed -i -E 's/, [0-9]+\.[0-9]+ s$/, T s/' "$root/$name/stdout"
  done <<<"$cases"
}

run_all "$old" "$work/old"
run_all "$new" "$work/new"
count=$(grep -c . <<<"$cases")
if diff -r "$work/old" "$work/new"; then
  echo "compare_cli: $count command lines, every file, output and exit status the same"
else
  echo "compare_cli: the builds differ (above)"
  exit 1
fi
