#!/usr/bin/env bash
# Speed of a 1,000-page PDF (python3-cairo: 40 lines of text and one 300 x 200
# RGB picture a page) under /tmp/vellumary-bench: pdfprobe text beside
# pdftotext, and pdfprobe pictures (every page's HTML with its pictures as data
# URLs) beside pdfimages -png, in one run, with peak memory.
#   tools/check/pdf_thousand_pages.sh [build-dir]
# Needs: python3-cairo, poppler-utils, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir"
pdf=$dir/pages1000.pdf
[ -s "$pdf" ] || /usr/bin/python3 - "$pdf" <<'PY'
import random, sys
import cairo
random.seed(3)
words = ("paper picture reader stream glyph vector column table figure margin page number "
         "letter word line text image filter").split()
s = cairo.PDFSurface(sys.argv[1], 595, 842)
c = cairo.Context(s)
c.select_font_face("DejaVu Sans")
c.set_font_size(10)
for p in range(1000):
    for line in range(40):
        c.move_to(50, 60 + line * 14)
        c.show_text("%d.%d " % (p + 1, line + 1) + " ".join(random.choice(words) for _ in range(11)))
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, 300, 200)
    ic = cairo.Context(img)
    ic.set_source_rgb((p % 7) / 7, (p % 11) / 11, (p % 13) / 13)
    ic.paint()
    for k in range(30):
        ic.rectangle(random.randrange(300), random.randrange(200), random.randrange(80), random.randrange(60))
        ic.set_source_rgb(random.random(), random.random(), random.random())
        ic.fill()
    c.save()
    c.translate(150, 640)
    c.set_source_surface(img, 0, 0)
    c.paint()
    c.restore()
    c.show_page()
s.finish()
PY
. tools/check/timing.sh
probe=$build/bin/pdfprobe
echo "== pages1000.pdf: $(stat -c %s "$pdf") bytes"
echo "text:     pdfprobe $(best "$probe" text "$pdf")   peak $(peak "$probe" text "$pdf")"
echo "          pdftotext $(best pdftotext "$pdf" -)   peak $(peak pdftotext "$pdf" -)"
rm -rf "$dir/pages1000-images" && mkdir -p "$dir/pages1000-images"
echo "pictures: pdfprobe $(best "$probe" pictures "$pdf")   peak $(peak "$probe" pictures "$pdf")"
echo "          pdfimages -png $(best pdfimages -png "$pdf" "$dir/pages1000-images/i")   peak $(peak pdfimages -png "$pdf" "$dir/pages1000-images/i")"
