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
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pptx_frames import chart_frame  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/docx_chart"


def fodt():
    frame = chart_frame().replace('<draw:frame ', '<draw:frame text:anchor-type="as-char" ', 1)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
            'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
            'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
            'office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:body><office:text><text:p>Before the chart.</text:p><text:p>%s</text:p>'
            '<text:p>After the chart.</text:p></office:text></office:body></office:document>' % frame)


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "chart.fodt")
    with open(src, "w") as f:
        f.write(fodt())
    subprocess.run(["soffice", "--headless", "--convert-to", "docx", "--outdir", OUT, src], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    docx = os.path.join(OUT, "chart.docx")
    probe = os.path.join(BUILD, "src/pdf/officeprobe")
    html = subprocess.run([probe, "--html", docx], check=True, capture_output=True, text=True).stdout
    css = subprocess.run([probe, "--css", docx], check=True, capture_output=True, text=True).stdout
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
    page = os.path.join(OUT, "docx-chart.html")
    with open(page, "w") as f:
        f.write('<!DOCTYPE html><html><head><meta charset="utf-8"><style>%s</style></head><body>%s</body></html>'
                % (css, html))
    subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars",
                    "--screenshot=" + os.path.join(OUT, "docx-chart.png"), "--window-size=900,700",
                    "file://" + os.path.abspath(page)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
