#!/usr/bin/python3
"""Times the reference reader (python3-fonttools) on the job of bench_fonts'
BM_LoadAndList* benchmarks: open a large font, then read every glyph name and
advance width. Prints the best of several rounds in milliseconds.

    tools/check/fontbench.py [rounds]
"""
import sys
import time

from fontTools.ttLib import TTFont

FONTS = [
    ("NotoSansSignWriting-Regular.ttf", "/usr/share/fonts/truetype/noto/NotoSansSignWriting-Regular.ttf", 0),
    ("NotoSansCJK-Regular.ttc #0", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0),
]


def job(path, number):
    font = TTFont(path, fontNumber=number, lazy=True)
    hmtx = font["hmtx"]
    total = 0
    for name in font.getGlyphOrder():
        total += hmtx[name][0]
    return total


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    for label, path, number in FONTS:
        best = None
        for _ in range(rounds):
            t = time.perf_counter()
            job(path, number)
            t = time.perf_counter() - t
            best = t if best is None or t < best else best
        print("%-34s %8.1f ms" % (label, best * 1000))


if __name__ == "__main__":
    main()
