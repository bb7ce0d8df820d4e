#!/usr/bin/python3
"""Parsing debian-reference's ch09 (390 KB) and the 10 MB page made of all its
pages' bodies (as bench/render/docparse_bench.cpp builds it) with lxml.html and
html5lib (Debian's python3-lxml, python3-html5lib), beside ours (bench_render
BM_ParseStyleCh09 and BM_ParseStyle10MB: parse plus the first style pass), in
the same run; the element counts of each tree too.

Run from the source root after building: /usr/bin/python3 tools/check/docparse_lxml.py [build]
"""
import glob
import json
import os
import statistics
import subprocess
import sys
import time

import html5lib
import lxml.html

DIR = "/usr/share/debian-reference/"


def ten_mb_page():
    names = sorted(glob.glob(DIR + "*.en.html"))
    bodies = []
    for n in names:
        with open(n, "rb") as f:
            s = f.read()
        b = s.find(b">", s.find(b"<body"))
        e = s.rfind(b"</body>")
        if b >= 0 and e > b:
            bodies.append(s[b + 1:e])
    with open(DIR + "ch01.en.html", "rb") as f:
        first = f.read()
    r = first[:first.find(b">", first.find(b"<body")) + 1]
    i = 0
    while len(r) < (10 << 20) and bodies:
        r += bodies[i % len(bodies)]
        i += 1
    return r + b"</body></html>\n"


def timed(fn, data, runs):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        tree = fn(data)
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times), tree


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with open(DIR + "ch09.en.html", "rb") as f:
        ch09 = f.read()
    big = ten_mb_page()
    out = subprocess.run([os.path.join(build, "bench", "bench_render"), "--benchmark_filter=BM_ParseStyle",
                          "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    ours = {b["name"].split("/")[0]: b["real_time"] for b in json.loads(out)["benchmarks"]}
    for name, data, bench, runs in (("ch09", ch09, "BM_ParseStyleCh09", 5), ("10 MB", big, "BM_ParseStyle10MB", 3)):
        lx, tree = timed(lxml.html.document_fromstring, data, runs)
        h5, _ = timed(lambda d: html5lib.parse(d, treebuilder="lxml"), data, 1)
        print("%-6s %9d bytes  %d elements (lxml)" % (name, len(data), sum(1 for _ in tree.iter())))
        print("       lxml.html %8.1f ms   html5lib %8.1f ms   ours (parse + style) %8.1f ms   ours/lxml %.2f"
              % (lx, h5, ours[bench], ours[bench] / lx))


if __name__ == "__main__":
    main()
