#!/usr/bin/python3
"""Saving and loading the 10 MB page made of debian-reference's bodies (as
bench/render/debref_page.h builds it) beside lxml.html (python3-lxml), in the
same run:
  - ours BM_SaveUTF8_10MB (SaveToFileUTF8 of the loaded page) beside lxml's
    tostring(encoding="utf-8") of its tree written to a file;
  - ours BM_LoadParse10MB (LoadfromFile, parse and first style pass, the sheet
    beside the page) beside lxml's document_fromstring of the file's bytes, and
    ours BM_ParseStyle10MB (the parse alone, from bytes in memory).
Times are CPU times (ours: the benchmark's cpu_time, median of the repetitions;
lxml: process time, median of its runs). Pin the run to one core for steadier
figures:

  taskset -c 6 /usr/bin/python3 tools/check/docsave_lxml.py [build] [--repetitions N]

Run from the source root after building bench_render.
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

import lxml.html

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from docparse_lxml import bench_medians, page_of  # noqa: E402


def timed(fn, runs):
    cpu, wall = [], []
    for _ in range(runs):
        w0, c0 = time.perf_counter(), time.process_time()
        fn()
        cpu.append((time.process_time() - c0) * 1000)
        wall.append((time.perf_counter() - w0) * 1000)
    return statistics.median(cpu), statistics.median(wall)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--repetitions", type=int, default=3)
    args = ap.parse_args()
    ours = bench_medians(args.build, "BM_SaveUTF8_10MB|BM_LoadParse10MB|BM_ParseStyle10MB", args.repetitions)
    data = page_of(10 << 20)
    tree = lxml.html.document_fromstring(data)
    with tempfile.TemporaryDirectory() as tmp:
        target = os.path.join(tmp, "saved.html")

        def save():
            with open(target, "wb") as f:
                f.write(lxml.html.tostring(tree, encoding="utf-8"))

        lx_save = timed(save, 5)
    lx_load = timed(lambda: lxml.html.document_fromstring(data), 3)
    print("load average: %.1f %.1f %.1f" % os.getloadavg())
    print("%-28s %22s %22s %9s" % ("", "ours cpu (wall) ms", "lxml cpu (wall) ms", "ours/lxml"))
    for name, bench, lx in (("save UTF-8", "BM_SaveUTF8_10MB", lx_save),
                            ("load + parse + style", "BM_LoadParse10MB", lx_load),
                            ("parse + style (bytes)", "BM_ParseStyle10MB", lx_load)):
        oc, ow = ours[bench]
        print("%-28s %10.1f (%9.1f) %10.1f (%9.1f) %9.2f" % (name, oc, ow, lx[0], lx[1], oc / lx[0]))
    print("load over parse: %.1f %%" % ((ours["BM_LoadParse10MB"][0] / ours["BM_ParseStyle10MB"][0] - 1) * 100))


if __name__ == "__main__":
    main()
