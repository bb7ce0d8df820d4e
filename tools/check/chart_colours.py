#!/usr/bin/python3
"""Series and data point colours of an office suite's own charts.

Writes a flat ODF text document with two charts: columns of two series and a
pie of one series, each series and pie point with its own fill, converts it
with `soffice --headless` to DOCX and that DOCX to PDF; the same for a flat
spreadsheet with the column chart over its cells, through XLSX. Reads the DOCX
and the XLSX with `officeprobe --html` and checks:
  - the colours our column chart draws its bars in are the series' c:spPr fills
    of the chart part (read with xml.etree), the pie's sectors the points' c:dPt
    fills;
  - the column chart's legend lists the series in their order;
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
from pptx_frames import CATEGORIES, SERIES, chart_frame  # noqa: E402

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


def fods():
    """The column chart over the sheet's own cells."""
    bar = charts()[0].replace(' text:anchor-type="as-char"', '')
    def number(v):
        return '<table:table-cell office:value-type="float" office:value="%d"><text:p>%d</text:p></table:table-cell>' % (v, v)
    rows = '<table:table-row><table:table-cell/>%s</table:table-row>' % "".join(
        '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % s for s, _ in SERIES)
    for i, c in enumerate(CATEGORIES):
        rows += ('<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>'
                 '%s</table:table-row>' % (c, "".join(number(v[i]) for _, v in SERIES)))
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.3" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:body><office:spreadsheet>'
            '<table:table table:name="S"><table:shapes>%s</table:shapes><table:table-column '
            'table:number-columns-repeated="3"/>%s</table:table></office:spreadsheet></office:body></office:document>'
            % (ODF_NAMESPACES, bar, rows))


def fill_of(node):
    clr = node.find(C + "spPr/" + A + "solidFill/" + A + "srgbClr") if node is not None else None
    return clr.get("val").upper() if clr is not None else None


def suite_colours(package):
    """The chart parts' own colours: per chart, its series fills and its point fills."""
    result = []
    with zipfile.ZipFile(package) as z:
        names = sorted(n for n in z.namelist() if re.match(r"(word|xl)/charts/chart\d+\.xml$", n))
        for n in names:
            root = ET.fromstring(z.read(n))
            series, points = [], []
            for ser in root.iter(C + "ser"):
                series.append(fill_of(ser))
                points += [fill_of(p) for p in ser.findall(C + "dPt")]
            result.append((n, series, points))
    return result


def suite_pixels(pdf, prefix, colours):
    """Pixels of each colour in the suite's rendering of a package it wrote."""
    subprocess.run(["pdftoppm", "-r", "72", "-png", pdf, os.path.join(OUT, prefix)], check=True)
    counts = dict.fromkeys(colours, 0)
    for p in sorted(p for p in os.listdir(OUT) if p.startswith(prefix + "-") and p.endswith(".png")):
        for c, k in pixel_counts(os.path.join(OUT, p), colours).items():
            counts[c] += k
    print("suite's pixels per colour: %s" % counts)
    return ["%s not in the suite's rendering" % c for c, k in counts.items() if k < 100]


def convert(name, text, fmt):
    """The suite's package of a flat document, and its PDF of that package."""
    src = os.path.join(OUT, name)
    with open(src, "w") as f:
        f.write(text)
    package = os.path.splitext(src)[0] + "." + fmt
    soffice(fmt, src, OUT)
    soffice("pdf", package, OUT)
    return package, os.path.splitext(src)[0] + ".pdf"


def check_workbook():
    xlsx, pdf = convert("sheet.fods", fods(), "xlsx")
    html = probe(BUILD, "html", xlsx)
    bars = {c.upper() for c in re.findall(r'class="bar-face"[^>]*fill="#([0-9a-fA-F]{6})"', html)}
    parts = suite_colours(xlsx)
    print("workbook columns: ours %s, chart part %s" % (sorted(bars), parts[0][1] if parts else None))
    fails = [] if parts and bars == set(parts[0][1]) == set(SERIES_FILLS) else ["workbook column colours"]
    return fails + suite_pixels(pdf, "suite-sheet", bars)


def main():
    os.makedirs(OUT, exist_ok=True)
    docx, pdf = convert("charts.fodt", fodt(), "docx")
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
        legend = re.findall(r'chart-legend-item" value="([^"]*)"', svgs[0])
        print("columns' legend: %s" % legend)
        if legend != [name for name, _ in SERIES]:
            fails.append("legend not in series order")
        if sectors != set(pie_points) or sectors != set(POINT_FILLS):
            fails.append("pie colours")
        fails += suite_pixels(pdf, "suite", bars | sectors)
    fails += check_workbook()
    screenshot(css, html, os.path.join(OUT, "ours.png"), (800, 1150))
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
