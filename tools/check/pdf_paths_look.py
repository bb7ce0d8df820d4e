#!/usr/bin/python3
"""Pages with vector graphics beside the reference rasteriser.

Writes small PDFs with pycairo (strokes, dashes, fills, curves, even-odd rule,
clips, a linear gradient, rotated strokes, a translucent picture placed\nplainly and under a circular clip), renders each page's HTML with
pictures on (pdfprobe pictures) through headless Chromium at 96 dpi and the
PDF with pdftoppm -r 96, and prints the differing pixel share (compare -metric AE
-fuzz 10%). Images stay in the output folder to be looked at.

usage: pdf_paths_look.py PDFPROBE OUTDIR
"""
import math
import os
import subprocess
import sys

import cairo

W, H = 400, 300


def page(path, draw):
    s = cairo.PDFSurface(path, W, H)
    c = cairo.Context(s)
    draw(c)
    s.finish()


def strokes(c):
    c.set_source_rgb(1, 0, 0)
    c.set_line_width(4)
    for i in range(6):
        c.move_to(20, 20 + i * 20)
        c.line_to(200, 20 + i * 20)
        c.stroke()
    c.set_source_rgb(0, 0, 1)
    c.set_dash([9, 4])
    c.move_to(220, 20)
    c.line_to(380, 140)
    c.stroke()
    c.set_dash([])
    c.set_source_rgb(0, 0.5, 0)
    c.rectangle(20, 160, 150, 100)
    c.fill()
    c.set_source_rgb(0.8, 0.6, 0)
    c.arc(280, 210, 60, 0, 2 * math.pi)
    c.fill_preserve()
    c.set_source_rgb(0, 0, 0)
    c.set_line_width(3)
    c.stroke()


def evenodd(c):
    c.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    c.set_source_rgb(0.2, 0.2, 0.8)
    c.rectangle(40, 40, 200, 200)
    c.rectangle(90, 90, 100, 100)
    c.fill()
    c.move_to(260, 250)
    c.curve_to(280, 40, 360, 40, 380, 250)
    c.close_path()
    c.set_source_rgb(0.9, 0.1, 0.4)
    c.fill()


def clip(c):
    c.rectangle(50, 50, 150, 100)
    c.clip()
    c.set_source_rgb(0, 0, 0)
    c.rectangle(0, 0, 400, 300)
    c.fill()
    c.reset_clip()
    g = cairo.LinearGradient(220, 0, 380, 0)
    g.add_color_stop_rgb(0, 1, 0, 0)
    g.add_color_stop_rgb(1, 0, 0, 1)
    c.rectangle(220, 160, 160, 100)
    c.set_source(g)
    c.fill()


def rotated(c):
    c.translate(200, 150)
    c.rotate(math.radians(135))
    c.set_source_rgb(0, 0, 0)
    c.set_line_width(2)
    for i in range(8):
        c.move_to(-100, -70 + i * 20)
        c.line_to(100, -70 + i * 20)
        c.stroke()


def picture(c):
    img = cairo.ImageSurface(cairo.FORMAT_ARGB32, 60, 40)
    ic = cairo.Context(img)
    g = cairo.LinearGradient(0, 0, 60, 0)
    g.add_color_stop_rgba(0, 1, 0, 0, 1)
    g.add_color_stop_rgba(1, 0, 0, 1, 0.2)
    ic.set_source(g)
    ic.paint()
    ic.set_source_rgb(0, 0.6, 0)
    ic.rectangle(20, 10, 20, 20)
    ic.fill()
    c.save()
    c.translate(30, 30)
    c.scale(3, 3)
    c.set_source_surface(img, 0, 0)
    c.paint()
    c.restore()
    c.save()
    c.arc(300, 200, 70, 0, 2 * math.pi)
    c.clip()
    c.translate(230, 130)
    c.scale(140 / 60, 140 / 40)
    c.set_source_surface(img, 0, 0)
    c.paint()
    c.restore()


def main():
    probe, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, draw in [("strokes", strokes), ("evenodd", evenodd), ("clip", clip), ("rotated", rotated),
                       ("picture", picture)]:
        pdf = os.path.join(out, name + ".pdf")
        page(pdf, draw)
        html = subprocess.run([probe, "pictures", pdf], capture_output=True, check=True).stdout
        # Only the page: no frame margin, text hidden.
        html = html.replace(b"margin:10px;", b"margin:0;") + b"<style>body{margin:0} p{visibility:hidden}</style>"
        hpath = os.path.join(out, name + ".html")
        with open(hpath, "wb") as f:
            f.write(html)
        ours = os.path.join(out, name + "-ours.png")
        w, h = round(W * 96 / 72), round(H * 96 / 72)
        subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--screenshot=" + ours,
                        "--window-size=%d,%d" % (w, h), "file://" + os.path.abspath(hpath)],
                       capture_output=True, check=True)
        ref = os.path.join(out, name + "-ref")
        subprocess.run(["pdftoppm", "-r", "96", "-png", "-singlefile", pdf, ref], check=True)
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", ours, ref + ".png",
                            os.path.join(out, name + "-diff.png")], capture_output=True, text=True)
        ae = float(r.stderr.split()[0]) if r.stderr else -1
        print("%-8s differing pixels %.2f %%" % (name, 100 * ae / (w * h)))


if __name__ == "__main__":
    main()
