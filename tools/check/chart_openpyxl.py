#!/usr/bin/python3
"""Chart source XML against python3-openpyxl: a workbook with bar, line, pie, area
and stacked bar charts (series names and categories with quotes) is written by
openpyxl, saved again by LibreOffice (which stores the cached values that the
chart parts are read from), and read by convprobe; the series, categories and
values of each chart's rows must equal openpyxl's cells.

    tools/check/chart_openpyxl.py [build folder]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from openpyxl import Workbook
from openpyxl.chart import AreaChart, BarChart, LineChart, PieChart, Reference

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin", "convprobe")


def number_text(v):
    return ("%d" % v) if float(v).is_integer() else repr(float(v))


def main():
    tmp = tempfile.mkdtemp(prefix="chartcheck")
    try:
        wb = Workbook()
        ws = wb.active
        ws.append(["Month", 'Sales "A"', "Costs"])
        months = ["Jan", 'F"eb', "M&r", "Apr"]
        for i, m in enumerate(months):
            ws.append([m, 10 + i * 3, 7.5 + i])
        kinds = [("bar", BarChart, None), ("line", LineChart, None), ("pie", PieChart, None),
                 ("area", AreaChart, None), ("stacked", BarChart, "stacked")]
        for k, (name, cls, grouping) in enumerate(kinds):
            ch = cls()
            if grouping:
                ch.grouping = grouping
                ch.overlap = 100
            cols = 2 if cls is PieChart else 3
            ch.add_data(Reference(ws, min_col=2, max_col=cols, min_row=1, max_row=5), titles_from_data=True)
            ch.set_categories(Reference(ws, min_col=1, min_row=2, max_row=5))
            ws.add_chart(ch, "E%d" % (1 + 16 * k))
        src = os.path.join(tmp, "charts.xlsx")
        wb.save(src)
        out = os.path.join(tmp, "out")
        subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", out, src], check=True,
                       capture_output=True)
        lines = subprocess.run([PROBE, "chart-xml", os.path.join(out, "charts.xlsx")], capture_output=True,
                               text=True, check=True).stdout.splitlines()
        failed = 0
        for (name, cls, grouping), line in zip(kinds, lines):
            root = ET.fromstring(line)
            rows = [(r.get("x"), r.get("y"), r.get("s")) for r in root.find("ROWDATA")]
            cols = [2] if cls is PieChart else [2, 3]
            want = []
            # Rows carry their series' name in a stacked group, and in a bar or
            # line group of several series.
            named = grouping == "stacked" or (cls in (BarChart, LineChart) and len(cols) > 1)
            for c in cols:
                series = ws.cell(1, c).value
                for i, m in enumerate(months):
                    want.append((m, number_text(ws.cell(2 + i, c).value), series if named else None))
            got = [(x, number_text(float(y)), s) for x, y, s in rows]
            ok = got == want
            failed += not ok
            print("%-8s %-5s rows %2d  %s" % (name, root.find("SERIES")[0].get("type"), len(rows),
                                              "ok" if ok else "FAILED %s" % got))
        if len(lines) != len(kinds):
            failed += 1
            print("charts read: %d of %d" % (len(lines), len(kinds)))
        print("%d failed" % failed)
        return 1 if failed else 0
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    sys.exit(main())
