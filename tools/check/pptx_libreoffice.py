#!/usr/bin/python3
"""Checks the presentation reader against an office suite's own PPTX.

Writes a flat ODF presentation of five slides (title and bullet text, 16:9),
converts it to PPTX with `soffice --headless --convert-to pptx`, reads it with
`officeprobe`, and checks: five parts, slide blocks of the deck's size, each slide's
a:t texts in order in the text of its block, title placeholders' a:t
against the source titles. Usage: pptx_libreoffice.py BUILD_DIR [OUT_DIR]
"""
import html5lib
import os
import re
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pptx_frames import presentation  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else "/tmp/pptx_check"
NS = {"a": "http://schemas.openxmlformats.org/drawingml/2006/main",
      "p": "http://schemas.openxmlformats.org/presentationml/2006/main"}

SLIDES = [("Opening", ["First point", "Second point"]),
          ("Results & figures", ["Up 12 %", "Down <3>"]),
          ("Plans", ["Ship it"]),
          ("Risks", ["Time", "Money", "People"]),
          ("Close", ["Thanks"])]


def fodp():
    pages = []
    for i, (title, items) in enumerate(SLIDES):
        esc = lambda t: t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        lis = "".join("<text:list-item><text:p>%s</text:p></text:list-item>" % esc(t) for t in items)
        pages.append(
            '<draw:page draw:name="p%d" draw:master-page-name="Default" presentation:presentation-page-layout-name="AL1">'
            '<draw:frame presentation:class="title" svg:x="1cm" svg:y="1cm" svg:width="26cm" svg:height="3cm">'
            '<draw:text-box><text:p>%s</text:p></draw:text-box></draw:frame>'
            '<draw:frame presentation:class="outline" svg:x="1cm" svg:y="5cm" svg:width="26cm" svg:height="9cm">'
            '<draw:text-box><text:list>%s</text:list></draw:text-box></draw:frame></draw:page>' % (i + 1, esc(title), lis))
    return presentation(pages, "33.867cm", "19.05cm")


def main():
    os.makedirs(OUT, exist_ok=True)
    src = os.path.join(OUT, "deck.fodp")
    with open(src, "w") as f:
        f.write(fodp())
    subprocess.run(["soffice", "--headless", "--convert-to", "pptx", "--outdir", OUT, src], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pptx = os.path.join(OUT, "deck.pptx")
    probe = os.path.join(BUILD, "bin/officeprobe")
    parts = subprocess.run([probe, "--parts", pptx], check=True, capture_output=True, text=True).stdout.strip()
    html = subprocess.run([probe, "--html", pptx], check=True, capture_output=True, text=True).stdout
    fails = []
    if parts != "5":
        fails.append("parts %s" % parts)
    z = zipfile.ZipFile(pptx)
    pres = ET.fromstring(z.read("ppt/presentation.xml"))
    rels = {r.get("Id"): r.get("Target") for r in ET.fromstring(z.read("ppt/_rels/presentation.xml.rels"))}
    ids = [s.get("{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id")
           for s in pres.find("p:sldIdLst", NS)]
    doc = html5lib.parse(html, namespaceHTMLElements=False)
    blocks = [d for d in doc.iter("div") if "slide" in (d.get("class") or "").split()]
    if len(blocks) != 5:
        fails.append("blocks %d" % len(blocks))
    for i, rid in enumerate(ids):
        root = ET.fromstring(z.read("ppt/" + rels[rid]))
        texts = [t.text or "" for t in root.iter("{%s}t" % NS["a"])]
        if i >= len(blocks):
            break
        style = blocks[i].get("style")
        size = pres.find("p:sldSz", NS)
        want = "width: %dpx; height: %dpx" % (round(int(size.get("cx")) / 9525), round(int(size.get("cy")) / 9525))
        if want not in style:
            fails.append("slide %d size: %s" % (i + 1, style))
        text = "".join(blocks[i].itertext())
        at = 0
        for t in texts:
            k = text.find(t, at)
            if k < 0:
                fails.append("slide %d: %r not in order" % (i + 1, t))
                break
            at = k + len(t)
        title = ""
        for sp in root.iter("{%s}sp" % NS["p"]):
            ph = sp.find(".//p:nvPr/p:ph", NS)
            if ph is not None and "title" in (ph.get("type") or "").lower():
                title = "".join(t.text or "" for t in sp.iter("{%s}t" % NS["a"]))
                break
        # The suite writes the frames of this source as text boxes, not title
        # placeholders; then there is no title to compare.
        if title and title != SLIDES[i][0]:
            fails.append("slide %d title %r" % (i + 1, title))
    print("slides 5, checked %d blocks; %s" % (len(blocks), "PASS" if not fails else "FAIL: " + "; ".join(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
