#!/usr/bin/python3
"""Writes animated GIFs with zero and set frame delays (ImageMagick convert -delay
... -loop 0) and tests/fixtures/images/gif_delays.tsv: each file with the delays
identify -format '%T' reports, in hundredths of a second.

Rows: file name, frame count, delays separated by spaces.
"""
import os
import subprocess

OUT = "tests/fixtures/images"
CASES = {"delays_zero2.gif": [0, 0], "delays_mixed.gif": [10, 0, 25, 0, 40], "delays_zero101.gif": [0] * 101}

rows = []
for name, delays in CASES.items():
    args = ["convert"]
    for i, d in enumerate(delays):
        args += ["-delay", str(d), "-size", "4x4", "xc:#%02x%02x00" % (i * 37 % 256, 255 - i * 37 % 256)]
    path = os.path.join(OUT, name)
    subprocess.check_call(args + ["-loop", "0", path])
    t = subprocess.check_output(["identify", "-format", "%T ", path], text=True).split()
    rows.append("%s\t%d\t%s\n" % (name, len(t), " ".join(t)))
with open(os.path.join(OUT, "gif_delays.tsv"), "w") as f:
    f.writelines(rows)
