#!/usr/bin/python3
"""Runs the chart benchmarks of bench_reports and, in the same run, the
independent tools on the same data; prints both times and the ratio:
- BM_ChartGenerate100kx5 (parsing, the range passes and the svg document of a
  100,000-row, 5-series source) beside lxml parsing the same source and summing
  each series per category in Python;
- BM_ChartKinds (a 10,000-point line, a stacked vbar of 1,000 categories, a
  200-sector pie) beside matplotlib writing the same charts as SVG.

    /usr/bin/python3 tools/check/chart_bench.py [path of bench_reports]
(from the source root; needs python3-lxml and python3-matplotlib). Both run pinned
to one core, in turn, several rounds (tools/check/pinned.py); the median ratio is
reported."""
import io
import os
import sys

from lxml import etree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pinned  # noqa: E402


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


def matplotlib_svg(kind):
    import matplotlib
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(10, 6))
    if kind == 0:
        ax.plot(range(10000), [i * 7919 % 1000 for i in range(10000)])
    elif kind == 1:
        bottom = [0] * 1000
        for k in range(3):
            v = [1 + (i * 31 + k * 17) % 100 for i in range(1000)]
            ax.bar(["c%d" % i for i in range(1000)], v, bottom=bottom)
            bottom = [a + b for a, b in zip(bottom, v)]
    else:
        ax.pie([1 + i % 37 for i in range(200)], labels=["p%d" % i for i in range(200)])
    buf = io.StringIO()
    fig.savefig(buf, format="svg")
    plt.close(fig)
    return buf.getvalue()


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bin/bench_reports"
    cpu = pinned.pin()
    print("pinned to cpu %d, load %.1f" % (cpu, os.getloadavg()[0]))
    matplotlib_svg(0)  # the first figure pays for matplotlib's start-up
    for kind, name in enumerate(("10,000-point line", "stacked vbar of 1,000 categories", "200-sector pie")):
        pairs = pinned.rounds(bench, "BM_ChartKinds/%d" % kind, lambda: pinned.timed(lambda: matplotlib_svg(kind)))
        pinned.report(name, pairs, "matplotlib SVG", "0.25")
    text = source()
    pairs = pinned.rounds(bench, "BM_ChartGenerate100kx5", lambda: pinned.timed(lambda: python_measure(text)))
    pinned.report("chart 100,000 rows x 5 series", pairs, "lxml + Python sums", "0.5")


if __name__ == "__main__":
    main()
