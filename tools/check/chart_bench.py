#!/usr/bin/python3
"""Runs BM_ChartGenerate100kx5 of bench_reports (parsing, the range passes and the
svg document of a 100,000-row, 5-series chart source) and, in the same run,
lxml parsing the same source and summing each series per category in Python;
prints both times and the ratio.

    /usr/bin/python3 tools/check/chart_bench.py [path of bench_reports]
(from the source root; needs python3-lxml)."""
import json
import subprocess
import sys
import time

from lxml import etree


def source():
    parts = ['<chart width="800" height="400"><series>']
    for k in range(5):
        parts.append('<s name="s%d" type="benchframe" x="x" y="v%d"/>' % (k, k))
    parts.append("</series><rowdata>")
    for i in range(100000):
        parts.append('<r x="c%d"' % (i % 50))
        for k in range(5):
            parts.append(' v%d="%d"' % (k, i * (k + 7) * 31 % 2000 - 500))
        parts.append("/>")
    parts.append("</rowdata></chart>")
    return "".join(parts)


def python_measure(text):
    root = etree.fromstring(text)
    series = [(s.get("x"), s.get("y")) for s in root.find("series")]
    rows = root.find("rowdata")
    sums = []
    for xf, yf in series:
        per = {}
        for r in rows:
            x = r.get(xf)
            per[x] = per.get(x, 0.0) + float(r.get(yf))
        sums.append(per)
    return sums


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench_reports"
    out = subprocess.run([bench, "--benchmark_filter=BM_ChartGenerate100kx5", "--benchmark_format=json"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    ours = json.loads(out)["benchmarks"][0]["real_time"]
    text = source()
    best = None
    for _ in range(3):
        t = time.perf_counter()
        python_measure(text)
        ms = (time.perf_counter() - t) * 1000
        best = ms if best is None else min(best, ms)
    print("chart 100,000 rows x 5 series: engine %.0f ms, lxml + Python sums %.0f ms (best of 3), ratio %.2f"
          % (ours, best, ours / best))


if __name__ == "__main__":
    main()
