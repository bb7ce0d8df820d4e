#!/bin/sh
# Page counts of the paged PDF output beside chromium's print-to-pdf and
# weasyprint for the same HTML and the same @page rule (A4, 2 cm margins): each
# Debian reference page is printed by docprobe (the rule as a user sheet) and by
# the two tools (the rule written into a copy of the page whose base is the
# original folder, so its linked style sheet still applies). Prints one line per
# page: the three counts and our count as a share of each.
#
#   tools/check/pdf_pagecount.sh [build dir] [pages...]
set -eu
BUILD=${1:-build}
shift 2>/dev/null || true
DOCS=/usr/share/debian-reference
PAGES=${*:-"$DOCS/ch01.en.html $DOCS/ch02.en.html $DOCS/ch09.en.html"}
RULE='@page {size: A4; margin: 2cm}'
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
echo "$RULE" > "$OUT/rule.css"
pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
for P in $PAGES; do
  N=$(basename "$P" .html)
  sed "s|<head>|<head><base href=\"file://$(dirname "$(realpath "$P")")/\"><style>$RULE</style>|" "$P" > "$OUT/$N.html"
  "$BUILD/bin/docprobe" pdf --css "$OUT/rule.css" --out "$OUT/$N-ours.pdf" "$P" > /dev/null
  chromium-headless-shell --no-sandbox --headless --disable-gpu --no-pdf-header-footer \
    --print-to-pdf="$OUT/$N-chromium.pdf" "$OUT/$N.html" > /dev/null 2>&1
  weasyprint -q "$OUT/$N.html" "$OUT/$N-weasyprint.pdf" 2> /dev/null
  O=$(pages "$OUT/$N-ours.pdf") C=$(pages "$OUT/$N-chromium.pdf") W=$(pages "$OUT/$N-weasyprint.pdf")
  echo "$N: ours $O, chromium $C ($(echo "scale=2; $O / $C" | bc)), weasyprint $W ($(echo "scale=2; $O / $W" | bc))"
done
