#!/usr/bin/python3
"""A diagram frame of a PPTX against the reader.

The office suite writes no diagram parts, so this script adds them to a deck it
saved (`soffice --headless --convert-to pptx` of an empty flat ODF
presentation): a graphic frame whose dgm:relIds name a data part, a layout, a
quick style and a colour part, the data part naming the drawing part through
its dsp:dataModelExt, and the drawing of three boxes (own fills and texts), as
the package format lays them out. Then it reads the deck with
`officeprobe --html` and checks: the three texts in order inside the frame's
block; each box's fill. It renders ours through chromium-headless-shell and the
suite's own rendering of the same deck (its PDF through pdftoppm) for looking,
and checks each fill covers at least 1000 pixels in both.

    tools/check/pptx_diagram.py BUILD_DIR [OUT_DIR]
"""
import os
import re
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office_look import pixel_counts, probe, screenshot, soffice  # noqa: E402
from pptx_frames import presentation  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/pptx_diagram"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
DGM = "http://schemas.openxmlformats.org/drawingml/2006/diagram"
DSP = "http://schemas.microsoft.com/office/drawing/2008/diagram"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
BOXES = [("Plan", "4472C4"), ("Build", "ED7D31"), ("Ship", "70AD47")]
EMU = 9525  # per pixel
FRAME = (1000000, 1500000, 7000000, 2000000)  # x, y, cx, cy


def drawing():
    shapes = ""
    w = 2000000
    for i, (text, fill) in enumerate(BOXES):
        shapes += ('<dsp:sp modelId="{%d}"><dsp:nvSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvSpPr/></dsp:nvSpPr>'
                   '<dsp:spPr><a:xfrm><a:off x="%d" y="250000"/><a:ext cx="%d" cy="1500000"/></a:xfrm>'
                   '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="%s"/></a:solidFill>'
                   '</dsp:spPr><dsp:txBody><a:bodyPr anchor="ctr"/><a:lstStyle/><a:p><a:pPr algn="ctr"/><a:r>'
                   '<a:rPr lang="en-US" sz="2400"><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill></a:rPr>'
                   '<a:t>%s</a:t></a:r></a:p></dsp:txBody></dsp:sp>' % (i + 1, i * 2500000, w, fill, text))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><dsp:drawing xmlns:dgm="%s" xmlns:dsp="%s" '
            'xmlns:a="%s"><dsp:spTree><dsp:nvGrpSpPr><dsp:cNvPr id="0" name=""/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr>'
            '<dsp:grpSpPr/>%s</dsp:spTree></dsp:drawing>' % (DGM, DSP, A, shapes))


def data_model():
    points = '<dgm:pt modelId="{0}" type="doc"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:p><a:endParaRPr/></a:p></dgm:t></dgm:pt>'
    points += "".join('<dgm:pt modelId="{%d}"><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:p><a:r><a:t>%s</a:t></a:r>'
                      '</a:p></dgm:t></dgm:pt>' % (i + 1, t) for i, (t, _) in enumerate(BOXES))
    links = "".join('<dgm:cxn modelId="{c%d}" srcId="{0}" destId="{%d}" srcOrd="%d" destOrd="0"/>' % (i, i + 1, i)
                    for i in range(len(BOXES)))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><dgm:dataModel xmlns:dgm="%s" xmlns:a="%s" '
            'xmlns:dsp="%s"><dgm:ptLst>%s</dgm:ptLst><dgm:cxnLst>%s</dgm:cxnLst><dgm:bg/><dgm:whole/><dgm:extLst>'
            '<a:ext uri="http://schemas.microsoft.com/office/drawing/2008/diagram"><dsp:dataModelExt relId="rIdDg5" '
            'minVer="http://schemas.openxmlformats.org/drawingml/2006/diagram"/></a:ext></dgm:extLst></dgm:dataModel>'
            % (DGM, A, DSP, points, links))


def frame():
    x, y, cx, cy = FRAME
    return ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="90" name="Diagram 1"/><p:cNvGraphicFramePr/><p:nvPr/>'
            '</p:nvGraphicFramePr><p:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></p:xfrm><a:graphic>'
            '<a:graphicData uri="%s"><dgm:relIds xmlns:dgm="%s" r:dm="rIdDg1" r:lo="rIdDg2" r:qs="rIdDg3" '
            'r:cs="rIdDg4"/></a:graphicData></a:graphic></p:graphicFrame>' % (x, y, cx, cy, DGM, DGM))


PARTS = [  # (relationship id, type, part, content type, text)
    ("rIdDg1", REL + "diagramData", "data1.xml", "diagramData", data_model),
    ("rIdDg2", REL + "diagramLayout", "layout1.xml", "diagramLayout",
     lambda: '<dgm:layoutDef xmlns:dgm="%s" uniqueId="urn:check/process"><dgm:layoutNode name="root"/></dgm:layoutDef>' % DGM),
    ("rIdDg3", REL + "diagramQuickStyle", "quickStyle1.xml", "diagramStyle",
     lambda: '<dgm:styleDef xmlns:dgm="%s" uniqueId="urn:check/style"/>' % DGM),
    ("rIdDg4", REL + "diagramColors", "colors1.xml", "diagramColors",
     lambda: '<dgm:colorsDef xmlns:dgm="%s" uniqueId="urn:check/colors"/>' % DGM),
    ("rIdDg5", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing", "drawing1.xml",
     None, drawing),
]


def add_diagram(src, dst):
    zin = zipfile.ZipFile(src)
    with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "ppt/slides/slide1.xml":
                data = data.decode().replace("</p:spTree>", frame() + "</p:spTree>", 1).encode()
            elif item.filename == "ppt/slides/_rels/slide1.xml.rels":
                rels = "".join('<Relationship Id="%s" Type="%s" Target="../diagrams/%s"/>' % (i, t, p)
                               for i, t, p, _, _ in PARTS)
                data = data.decode().replace("</Relationships>", rels + "</Relationships>", 1).encode()
            elif item.filename == "[Content_Types].xml":
                types = "".join('<Override PartName="/ppt/diagrams/%s" ContentType="%s"/>' % (
                    p, "application/vnd.openxmlformats-officedocument.drawingml.%s+xml" % c if c else
                    "application/vnd.ms-office.drawingml.diagramDrawing+xml") for _, _, p, c, _ in PARTS)
                data = data.decode().replace("</Types>", types + "</Types>", 1).encode()
            zout.writestr(item, data)
        for _, _, p, _, text in PARTS:
            zout.writestr("ppt/diagrams/" + p, text())


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "base.fodp")
    with open(src, "w") as f:
        f.write(presentation(['<draw:page draw:name="p1" draw:master-page-name="Default"/>']))
    soffice("pptx", src, OUT)
    deck = os.path.join(OUT, "diagram.pptx")
    add_diagram(os.path.join(OUT, "base.pptx"), deck)
    soffice("pdf", deck, OUT)
    subprocess.run(["pdftoppm", "-png", "-r", "96", "-singlefile", os.path.join(OUT, "diagram.pdf"),
                    os.path.join(OUT, "suite")], check=True)
    html, css = probe(BUILD, "html", deck), probe(BUILD, "css", deck)
    fails = []
    x, y, cx, cy = FRAME
    block = ('<div style="position: absolute; left: %dpx; top: %dpx; width: %dpx; height: %dpx;">'
             % (round(x / EMU), round(y / EMU), round(cx / EMU), round(cy / EMU)))
    at = html.find(block)
    if at < 0:
        fails.append("no diagram block at the frame's place")
    else:
        inner = html[at:]
        where = [inner.find(">%s<" % t) for t, _ in BOXES]
        print("texts at %s" % where)
        if min(where) < 0 or where != sorted(where):
            fails.append("texts not all there in order")
        fills = [c.upper() for c in re.findall(r"background(?:-color)?:\s*#([0-9a-fA-F]{6})", inner)]
        if any(f not in fills for _, f in BOXES):
            fails.append("fills %s" % fills)
    screenshot(css, html, os.path.join(OUT, "ours.png"), (1058, 794), "margin:0")
    colours = [f for _, f in BOXES]
    for name in ("ours", "suite"):
        counts = pixel_counts(os.path.join(OUT, name + ".png"), colours)
        print("%s: pixels per fill %s" % (name, counts))
        fails += ["%s: %s covers %d pixels" % (name, c, k) for c, k in counts.items() if k < 1000]
    print("PASS" if not fails else "FAIL: " + "; ".join(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
