#!/usr/bin/python3
"""Writes seeds of the CFF fuzz target: the "CFF " table of each .otf font of the
check set that is installed, one file each. Needs python3-fonttools.

    tools/gen/cff_seeds.py <outdir>
"""
import os
import sys

from fontTools.ttLib import TTFont

FONTS = [
    "/usr/share/fonts/opentype/freefont/FreeSans.otf",
    "/usr/share/fonts/opentype/freefont/FreeMono.otf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
    "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf",
]

for path in FONTS:
    if os.path.exists(path):
        data = TTFont(path, lazy=True).reader["CFF "]
        with open(os.path.join(sys.argv[1], os.path.basename(path) + ".cff"), "wb") as f:
            f.write(data)
