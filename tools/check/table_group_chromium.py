#!/usr/bin/python3
"""A table grouped by a column (docprobe tableop "group 0": group rows spanning
every column, the grouped column's cells hidden), its saved markup drawn by
docprobe png and by chromium (chromium-headless-shell) on a 400 x 300 page, and
the two compared by PSNR (ImageMagick's compare). PNGs are kept in the output
folder (default /tmp/table_group_chromium).

    /usr/bin/python3 tools/check/table_group_chromium.py [build/bin/docprobe] [outdir]
"""
import json
import os
import re
import shutil
import subprocess
import sys

STYLE = ("<style>html,body{margin:0;padding:0;background:white;font:16px 'DejaVu Sans'}"
         "table{margin:10px;border-collapse:separate;border-spacing:2px}"
         "td,th{padding:2px 6px;border:1px solid #888}"
         "tr.group td{background:#cde;font-weight:bold} desc{display:none}</style>")
TABLE = ("<table><thead><tr><th field=k>Kind</th><th field=n>Name</th><th field=v>Value</th></tr></thead>"
         "<tbody><tr><td field=k>fruit</td><td field=n>pear</td><td field=v>3</td></tr>"
         "<tr><td field=k>nut</td><td field=n>hazel</td><td field=v>7</td></tr>"
         "<tr><td field=k>fruit</td><td field=n>apple</td><td field=v>5</td></tr>"
         "<tr><td field=k>nut</td><td field=n>walnut</td><td field=v>2</td></tr></tbody></table>")


def page(body):
    return "<!DOCTYPE html><html><head><meta charset=utf-8>%s</head><body>%s</body></html>" % (STYLE, body)


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/docprobe"
    out = sys.argv[2] if len(sys.argv) > 2 else "/tmp/table_group_chromium"
    os.makedirs(out, exist_ok=True)
    src = os.path.join(out, "table.html")
    with open(src, "w", encoding="utf-8") as f:
        f.write(page(TABLE))
    grouped = json.loads(subprocess.run([exe, "tableop", src, "--ops", "group 0"], capture_output=True,
                                        check=True).stdout)["html"]
    grouped_page = os.path.join(out, "grouped.html")
    with open(grouped_page, "w", encoding="utf-8") as f:
        f.write(page(grouped))
    ours, theirs = os.path.join(out, "ours.png"), os.path.join(out, "chromium.png")
    subprocess.run([exe, "png", "--width", "400", "--height", "300", grouped_page, ours], check=True,
                   capture_output=True)
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--window-size=400,300", "--screenshot=" + theirs, "file://" + grouped_page],
                   check=True, capture_output=True)
    r = subprocess.run(["/usr/bin/compare", "-metric", "PSNR", ours, theirs, os.path.join(out, "diff.png")],
                       capture_output=True, text=True)
    psnr = re.match(r"\s*([\d.]+|inf)", r.stderr)
    print("grouped markup: %s" % grouped)
    print("PSNR ours vs chromium: %s dB (%s)" % (psnr.group(1) if psnr else "?", out))


if __name__ == "__main__":
    main()
