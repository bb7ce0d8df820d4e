#!/bin/bash
# Real-tool checks of the SVG and recording canvases on the glyph pages of
# DejaVu Sans (tests/draw/painter_test.cpp):
#  - every SVG page document passes xmllint --noout (libxml2-utils);
#  - with the text rules (Style) in a style element, rsvg-convert (librsvg2-bin)
#    renders each page close to the Cairo test canvas's PNG of the same painting
#    (ImageMagick compare -metric RMSE, normalised 0..1, under 0.08: the glyph
#    paths match to the pixel, the rest is Pango hinting text differently from
#    the test canvas's Cairo text);
#  - tools/check/metastream.py walks every saved page drawing to its last byte.
# usage: tools/check/canvas_pages.sh [build-dir] [out-dir]
set -euo pipefail
build=${1:-build}
out=${2:-$(mktemp -d)}
mkdir -p "$out"
VM_PAINTER_OUT="$out" "$build/bin/test_draw" --gtest_filter='Painter.*' | grep -E "identical|FAILED" || true
fail=0
for svg in "$out"/page-*.svg; do
  xmllint --noout "$svg" || { echo "not well-formed: $svg"; fail=1; }
done
echo "xmllint: $(ls "$out"/page-*.svg | wc -l) pages checked"
worst=0
for svg in "$out"/page-*.svg; do
  base=${svg%.svg}
  # The page document with the text classes in a style element.
  { sed -n '1s/^\(<svg[^>]*>\).*/\1/p' "$svg"; printf '<style>'; cat "$out/style.css"; printf '</style>';
    sed '1s/^<svg[^>]*>//' "$svg"; } > "$base-styled.svg"
  rsvg-convert -b white -o "$base-rsvg.png" "$base-styled.svg"
  rmse=$(compare -metric RMSE "$base.png" "$base-rsvg.png" "$base-diff.png" 2>&1 >/dev/null | sed 's/.*(\(.*\)).*/\1/' || true)
  echo "$(basename "$base"): RMSE $rmse"
  worst=$(/usr/bin/python3 -c "print(max($worst, $rmse))")
done
echo "worst RMSE: $worst"
/usr/bin/python3 "$(dirname "$0")/metastream.py" "$out"/page-*.meta | tail -3
/usr/bin/python3 -c "import sys; sys.exit(0 if $worst < 0.08 else 1)" || { echo "RMSE above 0.08"; fail=1; }
exit $fail
