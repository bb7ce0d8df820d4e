#!/bin/bash
# SVG drawn into an enhanced metafile (SVGtoEMF) and converted back (EMFtoSVG)
# through the image probe: the round trip of a small drawing with shapes, text and a
# picture, rasterised by rsvg-convert, beside rsvg-convert of the source. Prints the
# RMSE (0 to 1) that ImageMagick measures and fails above the limit. Writes the PNGs
# to the folder given (default a temporary one) for a look.
#
#   tools/check/svg_emf_roundtrip.sh [build dir] [out dir]   (run from the source root)
set -e
BUILD=${1:-build}
OUT=${2:-$(mktemp -d)}
LIMIT=0.12
mkdir -p "$OUT"
PNG64=$(/usr/bin/convert -size 24x16 gradient:orange-purple png:- | base64 -w0)
cat > "$OUT/source.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="240" height="140">
<rect width="240" height="140" fill="white"/>
<rect x="10" y="10" width="90" height="50" fill="#3366cc" stroke="#000000" stroke-width="2"/>
<circle cx="160" cy="40" r="28" fill="#e04020"/>
<polygon points="20,130 70,80 120,130" fill="#20a040"/>
<text x="130" y="100" font-family="DejaVu Sans" font-size="18" fill="#000000">Round trip</text>
<image x="150" y="110" width="48" height="24" xlink:href="data:image/png;base64,$PNG64"/>
</svg>
SVG
{ echo '<html><body style="margin: 0">'; cat "$OUT/source.svg"; echo '</body></html>'; } > "$OUT/source.html"
"$BUILD"/bin/imageprobe svgemf "$OUT/source.html" 240 "$OUT/drawn.emf"
"$BUILD"/bin/imageprobe emf "$OUT/drawn.emf" "$OUT/back.svg" 240 140
rsvg-convert -w 240 -h 140 -b white "$OUT/source.svg" -o "$OUT/source.png"
rsvg-convert -w 240 -h 140 -b white "$OUT/back.svg" -o "$OUT/back.png"
rmse=$(/usr/bin/compare -metric RMSE "$OUT/source.png" "$OUT/back.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
echo "round trip RMSE $rmse (limit $LIMIT); pictures in $OUT"
awk -v r="$rmse" -v l="$LIMIT" 'BEGIN { exit !(r <= l) }'
