#!/usr/bin/python3
"""Real fonts against fontTools (python3-fonttools): cut files are refused or
read whole, and OpenType-CFF fonts keep their own header values when converted.

    tools/check/fontload_check.py [--build build]

Uses the engine's helper build/bin/otfcheck (it loads a font and saves
it as TrueType). Two checks:
  - truncations: five fonts (TrueType, OpenType-CFF, a WOFF that fontTools makes)
    cut at 10 offsets each; every cut either fails with the engine's font
    exception (a message, not a crash) or loads, and then fontTools reads every
    table of the cut file too: no cut loads as a font silently missing bytes;
  - CFF to TrueType: each CFF font of fonts-freefont-otf, fonts-urw-base35 and
    fonts-unifont saved as TrueType has fontTools' post header values and head
    fields of the source, but for those the new glyf and loca define
    (indexToLocFormat, the bounding box), checkSumAdjustment and modified.
Prints one line per check and a summary; exits 1 when one failed.
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

FONTS = "/usr/share/fonts/"
CUT_FONTS = ["truetype/freefont/FreeSerifBold.ttf", "truetype/dejavu/DejaVuSans.ttf",
             "opentype/freefont/FreeSerifBoldItalic.otf", "opentype/urw-base35/NimbusSans-Regular.otf"]
WOFF_SOURCE = "truetype/liberation2/LiberationSans-Regular.ttf"
CFF_GLOBS = ["opentype/freefont/*.otf", "opentype/urw-base35/*.otf", "opentype/unifont/*.otf"]
HEAD_KEPT = ["tableVersion", "fontRevision", "magicNumber", "flags", "unitsPerEm", "created", "macStyle",
             "lowestRecPPEM", "fontDirectionHint", "glyphDataFormat"]
POST_KEPT = ["italicAngle", "underlinePosition", "underlineThickness", "isFixedPitch", "minMemType42",
             "maxMemType42", "minMemType1", "maxMemType1"]


def engine(tool, path, out):
    r = subprocess.run([tool, path, out], capture_output=True, text=True)
    return r.returncode, r.stderr.strip()


def fonttools_reads(path):
    """None when fontTools reads every table of the file, else what failed."""
    try:
        f = TTFont(path, lazy=False)
        for tag in f.keys():
            if tag != "GlyphOrder":
                f[tag]
        return None
    except Exception as e:  # noqa: BLE001 - any failure of the reference reader counts
        return "%s: %s" % (type(e).__name__, str(e)[:80])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    args = ap.parse_args()
    tool = os.path.join(args.build, "bin/otfcheck")
    fails = 0
    tmp = tempfile.mkdtemp(prefix="fontload-")

    woff = os.path.join(tmp, "liberation.woff")
    f = TTFont(FONTS + WOFF_SOURCE)
    f.flavor = "woff"
    f.save(woff)
    sources = [FONTS + p for p in CUT_FONTS] + [woff]
    refused = loaded = 0
    for src in sources:
        data = open(src, "rb").read()
        # Inside the directory, then spread over the tables.
        offsets = [20] + [len(data) * k // 10 for k in range(1, 10)]
        for at in offsets:
            cut = os.path.join(tmp, "cut" + os.path.splitext(src)[1])
            with open(cut, "wb") as out:
                out.write(data[:at])
            rc, err = engine(tool, cut, tmp)
            name = "%s cut at %d" % (os.path.basename(src), at)
            if rc == 1 and err.startswith("EHtFontException: "):
                refused += 1
                continue
            if rc != 0:
                print("FAIL %s: exit %d, %s" % (name, rc, err[:120]))
                fails += 1
                continue
            problem = fonttools_reads(cut)
            if problem:
                print("FAIL %s: loaded, but fontTools cannot read it (%s)" % (name, problem))
                fails += 1
            else:
                loaded += 1
    print("truncations: %d refused with a message, %d loaded whole, %d failed" % (refused, loaded, fails))

    cff_fails = 0
    checked = 0
    for pattern in CFF_GLOBS:
        for src in sorted(glob.glob(FONTS + pattern)):
            source = TTFont(src)
            if "CFF " not in source:
                continue
            rc, err = engine(tool, src, tmp)
            if rc != 0:
                print("FAIL %s: %s" % (os.path.basename(src), err[:120]))
                cff_fails += 1
                continue
            saved = TTFont(os.path.join(tmp, "saved.ttf"))
            diffs = ["head.%s %r -> %r" % (k, getattr(source["head"], k), getattr(saved["head"], k))
                     for k in HEAD_KEPT if getattr(source["head"], k) != getattr(saved["head"], k)]
            diffs += ["post.%s %r -> %r" % (k, getattr(source["post"], k), getattr(saved["post"], k))
                      for k in POST_KEPT if getattr(source["post"], k) != getattr(saved["post"], k)]
            checked += 1
            if diffs:
                print("FAIL %s: %s" % (os.path.basename(src), "; ".join(diffs)))
                cff_fails += 1
    print("CFF fonts saved as TrueType: %d checked, %d with values changed" % (checked, cff_fails))
    return 1 if fails or cff_fails else 0


if __name__ == "__main__":
    sys.exit(main())
