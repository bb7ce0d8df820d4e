#!/usr/bin/python3
"""Streams for bench/pdf/jbig2_bench.cpp and poppler's time on them.

A 300 dpi A4 page (2480 x 3508) of text rendered by pango-view is coded by
tools/golden/jbig2_encoder.py as one template-0 generic region with typical
prediction, and as a symbol dictionary (globals) with a text region. The streams
go to /tmp/vellumary-bench/; jbig2dec -e decodes each (globals first), and
poppler's pdfimages decodes each wrapped in a one-image PDF (best of three, with
peak memory from /usr/bin/time), then bench_pdf runs the JBIG2 benchmarks in the
same run.

usage: tools/check/pdf_jbig2_bench.py [BUILD_DIR]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../golden"))
import jbig2_encoder as J  # noqa: E402
import pdf_jbig2 as G  # noqa: E402

OUT = "/tmp/vellumary-bench"
W, H = 2480, 3508

TEXT = ("Glyphwick opens fonts and PDF files, lists their glyphs, edits outline points and shows "
        "kerning pairs. The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. ") * 60


def a4_page():
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "t.png")
        subprocess.run(["pango-view", "-q", "--font", "DejaVu Serif 11", "--dpi", "300", "--width", "480",
                        "--wrap", "word", "--margin", "0", "--text", TEXT, "-o", png], check=True)
        im = Image.open(png).convert("L")
    page = Image.new("L", (W, H), 255)
    page.paste(im.crop((0, 0, min(im.width, W - 300), min(im.height, H - 400))), (150, 200))
    return (np.asarray(page) < 128).astype(np.uint8)


def generic_stream(bm):
    """Template 0 with typical prediction; contexts formed with numpy."""
    h, w = bm.shape
    pad = np.zeros((h + 2, w + 8), np.uint8)
    pad[2:, 4:w + 4] = bm
    pix = J.template_pixels(0, J.NOMINAL_AT[0])
    ctx = np.zeros((h, w), np.int64)
    for k, (dx, dy) in enumerate(pix):
        ctx |= pad[2 + dy:2 + dy + h, 4 + dx:4 + dx + w].astype(np.int64) << k
    coder = J.Coder()
    ltp = 0
    prev = np.zeros(w, np.uint8)
    for y in range(h):
        same = bool(np.array_equal(bm[y], prev))
        coder.mq.encode(coder.gb, J.SLTP[0], int(same) ^ ltp)
        ltp = int(same)
        prev = bm[y]
        if same:
            continue
        enc, gb = coder.mq.encode, coder.gb
        for c, v in zip(ctx[y].tolist(), bm[y].tolist()):
            enc(gb, c, v)
    head = J.region_info(w, h, 0, 0) + bytes([8]) + bytes(v & 0xFF for v in J.NOMINAL_AT[0])
    return J.page_info(0, w, h) + J.segment(1, 38, head + coder.finish())


def text_streams(bm):
    """Lines split at blank rows, pieces at blank columns; equal pieces share a symbol."""
    rows = bm.any(axis=1)
    pieces = []
    y = 0
    while y < len(rows):
        if not rows[y]:
            y += 1
            continue
        y1 = y
        while y1 < len(rows) and rows[y1]:
            y1 += 1
        for x, yy, piece in G.glyphs(bm[y:y1].tolist()):
            pieces.append((x, y + yy, piece))
        y = y1
    classes, flat, ids = G.symbols_of(pieces)
    glob = J.symbol_dictionary(1, classes)
    inst = G.instances_for(pieces, ids, flat, 1, False, 1)
    return J.page_info(0, W, H) + J.text_region(2, [1], len(flat), flat, inst, W, H), glob


def best_of_three(args):
    """Wall and CPU seconds (best of three) and peak KB of a program."""
    best, cpu, peak = None, None, None
    for _ in range(3):
        start = time.perf_counter()
        r = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + args, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        t = time.perf_counter() - start
        user, system, kb = r.stderr.strip().split()[-3:]
        best = t if best is None else min(best, t)
        cpu = float(user) + float(system) if cpu is None else min(cpu, float(user) + float(system))
        peak = int(kb)
    return best, cpu, peak


def jbig2dec_time(name, glob):
    with tempfile.TemporaryDirectory() as tmp:
        args = ["jbig2dec", "-e", "-t", "pbm", "-o", os.path.join(tmp, "p.pbm")]
        if glob:
            args.append(os.path.join(OUT, "jbig2-text.glob"))
        return best_of_three(args + [os.path.join(OUT, name)])


def poppler_time(stream, glob):
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(tmp, "a.pdf")
        with open(pdf, "wb") as f:
            f.write(G.pdf(stream, glob, W, H))
        return best_of_three(["pdfimages", pdf, os.path.join(tmp, "i")])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    os.makedirs(OUT, exist_ok=True)
    bm = a4_page()
    generic = generic_stream(bm)
    text, glob = text_streams(bm)
    for name, data in (("jbig2-generic.jb2", generic), ("jbig2-text.jb2", text), ("jbig2-text.glob", glob)):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print("page: %d black pixels; generic %d bytes, text %d + %d bytes" % (bm.sum(), len(generic), len(text),
                                                                        len(glob)))
    for name, s, g in (("generic", generic, None), ("text", text, glob)):
        if shutil.which("jbig2dec"):
            t, cpu, peak = jbig2dec_time("jbig2-%s.jb2" % name, g)
            print("jbig2dec -e (whole program), %s: %.0f ms, CPU %.0f ms, peak %d KB" % (name, t * 1000, cpu * 1000,
                                                                                       peak))
        t, cpu, peak = poppler_time(s, g)
        print("pdfimages (poppler, whole program), %s: %.0f ms, CPU %.0f ms, peak %d KB" % (name, t * 1000,
                                                                                          cpu * 1000, peak))
    # Through /usr/bin/time: a child started from this large process would
    # report this process's peak memory as its own.
    subprocess.run(["/usr/bin/time", "-f", "bench_pdf peak %M KB", os.path.join(build, "bin/bench_pdf"),
                    "--benchmark_filter=JBIG2"], check=True)


if __name__ == "__main__":
    main()
