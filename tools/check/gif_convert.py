#!/usr/bin/python3
"""Checks the GIF codec's whole-image operations against ImageMagick, PIL and
gifsicle through the image probe (build/bin/imageprobe):

1. bitmaps to GIF: icons written by `convert` as BMP3 (1, 4, 8 and 24 bits) and BMP
   (32 bits, RGB565), bottom-up and top-down, go through ConvertDIB; PIL decodes our
   GIF and the pixels are compared with `convert x.bmp rgb:-` (differing pixels for
   palette bitmaps, PSNR for true colour);
2. quantisation of logo:, rose: (scaled up) and plasma: at 3 to 8 bits, with and
   without dithering: `identify -format %k` at most 2^bits, PSNR beside PIL's fast
   octree at the same colour count; flat greys keep their mean under diffusion;
3. Optimize of animations made by `convert` and of cmake-data's GIF: the coalesced
   frames equal the originals', the sizes beside `gifsicle -O2`; OptimizeColorTable
   of an animation with a local table per frame gives one global table.

    tools/check/gif_convert.py [build dir]        (run from the source root)
"""
import glob
import io
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin", "imageprobe")
CONVERT = "/usr/bin/convert"
TMP = tempfile.mkdtemp(prefix="i95_gifcheck_")
fail = 0


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw).stdout


def rgb_of(path):
    """ImageMagick's RGB pixels of a file."""
    return np.frombuffer(run(CONVERT, path, "-depth", "8", "rgb:-"), np.uint8)


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def report(ok, text):
    global fail
    print(("ok   " if ok else "FAIL ") + text)
    if not ok:
        fail = 1


def top_down(bmp_bytes):
    """The same BMP with its rows stored top to bottom (negative height)."""
    b = bytearray(bmp_bytes)
    off = int.from_bytes(b[10:14], "little")
    w = int.from_bytes(b[18:22], "little", signed=True)
    h = int.from_bytes(b[22:26], "little", signed=True)
    bits = int.from_bytes(b[28:30], "little")
    stride = (w * bits + 31) // 32 * 4
    rows = [bytes(b[off + r * stride:off + (r + 1) * stride]) for r in range(h)]
    b[22:26] = (-h).to_bytes(4, "little", signed=True)
    b[off:off + h * stride] = b"".join(reversed(rows))
    return bytes(b)


# ---- 1. bitmaps to GIF ------------------------------------------------------------------
ICONS = sorted(glob.glob("/usr/share/icons/Adwaita/48x48/*/*.png"))[:3] + \
    sorted(glob.glob("/usr/share/icons/hicolor/48x48/apps/*.png"))[:3]
KINDS = {
    "bmp1": (["-monochrome", "-type", "bilevel"], "BMP3", True),
    "bmp4": (["-colors", "16", "-type", "palette", "-compress", "none"], "BMP3", True),
    "bmp8": (["-colors", "200", "-type", "palette", "-compress", "none"], "BMP3", True),
    "bmp24": (["-type", "truecolor"], "BMP3", False),
    "bmp32": (["-type", "truecolormatte"], "BMP", False),
    "rgb565": (["-type", "truecolor", "-define", "bmp:subtype=RGB565"], "BMP", False),
}
worst = {}
for icon in ICONS:
    for kind, (args, fmt, palette) in KINDS.items():
        bmp = os.path.join(TMP, "x.bmp")
        flat = ["-background", "white", "-flatten"] if kind != "bmp32" else []
        run(CONVERT, icon, *flat, *args, fmt + ":" + bmp)
        ref = rgb_of(bmp)
        original = open(bmp, "rb").read()
        for order, data in (("bottom-up", original), ("top-down", top_down(original))):
            with open(bmp, "wb") as f:
                f.write(data)
            gif = os.path.join(TMP, "x.gif")
            try:
                run(PROBE, "gifdib", bmp, gif)
            except subprocess.CalledProcessError as e:
                report(False, "%s %s %s: %s" % (os.path.basename(icon), kind, order, e.stderr.decode().strip()))
                continue
            ours = np.asarray(Image.open(gif).convert("RGB")).reshape(-1)
            if palette:
                diff = int(np.count_nonzero((ours.reshape(-1, 3) != ref.reshape(-1, 3)).any(axis=1)))
                worst[kind] = max(worst.get(kind, 0), diff)
            else:
                worst[kind] = min(worst.get(kind, 99.0), psnr(ours, ref))
for kind, (_, _, palette) in KINDS.items():
    if palette:
        report(worst[kind] == 0, "ConvertDIB %-7s differing pixels (AE) at most %d" % (kind, worst[kind]))
    else:
        report(worst[kind] >= 30.0, "ConvertDIB %-7s PSNR at least %.2f dB (floor 30)" % (kind, worst[kind]))

# ---- 2. quantisation ----------------------------------------------------------------------
SOURCES = {"logo": ["logo:"], "rose": ["rose:", "-resize", "300%"], "plasma": ["-seed", "7", "-size", "200x150", "plasma:"]}
for name, src in SOURCES.items():
    raw = os.path.join(TMP, name + ".rgb")
    png = os.path.join(TMP, name + ".png")
    run(CONVERT, *src, "-depth", "8", png)
    im = Image.open(png).convert("RGB")
    w, h = im.size
    with open(raw, "wb") as f:
        f.write(im.tobytes())
    source = np.asarray(im).reshape(-1)
    for bits in range(3, 9):
        pq = im.quantize(2 ** bits, method=Image.Quantize.FASTOCTREE)
        pil = np.asarray(pq.convert("RGB")).reshape(-1)
        # For information: PIL's diffusion towards its own octree palette.
        pfs = np.asarray(im.quantize(palette=pq, dither=Image.Dither.FLOYDSTEINBERG).convert("RGB")).reshape(-1)
        for dither in ("nearest", "fs"):
            gif = os.path.join(TMP, "q.gif")
            run(PROBE, "gifquant", raw, str(w), str(h), str(bits), dither, gif)
            colours = int(run("/usr/bin/identify", "-format", "%k", gif))
            ours = np.asarray(Image.open(gif).convert("RGB")).reshape(-1)
            a, b = psnr(ours, source), psnr(pil, source)
            report(colours <= 2 ** bits and a >= b - 1.5,
                   "quantize %-6s %d bits %-7s: %3d colours, PSNR %.2f dB beside PIL %.2f dB (PIL diffused %.2f)" %
                   (name, bits, dither, colours, a, b, psnr(pfs, source)))
for grey in (40, 96, 127, 200):
    # A grey ramp on the left, the flat grey on the right: the palette's greys are
    # averages over the ramp, so the flat field is drawn by diffusion.
    img = bytearray()
    for y in range(64):
        for x in range(320):
            v = x * 255 // 255 if x < 256 else grey
            img += bytes([v, v, v])
    raw = os.path.join(TMP, "grey.rgb")
    with open(raw, "wb") as f:
        f.write(img)
    gif = os.path.join(TMP, "g.gif")
    run(PROBE, "gifquant", raw, "320", "64", "3", "fs", gif)
    field = np.asarray(Image.open(gif).convert("L"))[:, 260:]
    report(abs(field.mean() - grey) <= 1.0,
           "diffusion of grey %d: mean %.2f over %d levels" % (grey, field.mean(), len(np.unique(field))))

# ---- 3. Optimize ----------------------------------------------------------------------------


def coalesced(path):
    """Every frame composed by ImageMagick, transparent pixels as 0."""
    raw = np.frombuffer(run(CONVERT, path, "-coalesce", "-depth", "8", "rgba:-"), np.uint8).reshape(-1, 4).copy()
    raw[raw[:, 3] == 0] = 0
    return raw


anims = {}
bg = ["-size", "60x40", "xc:skyblue", "-fill", "green", "-draw", "rectangle 0,30 59,39"]
sprite = []
for i in range(8):
    sprite += ["(", *bg, "-fill", "red", "-draw", "circle %d,20 %d,24" % (6 + 6 * i, 6 + 6 * i), ")"]
anims["sprite"] = ["-delay", "8", "-loop", "0", *sprite]
fades = []
for i in range(6):
    fades += ["(", "-size", "50x50", "gradient:white-navy", "-fill", "gray%d" % (20 + 12 * i), "-colorize", "%d" % (15 * i), ")"]
anims["fades"] = ["-delay", "10", "-loop", "0", *fades, "-colors", "64"]
anims["comments"] = ["-delay", "20", "-loop", "3", "-comment", "made for a test",
                     "(", "-size", "40x30", "xc:white", ")",
                     "(", "-size", "40x30", "xc:white", "-fill", "black", "-draw", "point 10,10", ")",
                     "(", "-size", "40x30", "xc:white", "-fill", "black", "-draw", "rectangle 10,10 20,20", ")"]
anims["local-tables"] = ["-delay", "10", "(", "-size", "40x30", "gradient:red-blue", "-colors", "32", ")",
                         "(", "-size", "40x30", "gradient:yellow-green", "-colors", "32", ")",
                         "(", "-size", "40x30", "gradient:black-white", "-colors", "32", ")"]
files = {}
for name, args in anims.items():
    path = os.path.join(TMP, name + ".gif")
    run(CONVERT, *args, path)
    files[name] = path
for path in ["/usr/share/doc/cmake-data/CMakeLogo.gif"]:
    if os.path.exists(path):
        files[os.path.basename(path)] = path
for name, path in files.items():
    out = os.path.join(TMP, "opt.gif")
    run(PROBE, "gifopt", path, out, "all")
    same = np.array_equal(coalesced(path), coalesced(out))
    size, ours = os.path.getsize(path), os.path.getsize(out)
    gs = ""
    try:
        g2 = os.path.join(TMP, "g2.gif")
        run("gifsicle", "-O2", path, "-o", g2)
        gs = ", gifsicle -O2 %d" % os.path.getsize(g2)
    except (OSError, subprocess.CalledProcessError):
        pass
    report(same and ours <= size, "Optimize %-14s %6d -> %6d bytes%s, frames equal: %s" % (name, size, ours, gs, same))
    run(PROBE, "gifopt", path, out, "colortable")
    info = run(CONVERT, out, "-format", "%k ", "info:")
    one = Image.open(out)
    same = np.array_equal(coalesced(path), coalesced(out))
    local = b"local" in subprocess.run(["gifsicle", "--info", out], capture_output=True).stdout \
        if os.path.exists("/usr/bin/gifsicle") else False
    report(same and not local, "OptimizeColorTable %-14s one global table: %s, frames equal: %s" % (name, not local, same))

sys.exit(fail)
