#!/bin/sh
# The DOCX reader's speed on a 300-page python-docx document (headings, formatted
# runs, lists, tables): bench_convert runs text-only reading, the styled HTML and
# pandoc -f docx -t plain / html over the same file in one run, and /usr/bin/time
# gives the peak memory of officeprobe and pandoc. With "tables": a document of
# 200 tables of 50 rows (merged cells in every table) instead.
#
#   tools/check/docx_speed.sh [build] [tables]
set -e
BUILD=${1:-build}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 - "$T" "${2:-}" <<'PY'
import sys, docx
from docx.shared import RGBColor
t = sys.argv[1]
words = open("/usr/share/common-licenses/GPL-3").read().split()
d = docx.Document()
if sys.argv[2] == "tables":
    for n in range(200):
        d.add_paragraph("Table %d" % n)
        tab = d.add_table(rows=50, cols=4)
        tab.style = "Table Grid"
        for r, row in enumerate(tab.rows):
            for c, cell in enumerate(row.cells):
                cell.text = words[(n * 200 + r * 4 + c) % 5000]
        tab.cell(0, 0).merge(tab.cell(0, 1))
        tab.cell(1, 3).merge(tab.cell(20, 3))
    d.save(t + "/long.docx")
    sys.exit(0)
for part in range(300):
    d.add_heading("Part %d" % part, 1)
    for n in range(8):
        chunk = words[(part * 400 + n * 50) % 5000:][:50]
        p = d.add_paragraph(" ".join(chunk[:20]) + " ")
        p.add_run(" ".join(chunk[20:30]) + " ").bold = True
        r = p.add_run(" ".join(chunk[30:]))
        r.italic = True
        r.font.color.rgb = RGBColor(0x20, 0x40, 0xA0)
    for n in range(4):
        d.add_paragraph("item %d of part %d" % (n, part), style="List Bullet" if n % 2 else "List Number")
    tab = d.add_table(rows=3, cols=3)
    tab.style = "Table Grid"
    for r in range(3):
        for c in range(3):
            tab.cell(r, c).text = "r%dc%d %s" % (r, c, words[(part + r * 3 + c) % 5000])
    d.add_page_break()
d.save(t + "/long.docx")
PY
BUILD=$(cd "$BUILD" && pwd)
DOCX_BENCH_FILE="$T/long.docx" "$BUILD/bin/bench_convert" --benchmark_filter='BM_DOCX'
/usr/bin/time -f 'officeprobe --text: %e s, peak %M KB' "$BUILD/bin/officeprobe" --text "$T/long.docx" > /dev/null
/usr/bin/time -f 'officeprobe --html: %e s, peak %M KB' "$BUILD/bin/officeprobe" --html "$T/long.docx" > /dev/null
/usr/bin/time -f 'pandoc -t plain: %e s, peak %M KB' pandoc -f docx -t plain "$T/long.docx" > /dev/null
/usr/bin/time -f 'pandoc -t html: %e s, peak %M KB' pandoc -f docx -t html "$T/long.docx" > /dev/null
