#!/usr/bin/python3
"""Writes the DOCX drawing fixtures under tests/fixtures/docx/ and their golden
values (drawings.tsv: file, key, value).

- drawings.fodt (a flat ODF source, kept) becomes drawings.docx through
  `soffice --headless --convert-to docx`: a rectangle, an ellipse, a line, a right
  arrow, a text box, a group of two shapes, a square-wrapped picture and a
  bookmark. LibreOffice writes its shapes as mc:AlternateContent with a wps choice
  and a VML fallback; drawings-wp14.docx is the same package whose choices require
  "wp14", so the reader takes the fallbacks.
- pictures.docx is made by python3-docx: inline pictures of a given size, one of
  them cropped, and bookmarks.
- vml.docx is written part by part: a v:group of coordsize 1000,1000 and a v:line.

Goldens: the preset names (xmlstarlet, //a:prstGeom/@prst), the media bytes
(`unzip -p`, as Base64), the bookmark names (xmlstarlet, //w:bookmarkStart/@w:name).

    tools/golden/docx_drawings.py
"""
import base64
import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Emu

# The package parts every hand-made fixture shares.
from docx_fixtures import CONTENT_TYPES, PACKAGE_RELS, R, W

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "docx")


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


RED = png(40, 20, (200, 30, 30))
BLUE = png(30, 30, (30, 60, 200))

DRAWINGS_FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="gr1" style:family="graphic">
   <style:graphic-properties draw:fill="solid" draw:fill-color="#4f81bd" svg:stroke-color="#1f3763"
    draw:stroke="solid" svg:stroke-width="0.05cm" style:wrap="none" style:vertical-pos="from-top"
    style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/>
  </style:style>
  <style:style style:name="gr2" style:family="graphic">
   <style:graphic-properties draw:fill="solid" draw:fill-color="#f79646" draw:stroke="none" style:wrap="none"
    style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left"
    style:horizontal-rel="paragraph"/>
  </style:style>
  <style:style style:name="fr1" style:family="graphic">
   <style:graphic-properties style:wrap="parallel" style:vertical-pos="from-top" style:vertical-rel="paragraph"
    style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/>
  </style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p><text:bookmark text:name="Shapes_start"/>Shapes drawn by the writer.<draw:rect draw:style-name="gr1"
   text:anchor-type="paragraph" svg:x="0cm" svg:y="0.5cm" svg:width="3cm" svg:height="1.5cm" draw:name="Box"/>
   <draw:ellipse draw:style-name="gr2" text:anchor-type="paragraph" svg:x="4cm" svg:y="0.5cm" svg:width="3cm"
   svg:height="1.5cm" draw:name="Oval"/>
   <draw:line draw:style-name="gr1" text:anchor-type="paragraph" svg:x1="8cm" svg:y1="0.5cm" svg:x2="11cm"
   svg:y2="2cm" draw:name="Stroke"/>
   <draw:custom-shape draw:style-name="gr2" text:anchor-type="paragraph" svg:x="12cm" svg:y="0.5cm"
   svg:width="3cm" svg:height="1.5cm" draw:name="Arrow"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600"
   draw:type="right-arrow" draw:modifiers="16200 5400"
   draw:enhanced-path="M 0 ?f1 L ?f0 ?f1 ?f0 0 21600 10800 ?f0 21600 ?f0 ?f2 0 ?f2 Z N">
   <draw:equation draw:name="f0" draw:formula="$0 "/><draw:equation draw:name="f1" draw:formula="$1 "/>
   <draw:equation draw:name="f2" draw:formula="21600-$1 "/></draw:enhanced-geometry></draw:custom-shape></text:p>
  <text:p/><text:p/><text:p/>
  <text:p><text:bookmark text:name="Box_text"/>A text box and a group follow.<draw:frame draw:style-name="fr1"
   text:anchor-type="paragraph" svg:x="0cm" svg:y="0.3cm" svg:width="5cm" svg:height="2cm" draw:name="Note">
   <draw:text-box><text:p>Text inside the box.</text:p></draw:text-box></draw:frame>
   <draw:g draw:name="Pair"><draw:rect draw:style-name="gr1" text:anchor-type="paragraph" svg:x="7cm" svg:y="0.3cm"
   svg:width="2cm" svg:height="1cm"/><draw:ellipse draw:style-name="gr2" text:anchor-type="paragraph" svg:x="10cm"
   svg:y="0.8cm" svg:width="2cm" svg:height="1cm"/></draw:g></text:p>
  <text:p/><text:p/><text:p/>
  <text:p><text:bookmark text:name="Picture_here"/>A picture that text wraps around on both sides.<draw:frame
   draw:style-name="fr1" text:anchor-type="paragraph" svg:x="2cm" svg:y="0.5cm" svg:width="4cm" svg:height="2cm"
   draw:name="Red"><draw:image><office:binary-data>{red}</office:binary-data></draw:image></draw:frame>
   Words words words words words words words words words words words words words words words words words.</text:p>
 </office:text></office:body>
</office:document>
"""

V = 'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"'

VML_DOCUMENT = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document {W} {R} {V}><w:body>
<w:p><w:r><w:t>A VML group and line.</w:t></w:r></w:p>
<w:p><w:r><w:pict><v:group style="position:absolute;left:0;top:0;width:200px;height:200px" coordsize="1000,1000"><v:rect style="position:absolute;left:500px;top:250px;width:300px;height:200px" fillcolor="#9bbb59 [3206]" strokecolor="#4f6228"/></v:group></w:pict></w:r></w:p>
<w:p><w:r><w:pict><v:line from="0,0" to="72pt,0" strokecolor="black"/></w:pict></w:r></w:p>
<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440"/></w:sectPr>
</w:body></w:document>"""

NS = ["-N", "a=http://schemas.openxmlformats.org/drawingml/2006/main",
      "-N", "w=http://schemas.openxmlformats.org/wordprocessingml/2006/main"]


def xmlstarlet(docx_path, xpath):
    with zipfile.ZipFile(docx_path) as z, tempfile.TemporaryDirectory() as tmp:
        main = os.path.join(tmp, "document.xml")
        with open(main, "wb") as f:
            f.write(z.read("word/document.xml"))
        out = subprocess.run(["xmlstarlet", "sel"] + NS + ["-t", "-m", xpath, "-v", ".", "-n", main],
                             capture_output=True, text=True, check=True)
    return [line for line in out.stdout.split("\n") if line]


def media_goldens(name, golden):
    path = os.path.join(OUT, name)
    with zipfile.ZipFile(path) as z:
        media = sorted(n for n in z.namelist() if n.startswith("word/media/"))
    for part in media:
        data = subprocess.run(["unzip", "-p", path, part], capture_output=True, check=True).stdout
        golden.append((name, "media " + part, base64.b64encode(data).decode("ascii")))


def drawings_fixture(golden):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(OUT, "drawings.fodt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(DRAWINGS_FODT.replace("{red}", base64.b64encode(RED).decode("ascii")))
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + tmp + "/profile",
                        "--convert-to", "docx", "--outdir", tmp, src], check=True, capture_output=True)
        shutil.copy(os.path.join(tmp, "drawings.docx"), os.path.join(OUT, "drawings.docx"))
    path = os.path.join(OUT, "drawings.docx")
    presets = xmlstarlet(path, "//a:prstGeom/@prst")
    golden.append(("drawings.docx", "presets", " ".join(presets)))
    golden.append(("drawings.docx", "svg-presets", " ".join(p for p in presets if p not in ("rect", "ellipse"))))
    golden.append(("drawings.docx", "bookmarks", " ".join(sorted(xmlstarlet(path, "//w:bookmarkStart/@w:name")))))
    media_goldens("drawings.docx", golden)
    # The same package whose choices require another extension.
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    main = parts["word/document.xml"].decode("utf-8")
    golden.append(("drawings-wp14.docx", "fallbacks", str(main.count("<mc:Fallback"))))
    parts["word/document.xml"] = main.replace('Requires="wps"', 'Requires="wp14"').replace(
        'Requires="wpg"', 'Requires="wp14"').encode("utf-8")
    with zipfile.ZipFile(os.path.join(OUT, "drawings-wp14.docx"), "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in parts.items():
            z.writestr(n, data)


def bookmark(paragraph, ident, name):
    start = OxmlElement("w:bookmarkStart")
    start.set(qn("w:id"), str(ident))
    start.set(qn("w:name"), name)
    end = OxmlElement("w:bookmarkEnd")
    end.set(qn("w:id"), str(ident))
    paragraph._p.insert(0, start)
    paragraph._p.append(end)


def pictures_fixture(golden):
    d = docx.Document()
    p = d.add_paragraph("Inline picture: ")
    p.add_run().add_picture(io.BytesIO(RED), width=Emu(914400), height=Emu(457200))
    bookmark(p, 1, "first_picture")
    p = d.add_paragraph("Cropped picture: ")
    p.add_run().add_picture(io.BytesIO(BLUE), width=Emu(952500), height=Emu(952500))
    bookmark(p, 2, "cropped_picture")
    blip_fill = p._p.findall(".//" + qn("pic:blipFill"))[0]
    crop = OxmlElement("a:srcRect")
    crop.set("l", "10000")
    crop.set("r", "10000")
    blip_fill.insert(1, crop)
    path = os.path.join(OUT, "pictures.docx")
    d.save(path)
    back = docx.Document(path)
    golden.append(("pictures.docx", "inline", " ".join("%dx%d" % (s.width, s.height) for s in back.inline_shapes)))
    golden.append(("pictures.docx", "bookmarks", " ".join(sorted(xmlstarlet(path, "//w:bookmarkStart/@w:name")))))
    media_goldens("pictures.docx", golden)


def vml_fixture():
    with zipfile.ZipFile(os.path.join(OUT, "vml.docx"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", PACKAGE_RELS)
        z.writestr("word/document.xml", VML_DOCUMENT)


def main():
    golden = []
    drawings_fixture(golden)
    pictures_fixture(golden)
    vml_fixture()
    with open(os.path.join(OUT, "drawings.tsv"), "w", encoding="utf-8") as f:
        for row in golden:
            f.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
