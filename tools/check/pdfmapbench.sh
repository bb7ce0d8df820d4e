#!/usr/bin/env bash
# Speed of the PDF character maps and colour conversions beside python tools, in
# one run: every ToUnicode map of a PDF with some thousand distinct CJK
# characters (pango-view in Unifont; cairo writes one map per font subset) read
# by bench_pdf and by python3-pdfminer; DeviceCMYK and Indexed conversion of a
# 4000x3000 picture by bench_pdf and python3-pil's Image.convert('RGB').
#   tools/check/pdfmapbench.sh [build-dir]
# Needs: pango1.0-tools, fonts-unifont, python3-pdfminer, python3-pil, qpdf.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir"
pdf=$dir/cjk-maps.pdf
if [ ! -s "$pdf" ]; then
  /usr/bin/python3 -c "
import sys
chars = [chr(c) for c in range(0x4E00, 0x4E00 + 3000)]
for i in range(0, len(chars), 40):
    print(''.join(chars[i:i + 40]))
" > "$dir/cjk.txt"
  pango-view --no-display --font="Unifont 10" -o "$dir/cjk-raw.pdf" "$dir/cjk.txt"
  qpdf --object-streams=disable "$dir/cjk-raw.pdf" "$pdf"
fi
/usr/bin/python3 - "$pdf" <<'PY'
import io, sys, time
from pdfminer.pdfparser import PDFParser
from pdfminer.pdfdocument import PDFDocument
from pdfminer.pdftypes import resolve1, PDFStream
from pdfminer.cmapdb import CMapParser, FileUnicodeMap
with open(sys.argv[1], "rb") as f:
    doc = PDFDocument(PDFParser(f))
    maps = []
    for xref in doc.xrefs:
        for objid in xref.get_objids():
            try:
                o = resolve1(doc.getobj(objid))
            except Exception:
                continue
            if isinstance(o, dict) and "ToUnicode" in o:
                s = resolve1(o["ToUnicode"])
                if isinstance(s, PDFStream):
                    maps.append(s.get_data())
best = None
for _ in range(5):
    t0 = time.perf_counter()
    n = 0
    for m in maps:
        cm = FileUnicodeMap()
        CMapParser(cm, io.BytesIO(m)).run()
        n += len(cm.cid2unichr)
    t = time.perf_counter() - t0
    best = t if best is None else min(best, t)
print("pdfminer: %d ToUnicode maps, %d codes: best of 5 %.1f ms" % (len(maps), n, best * 1000))
PY
/usr/bin/python3 - <<'PY'
import time
from PIL import Image
W, H = 4000, 3000
cmyk = bytes((i * 7 + i // 4000 * 3) % 256 for i in range(W * H * 4))
pix = bytes((i * 7 + i // 4000 * 3) % 256 for i in range(W * H))
a = Image.frombytes("CMYK", (W, H), cmyk)
p = Image.frombytes("P", (W, H), pix)
p.putpalette([(i * 5) % 256 for i in range(768)])
for name, im in (("CMYK", a), ("P", p)):
    best = cpu = None
    for _ in range(5):
        t0, c0 = time.perf_counter(), time.process_time()
        im.convert("RGB")
        t, c = time.perf_counter() - t0, time.process_time() - c0
        best = t if best is None else min(best, t)
        cpu = c if cpu is None else min(cpu, c)
    # CPU time too: bench_pdf's CPU column is the figure to set beside it on a busy machine.
    print("python3-pil %s -> RGB 4000x3000: best of 5 %.1f ms, CPU %.1f ms" % (name, best * 1000, cpu * 1000))
PY
VM_PDF_MAPS_FILE=$pdf "$build/bin/bench_pdf" --benchmark_filter='ToUnicode|4000x3000' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
