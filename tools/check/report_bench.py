#!/usr/bin/python3
"""Runs bench_reports and, in the same run, the independent tools on the same jobs,
and prints both with the ratio:
- pystache (python3-pystache) rendering the row template of BM_RenderRowSection100k
  over the same 100,000 rows as dicts (row i: F0..F9 = "v<i>_<k>");
- sqlite3 -json of "select * from big" over bench/reports/big_table.sql
  (BM_GetXMLSQLite100kx20), with the peak memory of both.

    tools/check/report_bench.py [path of bench_reports]   (from the source root)
"""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

import pystache

ROW_TEMPLATE = ("<table>{{#rows}}<tr><td>{{F0}}</td><td>{{F1}}</td><td>{{F2}}</td><td>{{F3}}</td><td>{{F4}}</td>"
                "<td>{{F5}}</td><td>{{F6}}</td><td>{{F7}}</td><td>{{F8}}</td><td>{{F9}}</td></tr>{{/rows}}</table>")


def engine(bench):
    out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=1"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    return {b["name"]: b for b in json.loads(out)["benchmarks"]}


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench_reports"
    # sqlite3 first, so that the peak of the children is its own.
    with tempfile.TemporaryDirectory() as d:
        db = os.path.join(d, "big.db")
        with open("bench/reports/big_table.sql") as f:
            subprocess.run(["sqlite3", db], input=f.read(), check=True, text=True)
        t = time.perf_counter()
        subprocess.run(["sqlite3", "-json", db, "select * from big;"], check=True, stdout=subprocess.DEVNULL)
        sqlite_ms = (time.perf_counter() - t) * 1000
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    ours = engine(bench)

    rows = [{"F%d" % k: "v%d_%d" % (i, k) for k in range(10)} for i in range(100000)]
    renderer = pystache.Renderer()
    parsed = pystache.parse(ROW_TEMPLATE)
    t = time.perf_counter()
    text = renderer.render(parsed, {"rows": rows})
    mustache_ms = (time.perf_counter() - t) * 1000
    render_ms = ours["BM_RenderRowSection100k"]["real_time"]
    print("rows through a section: engine %.0f ms, pystache %.0f ms, ratio %.3f (%d chars)" % (
        render_ms, mustache_ms, render_ms / mustache_ms, len(text)))

    xml = ours["BM_GetXMLSQLite100kx20"]
    print("100,000 x 20 packet: engine %.0f ms (peak %.0f MB), sqlite3 -json %.0f ms (peak %.0f MB), ratio %.2f" % (
        xml["real_time"], xml["peak_rss_mb"], sqlite_ms, peak, xml["real_time"] / sqlite_ms))


if __name__ == "__main__":
    main()
