#!/usr/bin/env bash
# HTML rendered by the image service (tools/imageprobe) against reference tools:
# a sample page's PNG at its A4 size (794 x 1123) and fitted to 100 px wide
# (100 x 141, identify); its SVG passes xmllint and, drawn by rsvg-convert, is
# close to the PNG; the PNG is close to chromium's screenshot of the same page at
# the same size (RMSE, compare). With debian-reference installed, every SVG page of
# ch01 passes xmllint and page 4 drawn by rsvg-convert is close to its PNG.
# The RMSE floors are what the renderings reached when the check was written,
# with a margin: text antialiasing and half-pixel borders differ between renderers.
# Needs imagemagick, librsvg2-bin, libxml2-utils and chromium-headless-shell, and
# a build in build/ (or BUILD=dir).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
for t in identify compare rsvg-convert xmllint chromium-headless-shell; do
  command -v $t >/dev/null || { echo "needs $t" >&2; exit 2; }
done
cmake --build "$BUILD" --target imageprobe >/dev/null || exit 2
PROBE=$(realpath "$BUILD/bin/imageprobe")
OUT=$(realpath "$BUILD")/html_images
rm -rf "$OUT"; mkdir -p "$OUT"
fails=0
check() { if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails+1)); fi; }
# RMSE (0..1) of two pictures below a floor.
close() {
  local r; r=$(compare -metric RMSE "$2" "$3" null: 2>&1 | sed -n "s/.*(\(.*\)).*/\1/p")
  if awk "BEGIN{exit !($r < $4)}"; then echo "ok   $1 (RMSE $r)"; else echo "FAIL $1: RMSE $r, floor $4"; fails=$((fails+1)); fi
}
cat > "$OUT/page.html" <<'HTML'
<html><head><style>
@page { margin: 0 }
body { margin: 20px; font-family: 'DejaVu Sans'; font-size: 16px; }
h1 { font-size: 28px; color: #204080; }
.box { background: #e0f0ff; border: 2px solid #4080c0; padding: 10px; width: 300px; }
</style></head><body>
<h1>Printed heading</h1>
<p>The quick brown fox jumps over the lazy dog. Lorem ipsum dolor sit amet, consectetur adipiscing elit,
sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>
<div class="box">A framed box with a light background.</div>
<ul><li>First item</li><li>Second item</li></ul>
</body></html>
HTML
size() { identify -format "%wx%h" "$1"; }
"$PROBE" png "$OUT/page.html" 0 0 0 "$OUT/page.png"
check "page picture size" "$(size "$OUT/page.png")" 794x1123
"$PROBE" png "$OUT/page.html" 0 100 0 "$OUT/page100.png"
check "fitted to 100 px wide" "$(size "$OUT/page100.png")" 100x141
check "no page 2" "$("$PROBE" png "$OUT/page.html" 1 0 0 "$OUT/none.png" 2>&1)" "no such page"
"$PROBE" svg "$OUT/page.html" "$OUT/page" >/dev/null
check "svg is well-formed" "$(xmllint --noout "$OUT/page-1.svg" 2>&1)" ""
rsvg-convert -b white -w 794 -h 1123 "$OUT/page-1.svg" -o "$OUT/page-svg.png"
close "svg drawn by rsvg-convert" "$OUT/page.png" "$OUT/page-svg.png" 0.035
chromium-headless-shell --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=794,1123 \
  --screenshot="$OUT/page-chromium.png" "file://$OUT/page.html" >/dev/null 2>&1
close "chromium's screenshot" "$OUT/page.png" "$OUT/page-chromium.png" 0.02
CH=/usr/share/debian-reference/ch01.en.html
if [ -f "$CH" ]; then
  n=$("$PROBE" svg "$CH" "$OUT/ch01" | cut -d" " -f1)
  bad=0
  for f in "$OUT"/ch01-*.svg; do xmllint --noout "$f" 2>/dev/null || bad=$((bad + 1)); done
  check "ch01: $n svg pages well-formed" "$bad" 0
  "$PROBE" png "$CH" 3 0 0 "$OUT/ch01-p4.png"
  rsvg-convert -b white -w 794 -h 1123 "$OUT/ch01-4.svg" -o "$OUT/ch01-p4-svg.png"
  close "ch01 page 4 svg drawn by rsvg-convert" "$OUT/ch01-p4.png" "$OUT/ch01-p4-svg.png" 0.1
fi
exit $fails
