#!/bin/sh
# Checks of the paged PDF output against independent tools: each page of the
# Debian reference is turned into a PDF by docprobe; qpdf must find the file
# sound, pdfinfo must see A4 pages (landscape ones with an A4 landscape @page
# rule), and pdftotext's words (-raw: in the order they were drawn, hyphens at
# line ends kept) must come in the order of the page's own text, chromium's
# innerText. Chromium's own print of the page is scored the same way beside it
# (its page count too), so the figure shows what a browser's print reaches.
#
#   tools/check/pdf_pages.sh [build dir] [pages...]
# Prints one line per page: name, pages, page size, words matched in order.
set -eu
BUILD=${1:-build}
shift 2>/dev/null || true
DOCS=/usr/share/debian-reference
PAGES=${*:-"$DOCS/ch01.en.html $DOCS/ch02.en.html $DOCS/ch09.en.html"}
HERE=$(cd "$(dirname "$0")/../golden" && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
LAND="$OUT/landscape.css"
echo '@page {size: A4 landscape}' > "$LAND"
CHROMIUM=$(command -v chromium-headless-shell || command -v chromium || true)
for P in $PAGES; do
  N=$(basename "$P" .html)
  "$BUILD/bin/docprobe" pdf --out "$OUT/$N.pdf" "$P" > /dev/null
  # Exit 3 is "succeeded with warnings" (Cairo repeats a key in some resource
  # dictionaries); anything else is a broken file.
  RC=0
  qpdf --check "$OUT/$N.pdf" > /dev/null 2>&1 || RC=$?
  [ "$RC" -eq 0 ] || [ "$RC" -eq 3 ] || { echo "$N: qpdf --check failed ($RC)"; exit 1; }
  SIZE=$(pdfinfo "$OUT/$N.pdf" | sed -n 's/^Page size: *//p')
  COUNT=$(pdfinfo "$OUT/$N.pdf" | sed -n 's/^Pages: *//p')
  "$BUILD/bin/docprobe" pdf --css "$LAND" --out "$OUT/$N-l.pdf" "$P" > /dev/null
  LSIZE=$(pdfinfo "$OUT/$N-l.pdf" | sed -n 's/^Page size: *//p')
  pdftotext -raw -enc UTF-8 "$OUT/$N.pdf" "$OUT/$N.txt"
  if [ -z "$CHROMIUM" ]; then
    echo "$N: $COUNT pages, $SIZE; landscape $LSIZE; no chromium for the text order"
    continue
  fi
  # innerText of the page as chromium lays it out (its sheets read from the
  # page's folder through a base element).
  /usr/bin/python3 - "$P" "$HERE" > "$OUT/$N.ref" <<'PY'
import html, re, sys
sys.path.insert(0, sys.argv[2])
from chromium_page import pre_text
src = open(sys.argv[1], encoding="utf-8", errors="replace").read()
base = '<base href="file://%s/">' % sys.argv[1].rsplit("/", 1)[0]
src = re.sub(r"(?i)<head[^>]*>", lambda m: m.group(0) + base, src, count=1)
script = ('<script>window.addEventListener("load",function(){var p=document.createElement("pre");'
          'p.id="innertext";p.textContent=document.body.innerText;document.documentElement.appendChild(p);});</script>')
src = re.sub(r"(?i)</body>", lambda m: script + m.group(0), src, count=1)
print(html.unescape(pre_text(src, "innertext")))
PY
  "$CHROMIUM" --no-sandbox --headless --disable-gpu --no-pdf-header-footer --print-to-pdf="$OUT/$N-c.pdf" \
    "file://$P" > /dev/null 2>&1
  pdftotext -raw -enc UTF-8 "$OUT/$N-c.pdf" "$OUT/$N-c.txt"
  CCOUNT=$(pdfinfo "$OUT/$N-c.pdf" | sed -n 's/^Pages: *//p')
  MATCH=$(/usr/bin/python3 - "$OUT/$N.txt" "$OUT/$N-c.txt" "$OUT/$N.ref" <<'PY'
import sys, difflib
def words(p):
    return open(p, encoding="utf-8", errors="replace").read().split()
ref = words(sys.argv[3])
def share(p):
    m = difflib.SequenceMatcher(None, words(p), ref, autojunk=False)
    return 100.0 * sum(x.size for x in m.get_matching_blocks()) / max(1, len(ref))
print("%.1f%% of %d words (chromium's print %.1f%%)" % (share(sys.argv[1]), len(ref), share(sys.argv[2])))
PY
)
  echo "$N: $COUNT pages (chromium $CCOUNT), $SIZE; landscape $LSIZE; text in order $MATCH"
done
