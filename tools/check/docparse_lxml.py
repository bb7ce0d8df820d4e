#!/usr/bin/python3
"""Parsing debian-reference's ch09 (390 KB), the 10 MB page made of all its
pages' bodies (as bench/render/docparse_bench.cpp builds it) and that page cut at
1, 2, 4 and 8 MB with lxml.html (Debian's python3-lxml), beside ours (bench_render
BM_ParseStyleCh09, BM_ParseStyle10MB and BM_ParseStyleMB: parse plus the first
style pass), in the same run; the element counts of each tree too; html5lib
(python3-html5lib) on ch09 and the 10 MB page with --html5lib.

Times are CPU times (ours: the benchmark's cpu_time, median of the repetitions;
lxml: process time, median of its runs), so that a shared machine's load moves
them less than wall times; wall times are printed beside them. Pin the whole run
to one core for steadier figures:

  taskset -c 6 /usr/bin/python3 tools/check/docparse_lxml.py [build] [--html5lib] [--repetitions N]

Run from the source root after building.
"""
import argparse
import glob
import json
import os
import re
import statistics
import subprocess
import time

import lxml.html

DIR = "/usr/share/debian-reference/"


def page_of(size):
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
    while len(r) < size and bodies:
        r += bodies[i % len(bodies)]
        i += 1
    return r + b"</body></html>\n"


def bench_medians(build, pattern, repetitions):
    """bench_render's benchmarks matching pattern: name -> median (cpu, real) ms."""
    out = subprocess.run([os.path.join(build, "bin", "bench_render"), "--benchmark_filter=" + pattern,
                          "--benchmark_format=json", "--benchmark_repetitions=%d" % repetitions,
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    ours = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            ours[re.sub(r"/(iterations|min_time|repeats):[^/]*", "", b["run_name"])] = (b["cpu_time"], b["real_time"])
    return ours


def timed(fn, data, runs):
    cpu, wall = [], []
    tree = None
    for _ in range(runs):
        tree = None  # the previous tree is freed outside the timed part
        w0, c0 = time.perf_counter(), time.process_time()
        tree = fn(data)
        cpu.append((time.process_time() - c0) * 1000)
        wall.append((time.perf_counter() - w0) * 1000)
    return statistics.median(cpu), statistics.median(wall), tree


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--html5lib", action="store_true")
    ap.add_argument("--repetitions", type=int, default=3)
    args = ap.parse_args()
    with open(DIR + "ch09.en.html", "rb") as f:
        ch09 = f.read()
    ours = bench_medians(args.build, "BM_ParseStyle", args.repetitions)
    pages = [("ch09", ch09, "BM_ParseStyleCh09", 5)]
    pages += [("%d MB" % mb, page_of(mb << 20), "BM_ParseStyleMB/%d" % mb, 3) for mb in (1, 2, 4, 8)]
    pages += [("10 MB", page_of(10 << 20), "BM_ParseStyle10MB", 3)]
    print("load average before: %.1f %.1f %.1f" % os.getloadavg())
    print("%-6s %10s %9s | %20s | %20s | %9s | %7s %7s" % ("page", "bytes", "elements", "lxml cpu (wall) ms",
                                                        "ours cpu (wall) ms", "ours/lxml", "MB/s", "lxml"))
    base = {}
    for name, data, bench, runs in pages:
        lx, lxw, tree = timed(lxml.html.document_fromstring, data, runs)
        oc, ow = ours[bench]
        mb = len(data) / (1 << 20)
        print("%-6s %10d %9d | %9.1f (%8.1f) | %9.1f (%8.1f) | %9.2f | %7.2f %7.2f"
              % (name, len(data), sum(1 for _ in tree.iter()), lx, lxw, oc, ow, oc / lx, mb / oc * 1000,
                 mb / lx * 1000))
        base[name] = (len(data), oc, lx)
        if args.html5lib and name in ("ch09", "10 MB"):
            import html5lib
            h5, h5w, _ = timed(lambda d: html5lib.parse(d, treebuilder="lxml"), data, 1)
            print("       html5lib %.1f ms cpu (%.1f wall)" % (h5, h5w))
    (sb, so, sl), (bb, bo, bl) = base["ch09"], base["10 MB"]
    print("10 MB / ch09: %.1fx the bytes; ours %.1fx the time, lxml %.1fx" % (bb / sb, bo / so, bl / sl))
    print("load average after: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
