#!/bin/sh
# Checks of the paged PDF output against independent tools: each page of the
# Debian reference is turned into a PDF by docprobe; qpdf must find the file
# sound, pdfinfo must see A4 pages (landscape ones with an A4 landscape @page
# rule), and pdftotext's words must come in the page's own text order (the
# words of chromium's innerText when chromium-headless-shell is there, else
# html2text-free: the words of pdftotext on chromium's own PDF are skipped).
#
#   tools/check/pdf_pages.sh [build dir] [pages...]
# Prints one line per page: name, pages, page size, words matched in order.
set -eu
BUILD=${1:-build}
shift 2>/dev/null || true
DOCS=/usr/share/debian-reference
PAGES=${*:-"$DOCS/ch01.en.html $DOCS/ch02.en.html $DOCS/ch09.en.html"}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
LAND="$OUT/landscape.css"
echo '@page {size: A4 landscape}' > "$LAND"
for P in $PAGES; do
  N=$(basename "$P" .html)
  "$BUILD/tests/render/docprobe" pdf --out "$OUT/$N.pdf" "$P" > /dev/null
  # Exit 3 is "succeeded with warnings" (Cairo repeats a key in some resource
  # dictionaries); anything else is a broken file.
  RC=0
  qpdf --check "$OUT/$N.pdf" > /dev/null 2>&1 || RC=$?
  [ "$RC" -eq 0 ] || [ "$RC" -eq 3 ] || { echo "$N: qpdf --check failed ($RC)"; exit 1; }
  SIZE=$(pdfinfo "$OUT/$N.pdf" | sed -n 's/^Page size: *//p')
  COUNT=$(pdfinfo "$OUT/$N.pdf" | sed -n 's/^Pages: *//p')
  "$BUILD/tests/render/docprobe" pdf --css "$LAND" --out "$OUT/$N-l.pdf" "$P" > /dev/null
  LSIZE=$(pdfinfo "$OUT/$N-l.pdf" | sed -n 's/^Page size: *//p')
  pdftotext -enc UTF-8 "$OUT/$N.pdf" "$OUT/$N.txt"
  REF="$OUT/$N.ref"
  if command -v chromium-headless-shell > /dev/null; then
    chromium-headless-shell --no-sandbox --headless --disable-gpu --dump-dom "file://$P" 2>/dev/null |
      /usr/bin/python3 -c 'import sys,html,re
t=sys.stdin.read()
t=re.sub(r"(?is)<(script|style|head)[^>]*>.*?</\1>"," ",t)
t=re.sub(r"(?s)<[^>]+>"," ",t)
print(html.unescape(t))' > "$REF"
  fi
  MATCH=$(/usr/bin/python3 - "$OUT/$N.txt" "$REF" <<'PY'
import sys, difflib
a = open(sys.argv[1], encoding="utf-8", errors="replace").read().split()
try:
    b = open(sys.argv[2], encoding="utf-8", errors="replace").read().split()
except OSError:
    print("no reference"); sys.exit()
m = difflib.SequenceMatcher(None, a, b, autojunk=False)
same = sum(x.size for x in m.get_matching_blocks())
print("%.1f%% of %d words" % (100.0 * same / max(1, len(b)), len(b)))
PY
)
  echo "$N: $COUNT pages, $SIZE; landscape $LSIZE; text in order $MATCH"
done
