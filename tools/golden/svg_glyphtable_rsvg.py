#!/usr/bin/python3
"""The DejaVuSans glyph table, cell by cell, as we paint it and as rsvg-convert
(librsvg2-bin) paints the cell's own svg.

The page is the one the program shows (GlyphTableHTML of fonts-dejavu-core's
DejaVuSans.ttf, written by bench_glyphwick_core through VM_GLYPHTABLE_HTML, with
the table's style sheet), laid out 1000 px wide. Ours: `docprobe png` of the page
in bands, each cell's 50 x 50 picture cropped at its place from `docprobe boxes`.
An svg does not clip its drawing to its box (as designed), so glyphs whose ink
lies outside their view box (combining marks) reach into the next cell: the page
is painted in four passes, each with the outlines of every other column and row
emptied, and the glyph's number of the cell the neighbours would touch is
printed apart ("spill"). The number glyph of each cell (.sym) is hidden, being
no part of the svg.
rsvg's: the cell's svg text (viewbox renamed viewBox, the svg namespace added)
through `rsvg-convert -b white -w 50 -h 50`.

A pixel differs when its RGB distance (root mean square of the three channel
differences) exceeds 15 % of the full range, the count of ImageMagick's
`compare -metric AE -fuzz 15%`. Also the PSNR of each cell (inf when equal).

Writes tests/fixtures/svg/glyphtable_rsvg.txt: a summary (cells, cells with more
than 5 differing pixels, the distribution), then the worst cells. Writes the
sample of the test SvgGlyphCells (tests/fixtures/svg/glyphs/GLYPH.svg and .png:
the worst cells and a few plain letters, rsvg's pictures). With --dump DIR the
pictures of the worst cells (ours, rsvg's, side by side) are left in DIR.

Run from the source root after building: /usr/bin/python3 tools/golden/svg_glyphtable_rsvg.py [--build build]
"""
import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import re
import subprocess
import sys
import tempfile
import threading

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check"))
from svg_glyphtable_chromium import SHEET  # noqa: E402

OUT = "tests/fixtures/svg/glyphtable_rsvg.txt"
SAMPLES = "tests/fixtures/svg/glyphs"
BAND = 4100  # CSS pixels of page per png (50 rows of 82 px cells)
FUZZ = 0.15
ALLOWED = 5
WORST = 25
PLAIN = ["A", "a", "g", "O", "S", "ampersand", "at", "uni01FA"]


def cells(html):
    """(index, name, svg text, where the svg text starts) of each cell in page order."""
    out = []
    for m in re.finditer(r'<div class="glyph" id="(\d+)"><div class="glyphname">(.*?)</div>.*?(<svg .*?</svg>)', html):
        out.append((int(m.group(1)), m.group(2), m.group(3), m.start(3)))
    return out


def standalone(svg):
    return svg.replace(" viewbox=", " viewBox=").replace("<svg ", '<svg xmlns="http://www.w3.org/2000/svg" ', 1)


def rsvg(svg):
    png = subprocess.run(["rsvg-convert", "-b", "white", "-w", "50", "-h", "50"], input=standalone(svg).encode(),
                         capture_output=True, check=True).stdout
    return png


def to_rgb(png_bytes):
    import io
    return np.asarray(Image.open(io.BytesIO(png_bytes)).convert("RGB"), dtype=np.float64)


def compare(ours, theirs, fuzz=FUZZ):
    d = (ours - theirs) / 255.0
    dist = np.sqrt((d * d).mean(axis=2))
    ae = int((dist > fuzz).sum())
    mse = float((d * d).mean())
    psnr = math.inf if mse == 0 else 10 * math.log10(1 / mse)
    return ae, psnr


def paint(probe, page_text, boxes, tmp):
    """Our 50 x 50 picture of each svg of the page."""
    page = os.path.join(tmp, "page.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(page_text)
    bands = {}
    out = []
    for b in boxes:
        k = int(b["y"]) // BAND
        if k not in bands:
            png = os.path.join(tmp, "band.png")
            subprocess.run([probe, "png", "--width", "1000", "--height", str(BAND + 100), "--scroll",
                            str(k * BAND), page, png], capture_output=True, check=True)
            bands[k] = np.asarray(Image.open(png).convert("RGB"), dtype=np.float64)
        x, y = int(b["x"]), int(b["y"]) - k * BAND
        out.append(bands[k][y:y + 50, x:x + 50])
    return out


def rsvg_cached(svg, cache):
    if not cache:
        return rsvg(svg)
    path = os.path.join(cache, hashlib.md5(svg.encode()).hexdigest() + ".png")
    if not os.path.exists(path):
        # Equal svgs (empty outlines) come at once from several threads.
        part = "%s.%d" % (path, threading.get_ident())
        with open(part, "wb") as f:
            f.write(rsvg(svg))
        os.replace(part, path)
    with open(path, "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--dump", help="a folder for the pictures of the worst cells")
    ap.add_argument("--cache", help="a folder keeping rsvg's pictures between runs")
    args = ap.parse_args()
    probe = os.path.join(args.build, "bin", "docprobe")
    if args.cache:
        os.makedirs(args.cache, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "table.html")
        subprocess.run([os.path.join(args.build, "bin", "bench_glyphwick_core"),
                        "--benchmark_filter=BM_GlyphTableSizing", "--benchmark_min_time=0.001"],
                       capture_output=True, check=True, env=dict(os.environ, VM_GLYPHTABLE_HTML=table))
        with open(table, encoding="utf-8") as f:
            html = f.read()
        head = "<!DOCTYPE html><html><head><style>%s\n.sym {visibility: hidden}</style></head><body>" % SHEET
        page = os.path.join(tmp, "page.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(head + html + "</body></html>")
        boxes = json.loads(subprocess.run([probe, "boxes", "--select", "svg", "--width", "1000", page],
                                          capture_output=True, text=True, check=True).stdout)["elements"]
        table_cells = cells(html)
        assert len(boxes) == len(table_cells), (len(boxes), len(table_cells))
        whole = paint(probe, head + html + "</body></html>", boxes, tmp)
        # Cells are 82 px apart: the pass of a cell is the parity of its column and row.
        passes = [(round(b["x"]) // 82 % 2) + 2 * (round(b["y"]) // 82 % 2) for b in boxes]
        alone = [None] * len(boxes)
        for p in range(4):
            parts, last = [], 0
            for (_, _, svg, at), q in zip(table_cells, passes):
                if q != p:
                    parts.append(html[last:at])
                    parts.append(re.sub(r' d="[^"]*"', ' d=""', svg))
                    last = at + len(svg)
            parts.append(html[last:])
            pics = paint(probe, head + "".join(parts) + "</body></html>", boxes, tmp)
            for i, q in enumerate(passes):
                if q == p:
                    alone[i] = pics[i]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            theirs = list(pool.map(lambda s: rsvg_cached(s, args.cache), [c[2] for c in table_cells]))
    rows = []
    spill = []
    fine = 0
    for (index, name, svg, _), ours, page_pic, png in zip(table_cells, alone, whole, theirs):
        ae, psnr = compare(ours, to_rgb(png))
        if compare(ours, page_pic)[0] > ALLOWED:
            spill.append(name)
        if compare(ours, to_rgb(png), 0.02)[0]:
            fine += 1
        rows.append((ae, psnr, index, name, svg, png, ours))
    rows.sort(key=lambda r: (-r[0], r[1], r[2]))
    over = [r for r in rows if r[0] > ALLOWED]
    psnrs = sorted(r[1] for r in rows if r[1] != math.inf)
    with open(OUT, "w") as f:
        f.write("# DejaVuSans glyph table: each cell as we paint it vs rsvg-convert of its svg\n")
        f.write("# (tools/golden/svg_glyphtable_rsvg.py; pixels differing by more than 15 % RGB distance)\n")
        f.write("cells %d\n" % len(rows))
        f.write("no pixel beyond 15 %%: %d\n" % sum(1 for r in rows if r[0] == 0))
        f.write("some pixel beyond 2 %% (edge antialiasing): %d\n" % fine)
        f.write("over %d: %d\n" % (ALLOWED, len(over)))
        for lo, hi in ((1, 2), (3, 5), (6, 10), (11, 25), (26, 2500)):
            f.write("differing %d-%d: %d\n" % (lo, hi, sum(1 for r in rows if lo <= r[0] <= hi)))
        if psnrs:
            f.write("psnr of the cells not identical: median %.1f, lowest %.1f\n" % (psnrs[len(psnrs) // 2], psnrs[0]))
        f.write("spill (cells reached by a neighbour's ink on the whole page): %d %s\n" % (len(spill), " ".join(spill)))
        f.write("# worst: glyph index, name, differing pixels, psnr\n")
        for ae, psnr, index, name, _, _, _ in rows[:WORST]:
            f.write("worst %d %s %d %.1f\n" % (index, name, ae, psnr))
    # The test's sample: the worst cells and a few plain letters.
    os.makedirs(SAMPLES, exist_ok=True)
    for old in os.listdir(SAMPLES):
        os.remove(os.path.join(SAMPLES, old))
    by_name = {r[3]: r for r in rows}
    sample = rows[:6] + [by_name[n] for n in PLAIN if n in by_name and by_name[n] not in rows[:6]]
    for _, _, index, name, svg, png, _ in sample:
        with open(os.path.join(SAMPLES, "%s.svg" % name), "w") as f:
            f.write(svg + "\n")
        with open(os.path.join(SAMPLES, "%s.png" % name), "wb") as f:
            f.write(png)
    if args.dump:
        os.makedirs(args.dump, exist_ok=True)
        for ae, psnr, index, name, _, png, ours in rows[:WORST]:
            pair = np.concatenate([ours, to_rgb(png)], axis=1).astype(np.uint8)
            Image.fromarray(pair).resize((400, 200), Image.NEAREST).save(
                os.path.join(args.dump, "%03d_%s.png" % (ae, name)))
    print(open(OUT).read())


if __name__ == "__main__":
    main()
