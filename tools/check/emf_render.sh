#!/usr/bin/env bash
# Metafiles converted to SVG (tools/imageprobe emf) against an independent reader:
# the sample EMFs of tools/golden/emf_samples.py, one per family of records, are
# converted by us (every SVG passes xmllint and is drawn by rsvg-convert) and
# drawn by LibreOffice Draw (soffice --convert-to png). Both pictures are put on
# white, trimmed to what is drawn, brought to one size and compared (RMSE); a
# side-by-side picture of each pair is left in $OUT for a look. Adwaita icons
# made into EMF by LibreOffice go the same way. The placeable
# WMF's frame sets the root's width, height and view box.
#
# Deliberate differences that the floors allow for: rounded-rectangle corners
# are written with the record's corner size as radii (not halved), and a pie's
# apex is the middle of its chord, not the centre of its box; hatched brushes
# fill with one colour (half transparent, or blended with an opaque background)
# where LibreOffice draws them solid; dashes are 8 units long. LibreOffice also
# fills a poly-polygon even-odd under the WINDING fill mode (paths.emf, left).
# It draws neither EMR_SMALLTEXTOUT nor EMR_GRADIENTFILL, so text.emf is only
# put side by side ("look"). LibreOffice draws a blank page for dual.emf (EMF+
# records, then EMF ones); why is not known yet, so it is only looked at too.
# Needs libreoffice-draw-nogui, librsvg2-bin, libxml2-utils and imagemagick, and
# a build in build/ (or BUILD=dir).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
IM=/usr/bin
for t in soffice rsvg-convert xmllint $IM/convert $IM/compare; do
  command -v $t >/dev/null || { echo "needs $t" >&2; exit 2; }
done
cmake --build "$BUILD" --target imageprobe >/dev/null || exit 2
PROBE=$(realpath "$BUILD/bin/imageprobe")
OUT=$(realpath "$BUILD")/emf_render
rm -rf "$OUT"; mkdir -p "$OUT/lo"
/usr/bin/python3 tools/golden/emf_samples.py "$OUT" || exit 2
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
close() {
  local r; r=$($IM/compare -metric RMSE "$2" "$3" null: 2>&1 | sed -n "s/.*(\(.*\)).*/\1/p")
  if awk "BEGIN{exit !($r < $4)}"; then echo "ok   $1 (RMSE $r)"; else echo "FAIL $1: RMSE $r, floor $4"; fails=$((fails+1)); fi
}
soffice --headless "-env:UserInstallation=file://$OUT/lo-profile" --convert-to png --outdir "$OUT/lo" \
  "$OUT"/*.emf "$OUT/figures.wmf" >/dev/null 2>&1
# name floor: the floors are what the pictures reached when the check was written,
# with a margin for antialiasing and the differences above.
while read -r file floor; do
  name=${file%.*}
  "$PROBE" emf "$OUT/$file" "$OUT/$name.svg" || { echo "FAIL $name: no SVG"; fails=$((fails+1)); continue; }
  xmllint --noout "$OUT/$name.svg" && echo "ok   $name.svg passes xmllint" || fails=$((fails+1))
  # SVG readers want the attribute as "viewBox".
  sed 's/ viewbox=/ viewBox=/' "$OUT/$name.svg" > "$OUT/$name-v.svg"
  rsvg-convert -z 4 "$OUT/$name-v.svg" -o "$OUT/$name-ours-big.png" || { fails=$((fails+1)); continue; }
  $IM/convert "$OUT/$name-ours-big.png" -background white -flatten -trim +repage -resize '200x150!' \
    "$OUT/$name-ours.png"
  $IM/convert "$OUT/lo/$name.png" -trim +repage -resize '200x150!' "$OUT/$name-lo.png"
  $IM/convert "$OUT/$name-ours.png" "$OUT/$name-lo.png" +append "$OUT/$name-side.png"
  [ "$floor" = look ] && { echo "look $OUT/$name-side.png"; continue; }
  close "$name drawn like LibreOffice draws it" "$OUT/$name-ours.png" "$OUT/$name-lo.png" "$floor"
done <<'LIST'
shapes.emf 0.12
paths.emf 0.12
transforms.emf 0.12
pens-brushes.emf 0.25
text.emf look
dual.emf look
figures.wmf 0.12
LIST
# Real metafiles: Adwaita icons written as EMF by LibreOffice, converted by us and
# drawn back by LibreOffice. Its pictures of 16-pixel icons are soft, so the
# floor is loose; the side-by-side picture icons-side.png is the check to look at.
mkdir -p "$OUT/icons/lo"
for f in places/folder-symbolic devices/computer-symbolic emblems/emblem-favorite-symbolic \
         places/user-home-symbolic status/weather-clear-symbolic actions/address-book-new-symbolic; do
  cp "/usr/share/icons/Adwaita/scalable/$f.svg" "$OUT/icons/" 2>/dev/null
done
(cd "$OUT/icons" && soffice --headless "-env:UserInstallation=file://$OUT/lo-profile" --convert-to emf *.svg \
   >/dev/null 2>&1 && soffice --headless "-env:UserInstallation=file://$OUT/lo-profile" --convert-to png \
   --outdir lo *.emf >/dev/null 2>&1)
for emf in "$OUT"/icons/*.emf; do
  n=${emf%.emf}
  "$PROBE" emf "$emf" "$n.out.svg" && xmllint --noout "$n.out.svg" || { echo "FAIL $n"; fails=$((fails+1)); continue; }
  sed 's/ viewbox=/ viewBox=/' "$n.out.svg" > "$n.v.svg"
  rsvg-convert -z 8 "$n.v.svg" -o "$n.big.png"
  $IM/convert "$n.big.png" -background white -flatten -trim +repage -resize '64x64!' "$n.ours.png"
  $IM/convert "$OUT/icons/lo/$(basename "$n").png" -trim +repage -resize '64x64!' "$n.lo.png"
  close "$(basename "$n") icon drawn like LibreOffice draws it" "$n.ours.png" "$n.lo.png" 0.4
done
$IM/convert \( "$OUT"/icons/*.ours.png +append \) \( "$OUT"/icons/*.lo.png +append \) -append "$OUT/icons-side.png"
"$PROBE" emf "$OUT/placeable.wmf" "$OUT/placeable.svg"
check "placeable WMF frame" "$(grep -o '<svg[^>]*>' "$OUT/placeable.svg")" \
  '<svg xmlns="http://www.w3.org/2000/svg" width="192" height="96" viewbox="0 0 192 96" style="">'
"$PROBE" emf "$OUT/placeable.wmf" "$OUT/placeable-300.svg" 300 150
check "placeable WMF at a target size" "$(grep -o '<svg[^>]*>' "$OUT/placeable-300.svg")" \
  '<svg xmlns="http://www.w3.org/2000/svg" width="300" height="150" viewbox="0 0 192 96" style="">'
# A placeable WMF written by LibreOffice: its frame (bounding box x 96 / units per
# inch, halves to even) gives the width and height.
(cd "$OUT/icons" && soffice --headless "-env:UserInstallation=file://$OUT/lo-profile" --convert-to wmf \
   folder-symbolic.svg >/dev/null 2>&1)
"$PROBE" emf "$OUT/icons/folder-symbolic.wmf" "$OUT/icons/folder-wmf.svg"
want=$(/usr/bin/python3 -c "
import struct, sys
d = open(sys.argv[1], 'rb').read(22)
l, t, r, b, inch = struct.unpack_from('<4hH', d, 6)
w, h = abs(round(r * 96 / inch) - round(l * 96 / inch)), abs(round(b * 96 / inch) - round(t * 96 / inch))
print('width=\"%d\" height=\"%d\"' % (w, h))" "$OUT/icons/folder-symbolic.wmf")
check "LibreOffice's placeable WMF frame" "$(grep -o 'width="[0-9]*" height="[0-9]*"' "$OUT/icons/folder-wmf.svg")" "$want"
echo "$fails failures; pictures in $OUT"
[ $fails -eq 0 ]
