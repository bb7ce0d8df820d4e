#!/usr/bin/env bash
# Writes tests/fixtures/draw/dib/: Adwaita icons (adwaita-icon-theme) turned by
# ImageMagick into uncompressed BMP files of 1, 4, 8 and 24 bits (BMP3) and 32
# bits (BMP), each beside `convert x.bmp rgb:-` of it, the pixels a device-
# independent bitmap reader must give. One icon is scaled to an odd size so rows
# need padding. Usage: tools/golden/dib_icons.sh [OUTDIR] [ICON...]
set -euo pipefail
cd "$(dirname "$0")/../.."
CONVERT=/usr/bin/convert
[ -x "$CONVERT" ] || { echo "needs imagemagick" >&2; exit 2; }
out=${1:-tests/fixtures/draw/dib}
shift || true
icons=("$@")
if [ ${#icons[@]} -eq 0 ]; then
  icons=(/usr/share/icons/Adwaita/48x48/places/folder-documents.png)
fi
mkdir -p "$out"
n=0
for png in "${icons[@]}"; do
  base=$(basename "$png" .png)
  base=${base%%.*}
  for size in "" 37x29; do
    name=$base${size:+-$size}
    resize=()
    [ -n "$size" ] && resize=(-resize "$size!")
    "$CONVERT" "$png" "${resize[@]}" -background white -alpha remove -type palette -colors 2 -compress none "BMP3:$out/$name-1.bmp"
    "$CONVERT" "$png" "${resize[@]}" -background white -alpha remove -type palette -colors 16 -compress none "BMP3:$out/$name-4.bmp"
    "$CONVERT" "$png" "${resize[@]}" -background white -alpha remove -type palette -colors 256 -compress none "BMP3:$out/$name-8.bmp"
    "$CONVERT" "$png" "${resize[@]}" -background white -alpha remove -type truecolor -compress none "BMP3:$out/$name-24.bmp"
    "$CONVERT" "$png" "${resize[@]}" -type truecoloralpha "BMP:$out/$name-32.bmp"
    for bits in 1 4 8 24 32; do
      "$CONVERT" "$out/$name-$bits.bmp" -depth 8 "rgb:$out/$name-$bits.rgb"
      n=$((n + 1))
    done
  done
done
echo "wrote $n bitmaps to $out"
