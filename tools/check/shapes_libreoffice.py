#!/usr/bin/python3
"""Compares the fill of every preset shape with LibreOffice's: a PPTX slide with
a grid of all presets at 120 x 80 pixels, filled black without outline, is made
from a skeleton that soffice --headless writes from a one-shape flat ODF
presentation; soffice turns it into a PDF and pdftoppm rasters that at 96 dpi.
Each cell is compared with shapeprobe's SVG of the preset rendered by
rsvg-convert: the intersection over union of the inked pixels. Presets without
fill on either side (lines, arcs, connectors) are listed apart.
Needs libreoffice-impress-nogui, poppler-utils, librsvg2-bin, python3-numpy and
python3-pil.

    tools/check/shapes_libreoffice.py [PROBE] [LIMIT] [--moved]

Prints the presets below LIMIT (default 0.9) with their IoU; exits 1 when any.
With --moved every adjust value of a preset (data/shapes/presetShapeDefinitions.xml)
is moved to three fifths of its default, on both sides, so that values the preset's
defaults would overwrite show.
"""
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import numpy
from PIL import Image

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
probe = ARGS[0] if ARGS else "build/bin/shapeprobe"
limit = float(ARGS[1]) if len(ARGS) > 1 else 0.9
MOVED = "--moved" in sys.argv
PRESETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "shapes",
                       "presetShapeDefinitions.xml")


def moved_values():
    """Preset name -> [(adjust name, moved value)]: each default at three fifths."""
    import xml.etree.ElementTree as ET
    ns = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
    out = {}
    for shape in ET.parse(PRESETS).getroot():
        av = shape.find(ns + "avLst")
        values = []
        for gd in (av if av is not None else []):
            parts = gd.get("fmla", "").split()
            if len(parts) == 2 and parts[0] == "val":
                values.append((gd.get("name"), int(int(parts[1]) * 3 / 5)))
        out[shape.tag] = values
    return out


ADJUST = moved_values() if MOVED else {}
W, H, GAP, COLS = 120, 80, 20, 14
EMU = 9525

FODP = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:body><office:presentation><draw:page draw:name="p1">
<draw:rect svg:x="1cm" svg:y="1cm" svg:width="2cm" svg:height="1cm"/>
</draw:page></office:presentation></office:body></office:document>
"""


def soffice(tmp, fmt, path):
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + tmp + "/profile", "--convert-to",
                    fmt, "--outdir", tmp, path], check=True, capture_output=True)


def shape_xml(i, name):
    x, y = GAP + (i % COLS) * (W + GAP), GAP + (i // COLS) * (H + GAP)
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="%s"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>'
            '<a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="%s"><a:avLst>%s</a:avLst>'
            '</a:prstGeom><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:ln><a:noFill/></a:ln></p:spPr></p:sp>'
            % (i + 2, name, x * EMU, y * EMU, W * EMU, H * EMU, name,
               "".join('<a:gd name="%s" fmla="val %d"/>' % v for v in ADJUST.get(name, []))))


def main():
    names = subprocess.run([probe, "--list"], check=True, capture_output=True, text=True).stdout.split()
    rows = (len(names) + COLS - 1) // COLS
    sw, sh = GAP + COLS * (W + GAP), GAP + rows * (H + GAP)
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(tmp, "s.fodp"), "w") as f:
            f.write(FODP)
        soffice(tmp, "pptx", os.path.join(tmp, "s.fodp"))
        src = zipfile.ZipFile(os.path.join(tmp, "s.pptx"))
        grid = os.path.join(tmp, "grid.pptx")
        with zipfile.ZipFile(grid, "w", zipfile.ZIP_DEFLATED) as out:
            for item in src.infolist():
                data = src.read(item.filename)
                if item.filename == "ppt/slides/slide1.xml":
                    text = data.decode()
                    text = re.sub(r"<p:sp>.*</p:sp>", "".join(shape_xml(i, n) for i, n in enumerate(names)), text,
                                  flags=re.S)
                    data = text.encode()
                elif item.filename == "ppt/presentation.xml":
                    data = re.sub(rb'<p:sldSz cx="\d+" cy="\d+"', b'<p:sldSz cx="%d" cy="%d"' % (sw * EMU, sh * EMU),
                                  data)
                out.writestr(item, data)
        soffice(tmp, "pdf", grid)
        subprocess.run(["pdftoppm", "-r", "96", "-png", "-singlefile", os.path.join(tmp, "grid.pdf"),
                        os.path.join(tmp, "lo")], check=True)
        slide = numpy.asarray(Image.open(os.path.join(tmp, "lo.png")).convert("L")) < 128
        shutil.copy(os.path.join(tmp, "lo.png"), "/tmp/shapes_libreoffice_grid.png")
        low, unfilled, scores = [], [], []
        for i, name in enumerate(names):
            x, y = GAP + (i % COLS) * (W + GAP), GAP + (i // COLS) * (H + GAP)
            # The cell with a margin: shapes may reach outside their box.
            m = GAP // 2
            theirs = slide[y - m:y + H + m, x - m:x + W + m]
            adj = [a for v in ADJUST.get(name, []) for a in ("--adj", "%s=%d" % v)]
            svg = subprocess.run([probe, "--standalone", "--fill", "#000000", "--stroke", "", *adj, name, str(W),
                                  str(H)], check=True, capture_output=True).stdout
            svg = svg.replace(b'style=""', b'viewBox="%d %d %d %d"' % (-m, -m, W + 2 * m, H + 2 * m), 1)
            svg = re.sub(rb' width="[0-9.]+" height="[0-9.]+" (overflow="visible")?>',
                         b' width="%d" height="%d" >' % (W + 2 * m, H + 2 * m), svg, count=1)
            png = subprocess.run(["rsvg-convert", "-w", str(W + 2 * m), "-h", str(H + 2 * m)], input=svg,
                                 check=True, capture_output=True).stdout
            ours = numpy.asarray(Image.open(io.BytesIO(png)).convert("RGBA"))[:, :, 3] >= 128
            union = numpy.logical_or(ours, theirs).sum()
            if ours.sum() < 20 or theirs.sum() < 20:
                unfilled.append("%s (ours %d px, LibreOffice %d px)" % (name, ours.sum(), theirs.sum()))
                continue
            iou = numpy.logical_and(ours, theirs).sum() / union
            scores.append(iou)
            if iou < limit:
                low.append((iou, name))
    print("%d presets compared, mean IoU %.3f, %d below %.2f; grid raster /tmp/shapes_libreoffice_grid.png"
          % (len(scores), sum(scores) / max(1, len(scores)), len(low), limit))
    for iou, name in sorted(low):
        print("  %-28s %.3f" % (name, iou))
    if unfilled:
        print("without fill on one side: " + ", ".join(unfilled))
    sys.exit(1 if low else 0)


main()
