#!/usr/bin/python3
"""Writes tests/fixtures/backends/fontdx_faces.tsv: for font requests (family and
style letters: b bold, i italic, l light, x ultra-light), the file fc-match gives
for the family, weight, width and slant that the default canvas's face-matching
rules make of them: weight 700 bold, else 200 ultra-light, else 300 light, else
400; the name endings " NARROW" (width ultra-condensed), " BLACK" 900, " BOLD"
700, " EXTRABOLD" 800, " MEDIUM" 500, " LIGHT" 300, " EXTRALIGHT" 200,
" REGULAR" 400, tested in that order and cut off; "Helvetica" becomes "Arial"
when it is not installed. Fonts: fonts-liberation2, fonts-dejavu-core and -extra.
"""
import os
import subprocess
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "tests/fixtures/backends/fontdx_faces.tsv"
FAMILIES = ["Arial", "Arial Narrow", "Arial Black", "arial bold", "Times New Roman", "Courier New", "Helvetica",
            "Liberation Sans", "Liberation Serif Bold", "Liberation Mono Regular", "DejaVu Sans",
            "DejaVu Sans Light", "DejaVu Sans ExtraLight", "DejaVu Serif", "DejaVu Sans Mono"]
STYLES = ["", "b", "i", "bi", "l", "x"]
ENDINGS = [(" NARROW", 1, 0), (" BLACK", 0, 900), (" BOLD", 0, 700), (" EXTRABOLD", 0, 800),
           (" MEDIUM", 0, 500), (" LIGHT", 0, 300), (" EXTRALIGHT", 0, 200), (" REGULAR", 0, 400)]
# OpenType weight and width to fontconfig's scales.
FC_WEIGHT = {200: 40, 300: 50, 400: 80, 500: 100, 700: 200, 800: 205, 900: 210}
FC_WIDTH = {1: 50, 5: 100}

installed = subprocess.check_output(["fc-list", ":", "family"]).decode().lower()
installed = {n.strip() for line in installed.splitlines() for n in line.split(",")}

with open(OUT, "w", encoding="utf-8") as out:
    for fam in FAMILIES:
        for st in STYLES:
            weight = 700 if "b" in st else 200 if "x" in st else 300 if "l" in st else 400
            stretch, name = 5, fam
            for end, s, w in ENDINGS:
                if name.upper().endswith(end):
                    name = name[: -len(end)]
                    stretch = s or stretch
                    weight = w or weight
                    break
            if name.lower() == "helvetica" and "helvetica" not in installed:
                name = "Arial"
            pattern = "%s:weight=%d:width=%d:slant=%d" % (name, FC_WEIGHT[weight], FC_WIDTH[stretch],
                                                         100 if "i" in st else 0)
            path = subprocess.check_output(["fc-match", "-f", "%{file}", pattern]).decode()
            out.write("%s\t%s\t%s\t%s\n" % (fam, st, os.path.basename(path), pattern))
