#!/usr/bin/python3
"""Graphic frames of an office suite's own PPTX against the reader.

Writes a flat ODF presentation with a table slide (a merged cell, a cell of
three paragraphs) and a chart slide (columns of two series), converts it with
`soffice --headless --convert-to pptx`, reads it with `officeprobe --html`, and
checks: the table's tr and td counts equal a:tr and the a:tc cells that are not
covered by a merge; each cell's text holds all of its a:p texts in order; the
chart slide holds one drawn chart (an svg) at the frame's size; the cells of the
third slide, anchored at the top, middle and bottom, are aligned as the suite's
a:tcPr anchors say. Then it renders
both for looking: our HTML through chromium-headless-shell, the suite's own
PDF through pdftoppm (OUT_DIR/ours-N.png, OUT_DIR/suite-N.png).

    tools/check/pptx_frames.py BUILD_DIR [OUT_DIR]
"""
import html5lib
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/pptx_frames"
NS = {"a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
      "c": "http://schemas.openxmlformats.org/drawingml/2006/chart"}

CELLS = [["Region", "Q1", "Q2"],
         ["North", "10", "12"],
         ["South & East", ["7", "(revised)", "final"], "9"]]
SERIES = [("Sales", [10, 12, 9]), ("Costs", [7, 8, 6])]
CATEGORIES = ["Jan", "Feb", "Mar"]


def esc(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def table_frame():
    rows = []
    for r, row in enumerate(CELLS):
        cells = []
        for c, v in enumerate(row):
            paras = v if isinstance(v, list) else [v]
            span = ' table:number-columns-spanned="2"' if (r, c) == (0, 1) else ""
            cells.append('<table:table-cell%s>%s</table:table-cell>' % (
                span, "".join("<text:p>%s</text:p>" % esc(p) for p in paras)))
            if span:
                cells.append("<table:covered-table-cell/>")
        if r == 0:
            cells = cells[:3]
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cells))
    return ('<draw:frame svg:x="2cm" svg:y="3cm" svg:width="18cm" svg:height="6cm"><table:table>'
            '<table:table-column table:number-columns-repeated="3"/>%s</table:table></draw:frame>' % "".join(rows))


def chart_frame():
    header = '<table:table-cell><text:p/></table:table-cell>' + "".join(
        '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % s for s, _ in SERIES)
    body = ""
    for i, cat in enumerate(CATEGORIES):
        body += ('<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
                 % cat + "".join('<table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p>'
                                 '</table:table-cell>' % (v[i], v[i]) for _, v in SERIES) + "</table:table-row>")
    series = "".join('<chart:series chart:class="chart:bar" chart:values-cell-range-address="local-table.$%s$2:.$%s$4" '
                     'chart:label-cell-address="local-table.$%s$1"/>' % (col, col, col) for col in "BC")
    return ('<draw:frame svg:x="2cm" svg:y="2cm" svg:width="16cm" svg:height="10cm"><draw:object>'
            '<office:document office:mimetype="application/vnd.oasis.opendocument.chart" office:version="1.3">'
            '<office:body><office:chart><chart:chart chart:class="chart:bar" svg:width="16cm" svg:height="10cm">'
            '<chart:legend chart:legend-position="end"/>'
            '<chart:plot-area table:cell-range-address="local-table.$A$1:.$C$4" chart:data-source-has-labels="both">'
            '<chart:axis chart:dimension="x" chart:name="primary-x"><chart:categories '
            'table:cell-range-address="local-table.$A$2:.$A$4"/></chart:axis>'
            '<chart:axis chart:dimension="y" chart:name="primary-y"/>%s</chart:plot-area>'
            '<table:table table:name="local-table"><table:table-header-columns><table:table-column/>'
            '</table:table-header-columns><table:table-columns><table:table-column table:number-columns-repeated="2"/>'
            '</table:table-columns><table:table-header-rows><table:table-row>%s</table:table-row></table:table-header-rows>'
            '<table:table-rows>%s</table:table-rows></table:table></chart:chart></office:chart></office:body>'
            '</office:document></draw:object></draw:frame>' % (series, header, body))


ANCHORS = ["top", "middle", "bottom"]
# The suite's cell anchors and the CSS they stand for.
ANCHOR_CSS = {"t": "top", "ctr": "middle", "b": "bottom"}


def anchor_styles():
    return "".join('<style:style style:name="v%s" style:family="table-cell"><style:graphic-properties '
                   'draw:textarea-vertical-align="%s"/></style:style>' % (v, v) for v in ANCHORS)


def anchor_frame():
    """A table of one tall row, its cells anchored at the top, middle and bottom."""
    cells = "".join('<table:table-cell table:style-name="v%s"><text:p>%s</text:p></table:table-cell>' % (v, v)
                    for v in ANCHORS)
    return ('<draw:frame svg:x="2cm" svg:y="3cm" svg:width="18cm" svg:height="6cm"><table:table>'
            '<table:table-column table:number-columns-repeated="3"/><table:table-row>%s</table:table-row>'
            '</table:table></draw:frame>' % cells)


def presentation(pages, width="28cm", height="21cm", styles=""):
    """A flat ODF presentation of the given draw:page texts on one master."""
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
            'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
            'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
            'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
            'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">'
            '<office:automatic-styles><style:page-layout style:name="PM1"><style:page-layout-properties '
            'fo:page-width="%s" fo:page-height="%s" style:print-orientation="landscape"/></style:page-layout>%s'
            '</office:automatic-styles><office:master-styles><style:master-page style:name="Default" '
            'style:page-layout-name="PM1"/></office:master-styles>'
            '<office:body><office:presentation>%s</office:presentation></office:body></office:document>'
            % (width, height, styles, "".join(pages)))


def fodp():
    return presentation(['<draw:page draw:name="p%d" draw:master-page-name="Default">%s</draw:page>' % (i + 1, f)
                         for i, f in enumerate([table_frame(), chart_frame(), anchor_frame()])],
                        styles=anchor_styles())


def slide_roots(z):
    pres = ET.fromstring(z.read("ppt/presentation.xml"))
    rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read("ppt/_rels/presentation.xml.rels"))}
    rid = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
    return [ET.fromstring(z.read("ppt/" + rels[s.get(rid)])) for s in pres.find("p:sldIdLst", NS)]


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "frames.fodp")
    with open(src, "w") as f:
        f.write(fodp())
    for fmt in ("pptx", "pdf"):
        subprocess.run(["soffice", "--headless", "--convert-to", fmt, "--outdir", OUT, src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pptx = os.path.join(OUT, "frames.pptx")
    probe = os.path.join(BUILD, "bin/officeprobe")
    html = subprocess.run([probe, "--html", pptx], check=True, capture_output=True, text=True).stdout
    css = subprocess.run([probe, "--css", pptx], check=True, capture_output=True, text=True).stdout
    doc = html5lib.parse(html, namespaceHTMLElements=False)
    blocks = [d for d in doc.iter("div") if "slide" in (d.get("class") or "").split()]
    z = zipfile.ZipFile(pptx)
    roots = slide_roots(z)
    fails = []
    # The table slide.
    tbl = roots[0].find(".//a:tbl", NS)
    tables = list(blocks[0].iter("table")) if blocks else []
    if tbl is None or len(tables) != 1:
        fails.append("table: %d tables" % len(tables))
    else:
        want_rows = tbl.findall("a:tr", NS)
        want_cells = [[tc for tc in tr.findall("a:tc", NS) if tc.get("vMerge") not in ("1", "true")
                       and tc.get("hMerge") not in ("1", "true")] for tr in want_rows]
        got_rows = list(tables[0].iter("tr"))
        got_cells = [td for td in tables[0].iter("td")]
        if len(got_rows) != len(want_rows):
            fails.append("rows %d, want %d" % (len(got_rows), len(want_rows)))
        if len(got_cells) != sum(map(len, want_cells)):
            fails.append("cells %d, want %d" % (len(got_cells), sum(map(len, want_cells))))
        for td, tc in zip(got_cells, [c for r in want_cells for c in r]):
            text = "".join(td.itertext())
            at = 0
            for p in tc.findall(".//a:p", NS):
                t = "".join(x.text or "" for x in p.iter("{%s}t" % NS["a"]))
                k = text.find(t, at)
                if k < 0:
                    fails.append("cell %r lacks %r" % (text, t))
                    break
                at = k + len(t)
        print("table: %d rows, %d cells" % (len(got_rows), len(got_cells)))
    # The chart slide.
    frame = roots[1].find(".//p:graphicFrame", NS)
    svgs = [s for s in blocks[1].iter() if str(s.tag).endswith("svg")] if len(blocks) > 1 else []
    if frame is None or frame.find(".//c:chart", NS) is None:
        fails.append("the suite wrote no chart frame")
    elif len(svgs) < 1:
        fails.append("chart: no svg")
    else:
        ext = frame.find("p:xfrm/a:ext", NS)
        want = (round(int(ext.get("cx")) / 9525), round(int(ext.get("cy")) / 9525))
        got = (round(float(svgs[0].get("width"))), round(float(svgs[0].get("height"))))
        if got != want:
            fails.append("chart size %s, want %s" % (got, want))
        print("chart: svg class %s, %dx%d" % (svgs[0].get("class"), *got))
    # The anchored cells.
    tcs = roots[2].findall(".//a:tc", NS) if len(roots) > 2 else []
    tds = list(blocks[2].iter("td")) if len(blocks) > 2 else []
    want = [ANCHOR_CSS.get(tc.find("a:tcPr", NS).get("anchor", "t")) for tc in tcs]
    got = [(re.search(r"vertical-align:\s*(\w+)", td.get("style") or "") or [None, None])[1] for td in tds]
    print("cell anchors: ours %s, the suite's %s" % (got, want))
    if not tcs or got != want or want != ANCHORS:
        fails.append("cell anchors")
    # Pictures for looking.
    page = os.path.join(OUT, "ours.html")
    with open(page, "w") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%s</style></head><body>%s</body></html>"
                % (css, html))
    for i in range(len(blocks)):
        one = os.path.join(OUT, "ours-%d.html" % (i + 1))
        with open(one, "w") as f:
            f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>%s</style></head><body "
                    "style=\"margin:0\">%s</body></html>" % (css, html5lib.serializer.serialize(
                        blocks[i], tree="etree", omit_optional_tags=False)))
        subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars",
                        "--screenshot=" + os.path.join(OUT, "ours-%d.png" % (i + 1)), "--window-size=1080,810",
                        "file://" + os.path.abspath(one)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["pdftoppm", "-png", "-r", "72", os.path.join(OUT, "frames.pdf"), os.path.join(OUT, "suite")],
                   check=True)
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
