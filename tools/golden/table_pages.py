#!/usr/bin/python3
"""Writes tests/fixtures/render/table_pages.html and, from chromium's
--print-to-pdf of it (pdftotext per page), tests/fixtures/render/table_pages.txt:
for every page and every table with rows on it, the first and last body row
shown and whether the table's header row is there.

The page: a 300-row table with a header row and rows of mixed heights (one,
three lines and wrapped text; rows avoid breaks inside, as ours keep short rows
whole), a table that avoids breaks and moves whole to the next page, and a table
with a row taller than a page, A4 with 15 px margins. Every cell line carries a
word "tNrM" (table N, row M) and header cells "tNhead", which is how the rows
are found in chromium's text.

Run from the source root: /usr/bin/python3 tools/golden/table_pages.py
Lines: page (from 0), table id, first row, last row (body rows from 0), header
(1 or 0).
"""
import os
import re
import subprocess
import tempfile

HTML = "tests/fixtures/render/table_pages.html"
OUT = "tests/fixtures/render/table_pages.txt"


def write_page():
    rows = []
    for i in range(300):
        k = i % 7
        text = "t1r%d" % i
        if k == 3:
            text += " " + " ".join(["t1r%d wrapped words" % i] * 14)
        if k == 5:
            text += "<br>t1r%d second<br>t1r%d third" % (i, i)
        rows.append("<tr><td>t1r%d</td><td>%s</td><td>t1r%d end</td></tr>" % (i, text, i))
    avoid = "".join("<tr><td>t2r%d</td><td>t2r%d avoid</td></tr>" % (i, i) for i in range(30))
    tall = "<br>".join("t3r0 line %d" % n for n in range(90))
    html = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
@page { size: A4; margin: 15px }
body { margin: 0; font: 14px 'DejaVu Sans' }
table { border-collapse: separate; border-spacing: 2px; width: 100%% }
td, th { border: 1px solid #888; padding: 2px }
tr { page-break-inside: avoid }
td:first-child { width: 40px } td:last-child { width: 120px }
#t2 { page-break-inside: avoid }
#t3 tr { page-break-inside: auto }
p { margin: 0 }
</style></head><body>
<table id="t1"><thead><tr><th>t1head</th><th>t1head</th><th>t1head</th></tr></thead><tbody>
%s
</tbody></table>
<p>Between the tables.</p>
<table id="t2"><tbody>%s</tbody></table>
<table id="t3"><thead><tr><th>t3head</th></tr></thead><tbody>
<tr><td>t3r0 %s</td></tr><tr><td>t3r1 after</td></tr></tbody></table>
</body></html>
""" % ("\n".join(rows), avoid, tall)
    with open(HTML, "w", encoding="utf-8") as f:
        f.write(html)


def chromium_pages(pdf):
    n = int(re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], capture_output=True,
                                                         text=True, check=True).stdout).group(1))
    lines = []
    for p in range(n):
        text = subprocess.run(["pdftotext", "-f", str(p + 1), "-l", str(p + 1), pdf, "-"],
                              capture_output=True, text=True, check=True).stdout
        seen = {}
        for t, r in re.findall(r"\bt(\d)r(\d+)\b", text):
            seen.setdefault(t, []).append(int(r))
        for t in sorted(seen):
            head = 1 if ("t%shead" % t) in text else 0
            lines.append("%d\tt%s\t%d\t%d\t%d" % (p, t, min(seen[t]), max(seen[t]), head))
    return lines


if __name__ == "__main__":
    write_page()
    with tempfile.TemporaryDirectory() as d:
        pdf = os.path.join(d, "out.pdf")
        subprocess.run(["chromium-headless-shell", "--no-sandbox", "--headless", "--disable-gpu",
                        "--no-pdf-header-footer", "--print-to-pdf=" + pdf,
                        "file://" + os.path.abspath(HTML)], capture_output=True, check=True)
        lines = chromium_pages(pdf)
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
