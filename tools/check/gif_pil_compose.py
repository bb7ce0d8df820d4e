#!/usr/bin/python3
"""Composes every frame of a GIF with PIL (seek, then convert("RGBA")) and prints
the seconds the loop took, opening included. bench/images/gif_bench.cpp runs it
beside the codec's composition.

    tools/check/gif_pil_compose.py file.gif
"""
import sys
import time

from PIL import Image

start = time.perf_counter()
im = Image.open(sys.argv[1])
for i in range(im.n_frames):
    im.seek(i)
    im.convert("RGBA")
print("%.6f" % (time.perf_counter() - start))
