#!/usr/bin/env bash
# Picture speed: a PDF of 40 Flate-coded 3000 x 2000 RGB pictures (pycairo) and
# one of 100 A4 Group 4 fax pages at 300 dpi (python3-pil TIFFs wrapped by hand)
# under /tmp/vellumary-bench, then in one run: bench_pdf's Prepare benchmarks
# beside pdfimages -png of the first file and python3-pil decoding the TIFFs of
# the second, with peak memory.
#   tools/check/pdf_images_bench.sh [build-dir]
# Needs: python3-cairo, python3-pil, poppler-utils, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir/fax"
[ -s "$dir/images40.pdf" ] || /usr/bin/python3 - "$dir/images40.pdf" <<'PY'
import math, sys
import cairo
s = cairo.PDFSurface(sys.argv[1], 600, 400)
c = cairo.Context(s)
for i in range(40):
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, 3000, 2000)
    ic = cairo.Context(img)
    g = cairo.LinearGradient(0, 0, 3000, 2000)
    g.add_color_stop_rgb(0, (i % 7) / 7, 0.2, 0.8)
    g.add_color_stop_rgb(1, 0.9, (i % 5) / 5, 0.1)
    ic.set_source(g)
    ic.paint()
    for k in range(200):
        ic.arc((k * 37 * (i + 1)) % 3000, (k * 53) % 2000, 20 + k % 60, 0, 2 * math.pi)
        ic.set_source_rgb((k % 3) / 2, (k % 5) / 4, (k % 7) / 6)
        ic.fill()
    c.save()
    c.scale(0.2, 0.2)
    c.set_source_surface(img, 0, 0)
    c.paint()
    c.restore()
    c.show_page()
s.finish()
PY
[ -s "$dir/fax100.pdf" ] || /usr/bin/python3 - "$dir/fax100.pdf" "$dir/fax" <<'PY'
import random, sys
from PIL import Image, ImageDraw, TiffImagePlugin
# One strip a page: the strip is the picture's whole coded data.
TiffImagePlugin.STRIP_SIZE = 1 << 30
out, folder = sys.argv[1], sys.argv[2]
random.seed(1)
w, h = 2481, 3508
objs = {1: b"<</Type/Catalog/Pages 2 0 R>>"}
kids = []
for p in range(100):
    im = Image.new("1", (w, h), 1)
    d = ImageDraw.Draw(im)
    for line in range(60):
        y = 150 + line * 55
        x = 150
        while x < w - 300:
            word = random.randrange(40, 220)
            d.rectangle([x, y, x + word, y + 30], fill=0)
            x += word + 30
    tif = "%s/page%03d.tif" % (folder, p)
    im.save(tif, compression="group4")
    t = Image.open(tif)
    raw = open(tif, "rb").read()
    strip = b"".join(raw[o:o + c] for o, c in zip(t.tag_v2[273], t.tag_v2[279]))
    n = 3 + p * 3
    objs[n] = b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Resources<</XObject<</Im0 %d 0 R>>>>/Contents %d 0 R>>" % (n + 1, n + 2)
    objs[n + 1] = (b"<</Type/XObject/Subtype/Image/Width %d/Height %d/ColorSpace/DeviceGray/BitsPerComponent 1"
                   b"/Filter/CCITTFaxDecode/DecodeParms<</K -1/Columns %d/Rows %d/BlackIs1 true>>/Length %d>>stream\n"
                   % (w, h, w, h, len(strip)) + strip + b"\nendstream")
    content = b"q 595 0 0 842 0 0 cm /Im0 Do Q"
    objs[n + 2] = b"<</Length %d>>stream\n%s\nendstream" % (len(content), content)
    kids.append(b"%d 0 R" % n)
objs[2] = b"<</Type/Pages/Kids[" + b" ".join(kids) + b"]/Count 100>>"
data = b"%PDF-1.7\n"
offs = {}
for n in sorted(objs):
    offs[n] = len(data)
    data += b"%d 0 obj\n" % n + objs[n] + b"\nendobj\n"
x = len(data)
data += b"xref\n0 %d\n0000000000 65535 f \n" % (max(objs) + 1)
for n in range(1, max(objs) + 1):
    data += b"%010d 00000 n \n" % offs[n]
data += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (max(objs) + 1, x)
open(out, "wb").write(data)
PY
. tools/check/timing.sh
echo "== images40.pdf: $(stat -c %s "$dir/images40.pdf") bytes"
rm -rf "$dir/pdfimages" && mkdir -p "$dir/pdfimages"
echo "pdfimages -png:        $(best pdfimages -png "$dir/images40.pdf" "$dir/pdfimages/i")   peak $(peak pdfimages -png "$dir/images40.pdf" "$dir/pdfimages/i")"
echo "== fax100.pdf: $(stat -c %s "$dir/fax100.pdf") bytes"
pil() { /usr/bin/python3 -c "
import glob
from PIL import Image
for f in sorted(glob.glob('$dir/fax/*.tif')): Image.open(f).load()"; }
echo "python3-pil decode:    $(best pil)   peak $(peak /usr/bin/python3 -c "
import glob
from PIL import Image
for f in sorted(glob.glob('$dir/fax/*.tif')): Image.open(f).load()")"
/usr/bin/time -f "bench_pdf peak %MkB" "$build/bin/bench_pdf" --benchmark_filter=Prepare
