#!/usr/bin/python3
"""Runs bench_reports and, in the same run, the independent tools on the same jobs,
and prints both with the ratio:
- pystache (python3-pystache) rendering the row template of BM_RenderRowSection100k
  over the same 100,000 rows as dicts (row i: F0..F9 = "v<i>_<k>");
- sqlite3 -json of "select * from big" over bench/reports/big_table.sql
  (BM_GetXMLSQLite100kx20), with the peak memory of both.

Both run pinned to one core, in turn, several rounds (tools/check/pinned.py); the
median ratio is reported.

    tools/check/report_bench.py [path of bench_reports]   (from the source root)
"""
import os
import subprocess
import sys
import tempfile

import pystache

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pinned  # noqa: E402

ROW_TEMPLATE = ("<table>{{#rows}}<tr><td>{{F0}}</td><td>{{F1}}</td><td>{{F2}}</td><td>{{F3}}</td><td>{{F4}}</td>"
                "<td>{{F5}}</td><td>{{F6}}</td><td>{{F7}}</td><td>{{F8}}</td><td>{{F9}}</td></tr>{{/rows}}</table>")


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bin/bench_reports"
    cpu = pinned.pin()
    print("pinned to cpu %d, load %.1f" % (cpu, os.getloadavg()[0]))
    rows = [{"F%d" % k: "v%d_%d" % (i, k) for k in range(10)} for i in range(100000)]
    renderer = pystache.Renderer()
    parsed = pystache.parse(ROW_TEMPLATE)
    pairs = pinned.rounds(bench, "BM_RenderRowSection100k",
                          lambda: pinned.timed(lambda: renderer.render(parsed, {"rows": rows})))
    pinned.report("100,000 rows through a section", pairs, "pystache", "0.2")

    with tempfile.TemporaryDirectory() as d:
        db = os.path.join(d, "big.db")
        with open("bench/reports/big_table.sql") as f:
            subprocess.run(["sqlite3", db], input=f.read(), check=True, text=True)

        query = ["sqlite3", "-json", db, "select * from big;"]
        pairs = pinned.rounds(bench, "BM_GetXMLSQLite100kx20", lambda: pinned.timed_cmd(query)[0])
        pinned.report("100,000 x 20 packet from SQLite", pairs, "sqlite3 -json", "2")
        ours = pinned.peak_kb([bench, "--benchmark_filter=^BM_GetXMLSQLite100kx20$", "--benchmark_min_time=0.01"])
        print("peak memory: engine %.0f MB (the benchmark process, its in-memory database included), "
              "sqlite3 -json %.0f MB" % (ours / 1024, pinned.peak_kb(query) / 1024))


if __name__ == "__main__":
    main()
