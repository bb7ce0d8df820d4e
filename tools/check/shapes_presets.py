#!/usr/bin/python3
"""Draws every preset shape with shapeprobe at 120 x 80 pixels with a fill and an
outline, and checks each picture: xmllint reads the SVG, rsvg-convert renders it,
and the raster has ink. Writes a contact sheet of all of them with ImageMagick's
montage. Needs libxml2-utils, librsvg2-bin and imagemagick.

    tools/check/shapes_presets.py [PROBE] [OUT.png]

PROBE defaults to build/bin/shapeprobe, OUT to /tmp/shapes_presets.png.
Exits 1 when a preset fails a check.
"""
import os
import subprocess
import sys
import tempfile

probe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/shapeprobe"
out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/shapes_presets.png"
names = subprocess.run([probe, "--list"], check=True, capture_output=True, text=True).stdout.split()
bad = []
with tempfile.TemporaryDirectory() as tmp:
    pngs = []
    for name in names:
        svg = os.path.join(tmp, name + ".svg")
        png = os.path.join(tmp, name + ".png")
        text = subprocess.run([probe, "--standalone", "--fill", "#4472c4", "--stroke", "#1f3864",
                               name, "120", "80"], check=True, capture_output=True, text=True).stdout
        with open(svg, "w") as f:
            f.write(text)
        if subprocess.run(["xmllint", "--noout", svg]).returncode != 0:
            bad.append((name, "xmllint"))
            continue
        if subprocess.run(["rsvg-convert", "-w", "120", "-h", "80", "-o", png, svg]).returncode != 0:
            bad.append((name, "rsvg-convert"))
            continue
        # The mean alpha of the picture: 0 means nothing was drawn.
        ink = float(subprocess.run(["convert", png, "-alpha", "extract", "-format", "%[fx:mean]", "info:"],
                                   check=True, capture_output=True, text=True).stdout)
        if ink <= 0:
            bad.append((name, "no ink"))
        pngs.append(png)
    subprocess.run(["montage", "-label", "%t", "-pointsize", "9", "-geometry", "120x80+4+4", "-tile", "12x",
                    "-background", "white"] + pngs + [out], check=True)
print("%d presets, %d failed; contact sheet %s" % (len(names), len(bad), out))
for name, why in bad:
    print("  %s: %s" % (name, why))
sys.exit(1 if bad else 0)
