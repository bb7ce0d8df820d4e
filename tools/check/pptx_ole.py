#!/usr/bin/python3
"""An embedded object of an office suite's own PPTX against the reader.

Writes a flat ODF presentation with a spreadsheet embedded as an object,
converts it with `soffice --headless` to PPTX (the suite writes a p:oleObj with
the workbook and a metafile preview picture) and that PPTX to PDF. Reads the
deck with `officeprobe --html` and checks that the preview is drawn (an svg at
the frame's place and size holding the cells' texts). Renders ours through
chromium-headless-shell beside the suite's PDF through pdftoppm for looking
(OUT_DIR/ours.png, OUT_DIR/suite.png).

    tools/check/pptx_ole.py BUILD_DIR [OUT_DIR]
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office_look import probe, screenshot, soffice  # noqa: E402
from pptx_frames import presentation  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/pptx_ole"
CELLS = [["Item", "Count"], ["Apples", "42"]]


def cell(v):
    if v.isdigit():
        return ('<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p>'
                '</table:table-cell>' % (v, v))
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v


def object_frame():
    rows = "".join("<table:table-row>%s</table:table-row>" % "".join(map(cell, r)) for r in CELLS)
    return ('<draw:frame svg:x="2cm" svg:y="3cm" svg:width="12cm" svg:height="4cm"><draw:object>'
            '<office:document office:mimetype="application/vnd.oasis.opendocument.spreadsheet" office:version="1.3">'
            '<office:body><office:spreadsheet><table:table table:name="S">%s</table:table></office:spreadsheet>'
            '</office:body></office:document></draw:object></draw:frame>' % rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "ole.fodp")
    with open(src, "w") as f:
        f.write(presentation(['<draw:page draw:name="p1" draw:master-page-name="Default">%s</draw:page>'
                              % object_frame()]))
    # The embedded document's own type would be detected first: name the filters.
    soffice("pptx:Impress MS PowerPoint 2007 XML", src, OUT, "--infilter=OpenDocument Presentation Flat XML")
    deck = os.path.join(OUT, "ole.pptx")
    soffice("pdf", deck, OUT)
    subprocess.run(["pdftoppm", "-png", "-r", "96", "-singlefile", os.path.join(OUT, "ole.pdf"),
                    os.path.join(OUT, "suite")], check=True)
    html, css = probe(BUILD, "html", deck), probe(BUILD, "css", deck)
    fails = []
    svgs = re.findall(r"<svg[^>]*>.*?</svg>", html, re.S)
    if len(svgs) != 1:
        fails.append("%d previews drawn" % len(svgs))
    else:
        tag = re.match(r"<svg[^>]*>", svgs[0]).group(0)
        print("preview: %s" % tag)
        # 2 cm and 3 cm, 12 cm by 4 cm at 96 pixels an inch.
        if not re.search(r"left: 75\.\d+px; top: 113\.\d+px", tag) or 'width="454"' not in tag:
            fails.append("preview box")
        texts = re.findall(r">([^<>]+)</text>", svgs[0])
        if texts != [t for r in CELLS for t in r]:
            fails.append("preview texts %s" % texts)
    screenshot(css, html, os.path.join(OUT, "ours.png"), (1058, 595), "margin:0")
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
