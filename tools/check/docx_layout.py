#!/usr/bin/python3
"""Checks the DOCX reader's sections, running headers and footers and tables
(officeprobe --html) against the package as python3-docx writes and reads it:

- two sections with different page sizes, margins, headers and footers: one
  doc-section element per section start; its margins equal python3-docx's
  section margins (EMU / 9525 px, whole pixels); each pageheader/pagefooter
  div's text equals the text of the header or footer part its id names;
- a 4 x 3 table with horizontal and vertical merges: each cell's colspan equals
  its w:gridSpan and each rowspan the number of rows its w:vMerge restart runs
  over; the col widths equal w:gridCol / 15 px;
- with --pdf FOLDER: LibreOffice's PDF of the same package and pdftotext per page,
  to look at the header and footer text of each page.

    tools/check/docx_layout.py [--pdf FOLDER] [build-folder]
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from xml.etree import ElementTree as ET

import docx
import html5lib
from docx.enum.section import WD_ORIENT
from docx.shared import Inches, Pt

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
X = "{http://www.w3.org/1999/xhtml}"


def make(path):
    d = docx.Document()
    s1 = d.sections[0]
    s1.page_width, s1.page_height = Inches(8.5), Inches(11)
    s1.left_margin = s1.right_margin = Inches(1)
    s1.header.paragraphs[0].text = "Header of section one"
    s1.footer.paragraphs[0].text = "Footer of section one"
    d.add_paragraph("Body of section one.")
    t = d.add_table(rows=4, cols=3)
    for r in range(4):
        for c in range(3):
            t.cell(r, c).text = "r%dc%d" % (r, c)
    t.cell(0, 0).merge(t.cell(0, 1))    # horizontal
    t.cell(1, 2).merge(t.cell(3, 2))    # vertical over three rows
    t.cell(2, 0).merge(t.cell(3, 1))    # both
    s2 = d.add_section()
    s2.orientation = WD_ORIENT.LANDSCAPE
    s2.page_width, s2.page_height = Inches(11), Inches(8.5)
    s2.left_margin = s2.right_margin = Inches(0.5)
    s2.top_margin = Inches(0.75)
    s2.header.is_linked_to_previous = False
    s2.header.paragraphs[0].text = "Header of section two"
    s2.footer.is_linked_to_previous = False
    s2.footer.paragraphs[0].text = "Footer of section two"
    d.add_paragraph("Body of section two.")
    d.save(path)


def text_of(el):
    return re.sub(r"\s+", " ", "".join(el.itertext())).strip()


def main():
    args = sys.argv[1:]
    pdf = None
    if args[:1] == ["--pdf"]:
        pdf, args = args[1], args[2:]
    build = args[0] if args else os.path.join(ROOT, "build")
    probe = os.path.join(build, "bin", "officeprobe")
    failures = 0

    def check(ok, what):
        nonlocal failures
        print(("ok   " if ok else "FAIL ") + what)
        failures += not ok

    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "layout.docx")
        make(path)
        html = subprocess.run([probe, "--html", path], check=True, capture_output=True).stdout.decode("utf-8")
        tree = html5lib.parse(html, namespaceHTMLElements=False)
        pkg = zipfile.ZipFile(path)
        rels = {}
        for rel in ET.fromstring(pkg.read("word/_rels/document.xml.rels")):
            rels[rel.get("Id")] = rel.get("Target")

        # Sections: margins and sizes against python3-docx.
        d = docx.Document(path)
        secs = tree.findall(".//doc-section")
        check(len(secs) == len(d.sections), "doc-section elements: %d, sections: %d" % (len(secs), len(d.sections)))
        for el, s in zip(secs, d.sections):
            want = "%dpx %dpx %dpx %dpx" % tuple(int(v / 9525) for v in
                                                 (s.top_margin, s.right_margin, s.bottom_margin, s.left_margin))
            check(el.get("margins") == want, "margins %s = %s" % (el.get("margins"), want))
            check(el.get("size") is not None, "size %s for %dx%d px" % (el.get("size"), s.page_width / 9525,
                                                                      s.page_height / 9525))
        # Running parts: the text of the part each div names.
        for cls in ("pageheader", "pagefooter"):
            divs = [e for e in tree.iter("div") if e.get("class") == cls]
            check(len(divs) > 0, "%s divs: %d" % (cls, len(divs)))
            for e in divs:
                part = ET.fromstring(pkg.read("word/" + rels[e.get("id")]))
                want = re.sub(r"\s+", " ", "".join(t.text or "" for t in part.iter(W + "t"))).strip()
                check(text_of(e) == want, "%s %s: %r = %r" % (cls, e.get("id"), text_of(e), want))

        # The table: spans and column widths against the XML.
        tbl = ET.fromstring(pkg.read("word/document.xml")).find(".//" + W + "tbl")
        rows = tbl.findall(W + "tr")
        grid = [[] for _ in rows]
        for r, tr in enumerate(rows):
            col = 0
            for tc in tr.findall(W + "tc"):
                pr = tc.find(W + "tcPr")
                span = pr.find(W + "gridSpan") if pr is not None else None
                vm = pr.find(W + "vMerge") if pr is not None else None
                n = int(span.get(W + "val")) if span is not None else 1
                grid[r].append((col, n, None if vm is None else (vm.get(W + "val") or "continue")))
                col += n
        want_cells = []
        for r, cells in enumerate(grid):
            for col, n, vm in cells:
                if vm == "continue":
                    continue
                span = 1
                if vm == "restart":
                    for below in grid[r + 1:]:
                        if any(c == col and v == "continue" for c, _, v in below):
                            span += 1
                        else:
                            break
                want_cells.append((n, span))
        table = tree.find(".//table")
        got_cells = [(int(td.get("colspan", "1")), int(td.get("rowspan", "1"))) for td in table.iter("td")]
        check(got_cells == want_cells, "cells (colspan, rowspan): %s = %s" % (got_cells, want_cells))
        want_cols = [round(int(g.get(W + "w")) / 15) for g in tbl.find(W + "tblGrid")]
        got_cols = [int(c.get("width")) for c in table.iter("col")]
        check(got_cols == want_cols, "col widths %s = %s" % (got_cols, want_cols))

        if pdf:
            os.makedirs(pdf, exist_ok=True)
            subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", pdf, path], check=True,
                           capture_output=True)
            pages = subprocess.run(["pdftotext", "-layout", os.path.join(pdf, "layout.pdf"), "-"], check=True,
                                   capture_output=True).stdout.decode().split("\f")
            for i, p in enumerate(pages):
                if p.strip():
                    lines = [l.strip() for l in p.splitlines() if l.strip()]
                    print("LibreOffice page %d: first %r, last %r" % (i + 1, lines[0], lines[-1]))
            with open(os.path.join(pdf, "layout.html"), "w", encoding="utf-8") as f:
                f.write(html)
    print("failures: %d" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
