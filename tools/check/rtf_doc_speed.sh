#!/bin/sh
# The RTF document's speed on a 20 MB LibreOffice export of a long python-docx
# document (headings, formatted runs, lists, tables with merged cells, PNG pictures):
# bench_convert runs GetStyledHTML, pandoc -f rtf -t html and unrtf --html over the
# same file in one run, and /usr/bin/time gives officeprobe's peak memory.
#
#   tools/check/rtf_doc_speed.sh [build]
set -e
BUILD=${1:-build}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 - "$T" <<'PY'
import sys, docx
from docx.shared import Inches, RGBColor
from PIL import Image
t = sys.argv[1]
Image.new("RGB", (64, 32), (200, 30, 30)).save(t + "/pic.png")
words = open("/usr/share/common-licenses/GPL-3").read().split()
d = docx.Document()
for part in range(40):
    d.add_heading("Part %d" % part, 1)
    for n in range(6):
        chunk = words[(part * 300 + n * 50) % 5000:][:50]
        p = d.add_paragraph(" ".join(chunk[:20]) + " ")
        p.add_run(" ".join(chunk[20:30]) + " ").bold = True
        r = p.add_run(" ".join(chunk[30:]))
        r.italic = True
        r.font.color.rgb = RGBColor(0x20, 0x40, 0xA0)
    for n in range(4):
        d.add_paragraph("item %d of part %d" % (n, part), style="List Bullet" if n % 2 else "List Number")
    tab = d.add_table(rows=6, cols=4)
    tab.style = "Table Grid"
    for r in range(6):
        for c in range(4):
            tab.cell(r, c).text = "r%dc%d %s" % (r, c, words[(part + r * 4 + c) % 5000])
    tab.cell(0, 0).merge(tab.cell(0, 1))
    tab.cell(2, 3).merge(tab.cell(5, 3))
    d.add_picture(t + "/pic.png", width=Inches(0.7))
d.save(t + "/long.docx")
PY
soffice --headless --convert-to rtf --outdir "$T" "$T/long.docx" > /dev/null 2>&1
/usr/bin/python3 "$(dirname "$0")/rtf_repeat_body.py" "$T/long.rtf" "$T/big.rtf" 20
BUILD=$(cd "$BUILD" && pwd)
(cd "$T" && RTF_BENCH_FILE="$T/big.rtf" "$BUILD/bin/bench_convert" --benchmark_filter='RTFStyledHTML|PandocHTML|UnrtfHTML')
/usr/bin/time -f 'officeprobe: %e s, peak %M KB' "$BUILD/bin/officeprobe" "$T/big.rtf" > /dev/null
/usr/bin/time -f 'pandoc: %e s, peak %M KB' pandoc -f rtf -t html "$T/big.rtf" > /dev/null
# unrtf writes the pictures it finds into the working folder.
(cd "$T" && /usr/bin/time -f 'unrtf: %e s, peak %M KB' -o "$T/unrtf.time" unrtf --html "$T/big.rtf" > /dev/null 2>&1)
cat "$T/unrtf.time"
