#!/usr/bin/python3
"""Golden tables of the embedded-font checks: for each fixture,
tests/pdf/golden/fonts/<name>.txt lists every font that `pdffonts` reports
(Type 3 rows aside) with its object number, whether it embeds a program, and the
glyph count python3-fonttools gives the program that `mutool extract` writes:
maxp numGlyphs for TrueType and OpenType, the CharStrings of a CFF program, and
for a Type 1 program the distinct glyph names its encoding gives that its
CharStrings hold. tests/pdf/pdffonts_real_test.cpp compares the engine's font
dictionary after the styled HTML with them.

    tools/golden/pdf_fonts.py      (from the source root)

Needs: poppler-utils, mupdf-tools, qpdf, python3-fonttools.
"""
import glob
import json
import os
import re
import subprocess
import tempfile

from fontTools.cffLib import CFFFontSet
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTFont

FIXTURES = ["fonts/groff-urw", "fonts/pango-freeserif", "fonts/fontfile3-opentype", "fonts/libreoffice-fonts",
            "ps2pdf", "pango-dejavu", "pango-cantarell", "render/libreoffice-links", "render/ps2pdf-type3"]
OUT = "tests/pdf/golden/fonts"


def objects(path):
    data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path], check=True,
                                     capture_output=True).stdout)
    objs = {}
    for key, val in data["qpdf"][1].items():
        m = re.match(r"obj:(\d+) 0 R", key)
        if m:
            objs[int(m.group(1))] = val.get("value", val.get("stream", {}).get("dict"))
    return objs


def ref(v):
    m = re.match(r"(\d+) 0 R", v) if isinstance(v, str) else None
    return int(m.group(1)) if m else None


def program_of(objs, font):
    """The object numbers of the font's descriptor and program stream (mutool
    names its files after either, depending on the file)."""
    d = objs.get(font) or {}
    desc = d.get("/FontDescriptor")
    if desc is None and "/DescendantFonts" in d:
        kids = d["/DescendantFonts"]
        kids = objs.get(ref(kids), kids) if isinstance(kids, str) else kids
        kid = objs.get(ref(kids[0])) if isinstance(kids[0], str) else kids[0]
        desc = kid.get("/FontDescriptor")
    desc_num = ref(desc) if isinstance(desc, str) else None
    desc = objs.get(ref(desc), desc) if isinstance(desc, str) else desc
    for key in ("/FontFile2", "/FontFile3", "/FontFile"):
        if desc and key in desc:
            return desc_num, ref(desc[key])
    return desc_num, None


def glyph_count(path):
    ext = os.path.splitext(path)[1]
    if ext in (".ttf", ".otf"):
        return TTFont(path)["maxp"].numGlyphs
    if ext in (".cff", ".cid"):
        cff = CFFFontSet()
        with open(path, "rb") as f:
            cff.decompile(f, None)
            return len(cff[cff.fontNames[0]].CharStrings)
    if ext in (".pfa", ".pfb"):
        t1 = T1Font(path)
        t1.parse()
        names = set()
        for name in t1.font["Encoding"]:
            if name in t1.font["CharStrings"]:
                names.add(name)
        return len(names)
    raise ValueError(path)


def table(name):
    path = "tests/fixtures/pdf/%s.pdf" % name
    rows = ["# made by tools/golden/pdf_fonts.py from pdffonts, mutool extract and fontTools"]
    listing = subprocess.run(["pdffonts", path], check=True, capture_output=True, text=True).stdout
    objs = objects(path)
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["mutool", "extract", os.path.abspath(path)], cwd=work, capture_output=True)
        files = {int(re.search(r"font-(\d+)", f).group(1)): f for f in glob.glob(work + "/font-*")}
        for line in listing.split("\n")[2:]:
            m = re.search(r"\s(\S.*?)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+(\d+)\s+\d+$", line)
            if not m or "Type 3" in line:
                continue
            obj, emb = int(m.group(5)), m.group(2) == "yes"
            glyphs = 0
            if emb:
                desc, prog = program_of(objs, obj)
                glyphs = glyph_count(files[desc] if desc in files else files[prog])
            rows.append("font %d %d %d" % (obj, int(emb), glyphs))
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in FIXTURES:
        rows = table(name)
        with open("%s/%s.txt" % (OUT, os.path.basename(name)), "w") as f:
            f.write("\n".join(rows) + "\n")
        print(name, len(rows) - 1, "fonts")


if __name__ == "__main__":
    main()
