#!/usr/bin/python3
"""Checks the fonts the PDF engine takes out of PDF files against the reference
tools (poppler-utils, mupdf-tools, python3-fonttools, python3-pdfminer,
fontconfig). For each file, after `pdfprobe fonts` (the styled HTML with pictures
off, then every program saved as TrueType, and TrueType programs also as WOFF
through the font service):
  - {object number, has program} equals pdffonts' {object ID, emb} (Type 3 aside);
  - each program that `mutool extract` writes has the glyph count fontTools
    gives it (numGlyphs; len(CharStrings); for Type 1 the distinct names its
    encoding gives that CharStrings hold);
  - outlines: the saved glyph's on-curve points are those of fontTools' drawing
    of the program's glyph (cubic segments: start, t = 0.5 and end, within
    1 unit; lines within 0.5; TrueType programs exactly), glyph by glyph;
  - the saved file passes `ttx -l` (fontTools lists its tables) and `fc-scan`;
  - every character of the font's ToUnicode map (pdfminer) of a TrueType or CFF
    program, and every character a Type 1 program encodes, maps in the saved
    font to a glyph other than 0;
  - the WOFF of a TrueType program opens with fontTools with the same glyph count.
With --groff35 the 35 URW fonts set by groff -Tpdf -P-e are added (made in /tmp).

    tools/check/pdf_fonts_check.py [--build build] [--groff35] [file.pdf ...]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
from cffcheck import compare_outline, our_contours, reference_contours  # noqa: E402
from fontTools import agl  # noqa: E402
from fontTools.cffLib import CFFFontSet  # noqa: E402
from fontTools.t1Lib import T1Font  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402
from pdf_fonts import objects, program_of  # noqa: E402

FILES = ["tests/fixtures/pdf/fonts/groff-urw.pdf", "tests/fixtures/pdf/fonts/pango-freeserif.pdf",
         "tests/fixtures/pdf/fonts/fontfile3-opentype.pdf", "tests/fixtures/pdf/fonts/libreoffice-fonts.pdf",
         "tests/fixtures/pdf/ps2pdf.pdf", "tests/fixtures/pdf/pango-dejavu.pdf",
         "tests/fixtures/pdf/pango-cantarell.pdf", "tests/fixtures/pdf/render/libreoffice-links.pdf"]
GROFF35 = "TR TI TB TBI HR HI HB HBI CR CI CB CBI AR AI AB ABI BMR BMI BMB BMBI NR NI NB NBI PR PI PB PBI ZCMI ZD S " \
          "HNR HNI HNB HNBI".split()


def make_groff35():
    path = "/tmp/vellumary-bench/groff35.pdf"
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        src = "".join(".ft %s\nFont %s: The quick brown fox jumps over 0123456789.\n.br\n" % (f, f) for f in GROFF35)
        pdf = subprocess.run(["groff", "-Tpdf", "-P-e"], input=src.encode(), capture_output=True).stdout
        open(path, "wb").write(pdf)
    return path


def program_glyphs(path):
    """[(glyph name or index, drawable glyph set, name)] in the engine's order."""
    ext = os.path.splitext(path)[1]
    if ext in (".ttf", ".otf"):
        f = TTFont(path)
        return f, f.getGlyphOrder(), f.getGlyphSet()
    if ext in (".cff", ".cid"):
        cff = CFFFontSet()
        data = open(path, "rb")
        cff.decompile(data, None)
        top = cff[cff.fontNames[0]]
        return None, top.charset, top.CharStrings
    t1 = T1Font(path)
    t1.parse()
    order, seen = [], set()
    for name in t1.font["Encoding"]:
        if name in t1.font["CharStrings"] and name not in seen:
            seen.add(name)
            order.append(name)
    return t1, order, t1.getGlyphSet()


def tounicode_chars(path, obj):
    from pdfminer.pdfdocument import PDFDocument
    from pdfminer.pdffont import PDFCIDFont, PDFSimpleFont
    from pdfminer.pdfinterp import PDFResourceManager
    from pdfminer.pdfparser import PDFParser
    from pdfminer.pdftypes import resolve1
    with open(path, "rb") as fp:
        doc = PDFDocument(PDFParser(fp))
        spec = resolve1(doc.getobj(obj))
        font = PDFResourceManager().get_font(obj, spec)
        m = getattr(font, "unicode_map", None)
        if not m:
            return set()
        chars = set()
        for v in m.cid2unichr.values():
            chars.update(ord(c) for c in v)
        return chars


STATS = {"glyphs": 0, "characters": 0}


def check_file(pdf, build, work):
    problems, count = [], 0
    out = tempfile.mkdtemp(dir=work)
    r = subprocess.run([os.path.join(build, "bin/pdfprobe"), "fonts", pdf, out], capture_output=True, text=True)
    if r.returncode:
        return ["pdfprobe failed: " + r.stderr.strip()], 0
    ours = {}
    for line in r.stdout.split("\n"):
        m = re.match(r"font (\d+) (yes|no) (\S*) (\d+)", line)
        if m:
            ours[int(m.group(1))] = (m.group(2) == "yes", int(m.group(4)))
    listing = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout
    ref = {}
    for line in listing.split("\n")[2:]:
        m = re.search(r"\s(yes|no)\s+(yes|no)\s+(yes|no)\s+(\d+)\s+\d+$", line)
        if m and "Type 3" not in line:
            ref[int(m.group(4))] = (m.group(1) == "yes", line.split()[1])
    for obj, (emb, kind) in ref.items():
        if obj not in ours:
            problems.append("font %d missing" % obj)
        elif ours[obj][0] != emb:
            problems.append("font %d: program %s, pdffonts %s" % (obj, ours[obj][0], emb))
    extra = [o for o, (e, _) in ours.items() if e and o not in ref]
    if extra:
        problems.append("programs pdffonts does not list: %s" % extra)
    objs = objects(pdf)
    ex = tempfile.mkdtemp(dir=work)
    subprocess.run(["mutool", "extract", os.path.abspath(pdf)], cwd=ex, capture_output=True)
    files = {int(re.search(r"font-(\d+)", f).group(1)): f for f in glob.glob(ex + "/font-*")}
    for obj, (emb, kind) in sorted(ref.items()):
        if not emb or obj not in ours or not ours[obj][0]:
            continue
        count += 1
        desc, prog = program_of(objs, obj)
        src = files.get(desc) or files.get(prog)
        saved = os.path.join(out, "%d.ttf" % obj)
        tag = "font %d (%s)" % (obj, os.path.basename(src or "?"))
        if subprocess.run(["/usr/bin/python3", "-m", "fontTools.ttx", "-l", saved], capture_output=True).returncode:
            problems.append(tag + ": ttx -l fails")
        if subprocess.run(["fc-scan", saved], capture_output=True).returncode:
            problems.append(tag + ": fc-scan fails")
        try:
            font = TTFont(saved)
            glyf = font["glyf"]
            order = font.getGlyphOrder()
        except Exception as e:  # noqa: BLE001 - any failure of the reference reader counts
            problems.append(tag + ": fontTools cannot read the saved font: %r" % e)
            continue
        holder, names, glyphset = program_glyphs(src)
        if len(names) != len(order) or ours[obj][1] != len(names):
            problems.append(tag + ": %d glyphs, fontTools %d" % (len(order), len(names)))
        bad = []
        truetype = src.endswith(".ttf")
        for i, name in enumerate(names[:len(order)]):
            if truetype:
                g0, g1 = holder["glyf"][name], glyf[order[i]]
                if g0.numberOfContours > 0 or g1.numberOfContours > 0:
                    c0 = g0.getCoordinates(holder["glyf"])[0] if g0.numberOfContours else []
                    c1 = g1.getCoordinates(glyf)[0] if g1.numberOfContours else []
                    if list(c0) != list(c1):
                        bad.append(name)
                continue
            msg = compare_outline(reference_contours(glyphset, name), our_contours(glyf, order[i]))
            if msg:
                bad.append("%s: %s" % (name, msg))
        STATS["glyphs"] += min(len(names), len(order))
        if bad:
            problems.append(tag + ": %d of %d outlines differ (%s)" % (len(bad), len(names), bad[0]))
        cmap = font.getBestCmap() or {}
        if src.endswith((".pfa", ".pfb")):
            chars = {agl.toUnicode(n) for n in names if n != ".notdef"}
            chars = {ord(c) for c in chars if len(c) == 1}
        else:
            chars = tounicode_chars(pdf, obj)
        STATS["characters"] += len(chars)
        unmapped = sorted(c for c in chars if c > 0x20 and not cmap.get(c) or cmap.get(c) == order[0])
        if unmapped:
            problems.append(tag + ": %d of %d characters map to no glyph (first U+%04X)" %
                            (len(unmapped), len(chars), unmapped[0]))
        woff = os.path.join(out, "%d.woff" % obj)
        if os.path.exists(woff):
            try:
                w = TTFont(woff)
                if w.flavor != "woff" or w["maxp"].numGlyphs != len(order):
                    problems.append(tag + ": WOFF of %d glyphs" % w["maxp"].numGlyphs)
            except Exception as e:  # noqa: BLE001
                problems.append(tag + ": WOFF does not open: %r" % e)
    return problems, count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--groff35", action="store_true")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    files = args.files or FILES
    if args.groff35:
        files = files + [make_groff35()]
    failed = programs = 0
    with tempfile.TemporaryDirectory() as work:
        for pdf in files:
            problems, n = check_file(pdf, args.build, work)
            programs += n
            print("%s %s (%d programs)%s" % ("FAIL" if problems else "ok  ", pdf, n,
                                             (": " + "; ".join(problems)) if problems else ""))
            failed += bool(problems)
    print("%d files, %d programs (%d outlines, %d characters) checked, %d files failed" %
          (len(files), programs, STATS["glyphs"], STATS["characters"], failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
