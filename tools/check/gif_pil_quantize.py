#!/usr/bin/python3
"""Times PIL's quantize(256, dither=FLOYDSTEINBERG) of a raw RGB picture and prints
the seconds, loading excluded. bench/images/gif_bench.cpp runs it beside the codec's
colour reduction of the same picture.

    tools/check/gif_pil_quantize.py file.rgb WIDTH HEIGHT
"""
import sys
import time

from PIL import Image

w, h = int(sys.argv[2]), int(sys.argv[3])
with open(sys.argv[1], "rb") as f:
    im = Image.frombytes("RGB", (w, h), f.read())
start = time.perf_counter()
im.quantize(256, dither=Image.Dither.FLOYDSTEINBERG)
print("%.6f" % (time.perf_counter() - start))
