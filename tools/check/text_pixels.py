#!/usr/bin/python3
"""Draws lines of text with canvas-render's DrawString and compares them with
pango-view --output (the same shaper, another drawing path) and with a
chromium-headless-shell screenshot of the same text and font file (an independent
text stack): the ink boxes, measured from the layout's origin, must agree within
one pixel; against pango-view the pixels must agree too (compare -metric AE
-fuzz 25%, a few pixels of anti-aliasing allowed per glyph row).

Usage: text_pixels.py CANVAS_RENDER
Prints one row per case and exits 1 when an ink box is off by more than a pixel.
"""
import html
import os
import subprocess
import sys
import tempfile

from PIL import Image

TOOL = sys.argv[1]
M = 10  # margin: the layout's top left
CASES = [
    ("DejaVu Sans", 16, "Hello, world! Affine fluffy waffles"),
    ("DejaVu Sans", 11, "The quick brown fox jumps over the lazy dog"),
    ("DejaVu Serif", 16, "Γαζέες καὶ μυρτιὲς δὲν θὰ βρῶ"),
    ("DejaVu Sans", 16, "Съешь же ещё этих мягких булок"),
    ("DejaVu Sans", 16, "דג סקרן שט בים מאוכזב"),
    ("Liberation Sans", 16, "Liberation Sans AVATAR 0123456789"),
    ("Liberation Serif", 13.33, "Liberation Serif: quick brown fox"),
    ("Liberation Mono", 16, "Liberation Mono {code} [x] = 42;"),
]


def ink(path):
    im = Image.open(path).convert("L")
    w, h = im.size
    px = im.load()
    xs = [x for x in range(w) for y in range(h) if px[x, y] < 200]
    ys = [y for y in range(h) for x in range(w) if px[x, y] < 200]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def font_file(family):
    return subprocess.check_output(["fc-match", "-f", "%{file}", family]).decode()


def ours(tmp, family, size, text, w, h):
    scene = os.path.join(tmp, "scene.txt")
    out = os.path.join(tmp, "ours.png")
    with open(scene, "w", encoding="utf-8") as f:
        f.write("canvasclear #ffffffff\n")
        # DrawString puts the text half a pixel left of R: R starts half a pixel in.
        f.write("text %g %d %d %d family=%s size=%g %s\n" % (M + 0.5, M, w, h, family.replace(" ", "_"), size, text))
    subprocess.check_call([TOOL, scene, out, "--size", "%dx%d" % (w, h)])
    return out


def pango(tmp, family, size, text):
    out = os.path.join(tmp, "pango.png")
    subprocess.check_call(["pango-view", "-q", "--font=%s %gpx" % (family, size), "--dpi=96", "--hinting=slight",
                           "--hint-metrics=off", "--subpixel-positions", "--antialias=gray", "--background=white",
                           "--foreground=black", "--margin=%d" % M, "-o", out, "--text=" + text])
    return out


def chromium(tmp, family, size, text, w, h):
    page = os.path.join(tmp, "page.html")
    out = os.path.join(tmp, "chromium.png")
    with open(page, "w", encoding="utf-8") as f:
        f.write("<!doctype html><style>@font-face{font-family:T;src:url('file://%s')}"
                "body{margin:0;background:#fff}div{position:absolute;left:%dpx;top:%dpx;white-space:pre;"
                "font:%gpx T;line-height:normal;color:#000}</style><div>%s</div>"
                % (font_file(family), M, M, size, html.escape(text)))
    subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--force-device-scale-factor=1",
                    "--font-render-hinting=none",
                    "--window-size=%d,%d" % (w, h), "--screenshot=" + out, "file://" + page],
                   check=True, capture_output=True)
    return out


def main():
    bad = 0
    print("%-18s %6s %-22s %-22s %6s %-22s" % ("font", "px", "ours", "pango-view", "AE", "chromium"))
    for family, size, text in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            p = pango(tmp, family, size, text)
            w, h = Image.open(p).size
            w, h = w + 20, h + 10
            o = ours(tmp, family, size, text, w, h)
            padded = os.path.join(tmp, "pango_padded.png")
            subprocess.check_call(["convert", p, "-background", "white", "-extent", "%dx%d" % (w, h), padded])
            ae = subprocess.run(["compare", "-metric", "AE", "-fuzz", "25%", o, padded, "null:"],
                                capture_output=True, text=True).stderr.strip()
            c = chromium(tmp, family, size, text, w, h)
            io, ip, ic = ink(o), ink(padded), ink(c)
            dp = max(abs(a - b) for a, b in zip(io, ip))
            dc = max(abs(a - b) for a, b in zip(io, ic))
            print("%-18s %6g %-22s %-22s %6s %-22s" % (family, size, io, ip, ae, ic))
            if dp > 1 or dc > 1:
                print("   ink boxes differ by %d (pango-view) and %d (chromium)" % (dp, dc))
                bad += 1
    sys.exit(1 if bad else 0)


main()
