#!/usr/bin/python3
"""Writes the theme fixtures of the package base's colour lookups.

1. Flat ODF text, spreadsheet and presentation documents converted by
   `soffice --headless` to DOCX, XLSX and PPTX. Each package's theme part, when
   it has one, is kept as tests/fixtures/convert/themes/<ext>-theme1.xml, and
   tests/fixtures/convert/themes/slots.tsv lists, read with lxml, every slot of
   its colour scheme: "<ext>\t<slot>\t<colour>", the colour being "#" and the
   slot's first child's lastClr (or val when there is none). A package without
   a theme writes the line "<ext>\t-\t-".
2. tests/fixtures/convert/hls-grid.tsv: "R G B H L S" for every colour of a
   16-step RGB grid (0, 17, ... 255 per channel), H, L and S from python's
   colorsys.rgb_to_hls scaled to 239, 240 and 240 and rounded.

Run from the source root: /usr/bin/python3 tools/golden/oo_themes.py
"""
import colorsys
import os
import subprocess
import tempfile
import zipfile

from lxml import etree

OUT = "tests/fixtures/convert"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
OFFICE = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" office:version="1.3"')
SOURCES = {
    "docx": ("fodt", '<office:document %s office:mimetype="application/vnd.oasis.opendocument.text"><office:body>'
                     '<office:text><text:p>Theme.</text:p></office:text></office:body></office:document>' % OFFICE),
    "xlsx": ("fods", '<office:document %s office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
                     '<office:body><office:spreadsheet><table:table table:name="S"><table:table-row>'
                     '<table:table-cell office:value-type="string"><text:p>Theme</text:p></table:table-cell>'
                     '</table:table-row></table:table></office:spreadsheet></office:body></office:document>' % OFFICE),
    "pptx": ("fodp", '<office:document %s office:mimetype="application/vnd.oasis.opendocument.presentation">'
                     '<office:body><office:presentation><draw:page draw:name="p1"/></office:presentation>'
                     '</office:body></office:document>' % OFFICE),
}
THEME_PARTS = {"docx": "word/theme/theme1.xml", "xlsx": "xl/theme/theme1.xml", "pptx": "ppt/theme/theme1.xml"}


def themes():
    os.makedirs(os.path.join(OUT, "themes"), exist_ok=True)
    lines = []
    with tempfile.TemporaryDirectory(prefix="oo_themes") as tmp:
        for ext, (src_ext, text) in SOURCES.items():
            src = os.path.join(tmp, "theme." + src_ext)
            with open(src, "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>' + text)
            subprocess.run(["soffice", "--headless", "--convert-to", ext, "--outdir", tmp, src], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            with zipfile.ZipFile(os.path.join(tmp, "theme." + ext)) as z:
                if THEME_PARTS[ext] not in z.namelist():
                    lines.append("%s\t-\t-" % ext)
                    continue
                data = z.read(THEME_PARTS[ext])
            with open(os.path.join(OUT, "themes", ext + "-theme1.xml"), "wb") as f:
                f.write(data)
            scheme = etree.fromstring(data).find(".//{%s}clrScheme" % A)
            for slot in scheme:
                value = slot[0]
                v = value.get("lastClr") or value.get("val")
                lines.append("%s\t%s\t#%s" % (ext, etree.QName(slot).localname, v))
    with open(os.path.join(OUT, "themes", "slots.tsv"), "w") as f:
        f.write("\n".join(lines) + "\n")


def hls_grid():
    steps = range(0, 256, 17)
    with open(os.path.join(OUT, "hls-grid.tsv"), "w") as f:
        for r in steps:
            for g in steps:
                for b in steps:
                    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
                    f.write("%d %d %d %d %d %d\n" % (r, g, b, round(h * 239), round(l * 240), round(s * 240)))


if __name__ == "__main__":
    themes()
    hls_grid()
