#!/usr/bin/python3
"""Checks the fonts the engine saves without edits against fontTools
(python3-fonttools) and woff2sfnt (woff-tools).

    tools/check/savecheck.py [--build build] [font ...]

Without font arguments every .ttf under /usr/share/fonts is checked. The
engine's helper (build/bin/otfcheck) loads each font and saves it as
TrueType and WOFF; then:
  - fontTools opens both files with checkChecksums=2 (a table checksum that does
    not match raises) and reads every table, without a warning;
  - the TrueType file sums to 0xB1B0AFBA (head's checkSumAdjustment);
  - woff2sfnt decodes the WOFF file without a warning, to a file that sums to
    0xB1B0AFBA too;
  - hhea, OS/2 xAvgCharWidth and maxp of the saved file equal fontTools' own
    recalculation over the original.
Prints one line per failing font and a summary; exits 1 when a font failed.
"""
import argparse
import glob
import logging
import os
import struct
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

HHEA = ("advanceWidthMax", "minLeftSideBearing", "minRightSideBearing", "xMaxExtent", "numberOfHMetrics")
MAXP = ("numGlyphs", "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours",
        "maxComponentElements", "maxComponentDepth")


class Collect(logging.Handler):
    def __init__(self):
        super().__init__(logging.WARNING)
        self.records = []

    def emit(self, record):
        self.records.append(record.getMessage())


def file_sum(path):
    data = open(path, "rb").read()
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def open_all(path, problems, what):
    collect = Collect()
    logging.getLogger("fontTools").addHandler(collect)
    try:
        f = TTFont(path, checkChecksums=2)
        for tag in f.keys():
            f[tag]
        return f
    except Exception as e:  # noqa: BLE001 - any failure of the reference reader counts
        problems.append("fontTools rejects the %s: %r" % (what, e))
        return None
    finally:
        logging.getLogger("fontTools").removeHandler(collect)
        if collect.records:
            problems.append("fontTools warns on the %s: %s" % (what, collect.records[0]))


def check_font(path, otfcheck, work):
    problems = []
    outdir = tempfile.mkdtemp(dir=work)
    r = subprocess.run([otfcheck, path, outdir], capture_output=True, text=True)
    if r.returncode != 0:
        return ["engine failed: " + r.stderr.strip()]
    ttf = os.path.join(outdir, "saved.ttf")
    woff = os.path.join(outdir, "saved.woff")
    saved = open_all(ttf, problems, "saved TrueType file")
    open_all(woff, problems, "saved WOFF file")
    if file_sum(ttf) != 0xB1B0AFBA:
        problems.append("TrueType file does not sum to B1B0AFBA")
    decoded = os.path.join(outdir, "decoded.ttf")
    with open(decoded, "wb") as out:
        r = subprocess.run(["woff2sfnt", woff], stdout=out, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0 or r.stderr.strip():
        problems.append("woff2sfnt: " + (r.stderr.strip() or "exit %d" % r.returncode))
    elif file_sum(decoded) != 0xB1B0AFBA:
        problems.append("decoded WOFF does not sum to B1B0AFBA")
    if saved is None:
        return problems

    ref = TTFont(path, recalcBBoxes=True)
    ref["hhea"].recalc(ref)
    ref["OS/2"].recalcAvgCharWidth(ref)
    if "glyf" in ref:
        ref["maxp"].recalc(ref)
    for field in HHEA:
        a, b = getattr(saved["hhea"], field), getattr(ref["hhea"], field)
        if a != b:
            problems.append("hhea %s %s, fontTools %s" % (field, a, b))
    a, b = saved["OS/2"].xAvgCharWidth, ref["OS/2"].xAvgCharWidth
    if a != b:
        problems.append("OS/2 xAvgCharWidth %s, fontTools %s" % (a, b))
    for field in MAXP:
        a, b = getattr(saved["maxp"], field, None), getattr(ref["maxp"], field, None)
        if a != b:
            problems.append("maxp %s %s, fontTools %s" % (field, a, b))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("fonts", nargs="*")
    args = ap.parse_args()
    otfcheck = os.path.join(args.build, "bin", "otfcheck")
    fonts = args.fonts or sorted(glob.glob("/usr/share/fonts/**/*.ttf", recursive=True))
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for path in fonts:
            problems = check_font(path, otfcheck, work)
            if problems:
                failed += 1
                print("FAIL %s: %s" % (path, "; ".join(problems)))
    print("%d fonts checked, %d failed" % (len(fonts), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
