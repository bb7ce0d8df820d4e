#!/usr/bin/python3
"""Writes tests/fixtures/backends/fontdx_metrics.tsv: the metrics of the default
canvas's fonts by the face-matching formulas, computed from fontTools' OS/2, hhea
and post tables of the file fc-match gives for each family (fonts-dejavu-core,
fonts-liberation2): family, height in px, file name, ascent, descent, underline
offset, underline height, strike-out position.

Ascent and descent: OS/2 usWinAscent/usWinDescent, the typographic ones when the
font sets USE_TYPO_METRICS (fsSelection bit 7), hhea's without OS/2; underline
from post; strike-out from OS/2.
"""
import math
import os
import subprocess
import sys

import numpy
from fontTools.ttLib import TTFont

OUT = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/backends/fontdx_metrics.tsv"
FAMILIES = ["DejaVu Sans", "DejaVu Serif", "Liberation Sans", "Liberation Serif", "Liberation Mono"]
HEIGHTS = [11, 13.33, 16]

f32 = numpy.float32

with open(OUT, "w", encoding="utf-8") as out:
    for fam in FAMILIES:
        path = subprocess.check_output(["fc-match", "-f", "%{file}", fam]).decode()
        t = TTFont(path)
        e = t["head"].unitsPerEm
        os2 = t["OS/2"] if "OS/2" in t else None
        if os2 is not None:
            typo = bool(os2.fsSelection & 0x80)
            asc, desc = (os2.sTypoAscender, -os2.sTypoDescender) if typo else (os2.usWinAscent, os2.usWinDescent)
        else:
            asc, desc = t["hhea"].ascent, -t["hhea"].descent
        post = t["post"]
        for h in HEIGHTS:
            h = float(f32(h))
            size = float(f32(h * 72 / 96))  # the font's point size, a single
            p = size * 96 / 72
            underline = (-post.underlinePosition - post.underlineThickness / 2) / e * p
            uheight = max(math.trunc(post.underlineThickness / e * p), 1)
            strike = os2.yStrikeoutPosition / e * p
            out.write("%s\t%s\t%s\t%.6f\t%.6f\t%.6f\t%d\t%.6f\n" % (
                fam, repr(h), os.path.basename(path), asc / e * h, desc / e * h, underline, uheight, strike))
