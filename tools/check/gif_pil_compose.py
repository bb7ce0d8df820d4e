#!/usr/bin/python3
"""Composes every frame of a GIF with PIL (open, seek, then convert("RGBA")) and
prints the seconds of the fastest of three runs in one process, as the codec is
timed in its benchmark loop: the first run pays for PIL's imports and fresh memory
alone. bench/images/gif_bench.cpp runs it beside the codec's composition.

    tools/check/gif_pil_compose.py file.gif
"""
import sys
import time

from PIL import Image

best = None
for run in range(3):
    start = time.perf_counter()
    im = Image.open(sys.argv[1])
    for i in range(im.n_frames):
        im.seek(i)
        im.convert("RGBA")
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print("%.6f" % best)
