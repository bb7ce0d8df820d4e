#!/usr/bin/python3
"""Series and data point colours of an office suite's own charts.

Writes a flat ODF text document with two charts: columns of two series and a
pie of one series, each series and pie point with its own fill, converts it
with `soffice --headless` to DOCX and that DOCX to PDF. Reads the DOCX with
`officeprobe --html` and checks:
  - the colours our column chart draws its bars in are the series' c:spPr fills
    of the chart part (read with xml.etree), the pie's sectors the points' c:dPt
    fills;
  - each of those colours covers at least 100 pixels of the suite's own
    rendering (its PDF through pdftoppm at 72 dpi), so the suite draws them too.
Renders our HTML through chromium-headless-shell for looking
(OUT_DIR/ours.png beside OUT_DIR/suite-1.png).

    tools/check/chart_colours.py BUILD_DIR [OUT_DIR]
"""
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office_look import ODF_NAMESPACES, pixel_counts, probe, screenshot, soffice  # noqa: E402
from pptx_frames import chart_frame  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/chart_colours"
C = "{http://schemas.openxmlformats.org/drawingml/2006/chart}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
SERIES_FILLS = ["004586", "7030A0"]
POINT_FILLS = ["FF420E", "579D1C", "FFD320"]


def chart_styles(fills):
    return ('<office:automatic-styles>%s</office:automatic-styles>' % "".join(
        '<style:style style:name="%s" style:family="chart"><style:graphic-properties draw:fill="solid" '
        'draw:fill-color="#%s"/></style:style>' % nf for nf in fills.items()))


def charts():
    frame = chart_frame().replace('<draw:frame ', '<draw:frame text:anchor-type="as-char" ', 1)
    # Series and points get their fills through automatic styles of the chart.
    bar = frame.replace('<office:body><office:chart>',
                        chart_styles({"b": SERIES_FILLS[0], "c": SERIES_FILLS[1]}) + '<office:body><office:chart>', 1)
    for col, name in (("B", "b"), ("C", "c")):
        bar = bar.replace('chart:label-cell-address="local-table.$%s$1"/>' % col,
                          'chart:label-cell-address="local-table.$%s$1" chart:style-name="%s"/>' % (col, name))
    pie = frame.replace('chart:class="chart:bar"', 'chart:class="chart:circle"')
    pie = re.sub(r'<chart:series chart:class="chart:circle"[^>]*\$C\$1"/>', '', pie)
    fills = {"p%d" % i: f for i, f in enumerate(POINT_FILLS)}
    fills["s"] = "808080"
    pie = pie.replace('<office:body><office:chart>', chart_styles(fills) + '<office:body><office:chart>', 1)
    pie = pie.replace('chart:label-cell-address="local-table.$B$1"/>',
                      'chart:label-cell-address="local-table.$B$1" chart:style-name="s">%s'
                      '</chart:series>' % "".join('<chart:data-point chart:style-name="p%d"/>' % i
                                                  for i in range(len(POINT_FILLS))))
    return bar, pie


def fodt():
    bar, pie = charts()
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document %s office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:body><office:text><text:p>Columns.</text:p><text:p>%s</text:p><text:p>Pie.</text:p>'
            '<text:p>%s</text:p></office:text></office:body></office:document>' % (ODF_NAMESPACES, bar, pie))


def fill_of(node):
    clr = node.find(C + "spPr/" + A + "solidFill/" + A + "srgbClr") if node is not None else None
    return clr.get("val").upper() if clr is not None else None


def suite_colours(docx):
    """The chart parts' own colours: per chart, its series fills and its point fills."""
    result = []
    with zipfile.ZipFile(docx) as z:
        names = sorted(n for n in z.namelist() if re.match(r"word/charts/chart\d+\.xml$", n))
        for n in names:
            root = ET.fromstring(z.read(n))
            series, points = [], []
            for ser in root.iter(C + "ser"):
                series.append(fill_of(ser))
                points += [fill_of(p) for p in ser.findall(C + "dPt")]
            result.append((n, series, points))
    return result


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "charts.fodt")
    with open(src, "w") as f:
        f.write(fodt())
    docx = os.path.join(OUT, "charts.docx")
    # The suite's rendering is of the DOCX it wrote, the file we read.
    for fmt, path in (("docx", src), ("pdf", docx)):
        soffice(fmt, path, OUT)
    subprocess.run(["pdftoppm", "-r", "72", "-png", os.path.join(OUT, "charts.pdf"), os.path.join(OUT, "suite")],
                   check=True)
    html, css = probe(BUILD, "html", docx), probe(BUILD, "css", docx)
    svgs = re.findall(r"<svg.*?</svg>", html, re.S)
    parts = suite_colours(docx)
    fails = []
    if len(svgs) != 2 or len(parts) != 2:
        fails.append("%d charts drawn, %d chart parts" % (len(svgs), len(parts)))
    else:
        (_, bar_series, _), (_, _, pie_points) = parts
        bars = {c.upper() for c in re.findall(r'class="bar-face"[^>]*fill="#([0-9a-fA-F]{6})"', svgs[0])}
        sectors = re.findall(r'<g class="sector-top"><path[^>]*?fill="#([0-9a-fA-F]{6})"', svgs[1])
        sectors = {c.upper() for c in sectors}
        print("columns: ours %s, chart part %s" % (sorted(bars), bar_series))
        print("pie: ours %s, chart part %s" % (sorted(sectors), pie_points))
        if bars != set(bar_series) or bars != set(SERIES_FILLS):
            fails.append("column colours")
        if sectors != set(pie_points) or sectors != set(POINT_FILLS):
            fails.append("pie colours")
        pngs = sorted(p for p in os.listdir(OUT) if p.startswith("suite") and p.endswith(".png"))
        counts = {}
        for p in pngs:
            for c, k in pixel_counts(os.path.join(OUT, p), bars | sectors).items():
                counts[c] = counts.get(c, 0) + k
        print("suite's pixels per colour: %s" % counts)
        fails += ["%s not in the suite's rendering" % c for c, k in counts.items() if k < 100]
    screenshot(css, html, os.path.join(OUT, "ours.png"), (800, 1150))
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
