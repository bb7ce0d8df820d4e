#!/usr/bin/python3
"""Reads every `d` attribute of the Adwaita SVG icons into a path, writes it back,
puts the written data into a copy of the icon, renders the original and the copy
with rsvg-convert and counts the differing pixels with ImageMagick's compare.

Usage: paths_adwaita.py FILTER [ICON_DIR] [ZOOM]
FILTER is the pathdata_filter program (see paths_adwaita.sh). Prints one line per
icon that differs and a summary; exits 1 when any icon differs by more than the
allowed number of pixels or any path data fails to read.
"""
import html
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

FILTER = sys.argv[1]
ICONS = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/icons/Adwaita"
ZOOM = sys.argv[3] if len(sys.argv) > 3 else "1"
# Pixels of one icon allowed to differ beyond the 1% fuzz: moves and lines are
# written with two decimals, which shifts edges by up to 0.005 px and changes
# the anti-aliasing of a few pixels (16 per icon at zoom 1, growing with the area).
ALLOWED = int(os.environ.get("ALLOWED_PIXELS", str(16 * int(float(ZOOM)) ** 2)))

D_ATTR = re.compile(r'(\sd\s*=\s*)(["\'])(.*?)\2', re.S)


def icons():
    for root, _, files in os.walk(ICONS):
        for f in sorted(files):
            if f.endswith(".svg"):
                yield os.path.join(root, f)


def main():
    files = sorted(icons())
    texts = {f: open(f, encoding="utf-8").read() for f in files}
    datas = []
    for f in files:
        for m in D_ATTR.finditer(texts[f]):
            datas.append(" ".join(html.unescape(m.group(3)).split()))
    out = subprocess.run([FILTER], input="\n".join(datas) + "\n", capture_output=True,
                         text=True, check=True).stdout.split("\n")
    written = dict(zip(datas, out))
    errors = [(d, w) for d, w in written.items() if w.startswith("!")]

    tmp = tempfile.mkdtemp(prefix="paths_adwaita_")

    def check(i_f):
        i, f = i_f
        copy = D_ATTR.sub(lambda m: m.group(1) + '"' + written[" ".join(html.unescape(m.group(3)).split())] + '"',
                          texts[f])
        a, b, c = (os.path.join(tmp, "%d%s" % (i, s)) for s in ("a.png", "b.png", "c.svg"))
        with open(c, "w", encoding="utf-8") as fh:
            fh.write(copy)
        for src, dst in ((f, a), (c, b)):
            subprocess.run(["rsvg-convert", "-z", ZOOM, "-o", dst, src], check=True,
                           capture_output=True)
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "1%", a, b, "null:"],
                           capture_output=True, text=True)
        for p in (a, b, c):
            os.remove(p)
        return f, int(float(r.stderr.split()[0]))

    with ThreadPoolExecutor(os.cpu_count() or 2) as ex:
        results = list(ex.map(check, enumerate(files)))
    os.rmdir(tmp)
    bad = [(f, n) for f, n in results if n > ALLOWED]
    for f, n in sorted(results, key=lambda r: -r[1]):
        if n:
            print("%6d px  %s" % (n, os.path.relpath(f, ICONS)))
    for d, w in errors:
        print("read error %s: %s" % (w[1:], d[:80]))
    total = sum(n for _, n in results)
    print("icons: %d, path data: %d, read errors: %d, icons differing: %d, "
          "over %d px: %d, differing pixels in all: %d (zoom %s)"
          % (len(files), len(datas), len(errors), sum(1 for _, n in results if n), ALLOWED,
             len(bad), total, ZOOM))
    return 1 if bad or errors else 0


sys.exit(main())
