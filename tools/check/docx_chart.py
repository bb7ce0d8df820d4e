#!/usr/bin/python3
"""A word-processing document's chart against the DOCX reader.

Writes a flat ODF text document with a paragraph, a chart (columns of two
series, the chart of tools/check/pptx_frames.py) and a paragraph, converts it
with `soffice --headless --convert-to docx`, reads it with `officeprobe --html`
and checks that a drawn chart (an svg of 640 x 480) stands between the two
paragraphs' texts. Renders our HTML through chromium-headless-shell for looking
(OUT_DIR/docx-chart.png).

    tools/check/docx_chart.py BUILD_DIR [OUT_DIR]
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office_look import ODF_NAMESPACES, probe, screenshot, soffice  # noqa: E402
from pptx_frames import chart_frame  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/docx_chart"


def fodt():
    frame = chart_frame().replace('<draw:frame ', '<draw:frame text:anchor-type="as-char" ', 1)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document %s office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:body><office:text><text:p>Before the chart.</text:p><text:p>%s</text:p>'
            '<text:p>After the chart.</text:p></office:text></office:body></office:document>' % (ODF_NAMESPACES, frame))


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "chart.fodt")
    with open(src, "w") as f:
        f.write(fodt())
    soffice("docx", src, OUT)
    docx = os.path.join(OUT, "chart.docx")
    html, css = probe(BUILD, "html", docx), probe(BUILD, "css", docx)
    fails = []
    svg = re.search(r'<svg[^>]*>', html)
    before, after = html.find("Before the chart."), html.find("After the chart.")
    if not svg:
        fails.append("no chart drawn")
    else:
        tag = svg.group(0)
        if 'width="640"' not in tag or 'height="480"' not in tag:
            fails.append("chart size: %s" % tag)
        if not before < svg.start() < after:
            fails.append("chart at %d, paragraphs at %d and %d" % (svg.start(), before, after))
        print("chart: %s" % tag)
    screenshot(css, html, os.path.join(OUT, "docx-chart.png"), (900, 700))
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
