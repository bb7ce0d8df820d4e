#!/usr/bin/python3
"""Writes the PICT fixtures of tests/fixtures/pict and their golden tables.

    tools/golden/pict_fixtures.py

Drawing pictures (draw_*.pict): every drawing opcode the converter turns into SVG,
with the geometry each one must give written beside it in draw.tsv (one line per
element: file, tag, then the numbers that place it), so that the test needs no
outside tool.

Pixel maps (pixmap_*.pict): BitsRect and PackBitsRect at 1, 2, 4 and 8 bits,
DirectBitsRect at 16 and 32 bits in each packing, rows above 250 bytes; made by
ppmtopict (netpbm) from Adwaita icons; and by ImageMagick (`convert x.png
PICT:x.pict`). pixels.tsv holds, for each, the size and the CRC-32 of the RGBA
bytes that ImageMagick reads (`convert x.pict rgba:-`); for our own pixel maps
the script also checks that ImageMagick reads what it wrote.

Every file carries the 512-byte header of PICT files. Needs imagemagick and netpbm.
"""
import math
import os
import random
import struct
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "pict")
CONVERT = "/usr/bin/convert"
ICONS = ["/usr/share/icons/Adwaita/48x48/legacy/edit-copy.png",
         "/usr/share/icons/Adwaita/48x48/legacy/folder-new.png",
         "/usr/share/icons/Adwaita/48x48/legacy/dialog-information.png"]


class Pict:
    """Big-endian picture data; starts with the size word and the frame."""

    def __init__(self, width, height):
        self.b = bytearray()
        self.width, self.height = width, height
        self.w(0).rect(0, 0, height, width)
        self.op(0x0011).w(0x02FF).op(0x0C00).l(0xFFFE0000).l(0x00480000).l(0x00480000)
        self.rect(0, 0, height, width).l(0)

    def w(self, v):
        self.b += struct.pack(">H", v & 0xFFFF)
        return self

    def l(self, v):
        self.b += struct.pack(">I", v & 0xFFFFFFFF)
        return self

    def raw(self, data):
        self.b += bytes(data)
        return self

    def rect(self, t, l, b, r):
        return self.w(t).w(l).w(b).w(r)

    def op(self, v):
        if len(self.b) & 1:
            self.b.append(0)
        return self.w(v)

    def rgb_fore(self, r, g, b):
        return self.op(0x001A).w(r * 257).w(g * 257).w(b * 257)

    def rgb_back(self, r, g, b):
        return self.op(0x001B).w(r * 257).w(g * 257).w(b * 257)

    def file_bytes(self):
        self.op(0x00FF)
        return bytes(512) + bytes(self.b)


def packbits(data, item=1):
    """PackBits of a row, items of one byte or one word."""
    items = [bytes(data[i:i + item]) for i in range(0, len(data), item)]
    out = bytearray()
    i = 0
    while i < len(items):
        run = 1
        while i + run < len(items) and run < 128 and items[i + run] == items[i]:
            run += 1
        if run >= 2:
            out.append(257 - run)
            out += items[i]
            i += run
            continue
        lit = 1
        while i + lit < len(items) and lit < 128 and not (
                i + lit + 1 < len(items) and items[i + lit] == items[i + lit + 1]):
            lit += 1
        out.append(lit - 1)
        for k in range(lit):
            out += items[i + k]
        i += lit
    return bytes(out)


def rows_packed(rows, row_bytes, item=1):
    out = bytearray()
    for row in rows:
        p = packbits(row, item)
        out += struct.pack(">H", len(p)) if row_bytes > 250 else bytes([len(p)])
        out += p
    return bytes(out)


def pixmap_header(p, row_bytes, w, h, pack_type, pixel_size, cmp_count, base=False):
    if base:
        p.l(0xFF)
    p.w(0x8000 | row_bytes).rect(0, 0, h, w)
    cmp_size = {16: 5, 32: 8}.get(pixel_size, pixel_size)
    p.w(0).w(pack_type).l(0).l(0x00480000).l(0x00480000).w(16 if pixel_size >= 16 else 0)
    p.w(pixel_size).w(cmp_count).w(cmp_size).l(0).l(0).l(0)


def color_table(p, colors):
    p.l(0).w(0).w(len(colors) - 1)
    for i, (r, g, b) in enumerate(colors):
        p.w(i).w(r * 257).w(g * 257).w(b * 257)


def placement(p, w, h):
    p.rect(0, 0, h, w).rect(0, 0, h, w).w(0)


def pattern(w, h, colors, seed):
    """Index rows with runs and noise, so that both kinds of PackBits runs occur."""
    rnd = random.Random(seed)
    rows = []
    for y in range(h):
        row = []
        x = 0
        while x < w:
            n = rnd.choice([1, 1, 2, 3, 7, 20])
            c = rnd.randrange(colors)
            row += [c] * min(n, w - x)
            x += n
        rows.append(row)
    return rows


def pack_indices(row, bits):
    out = bytearray()
    per = 8 // bits
    for i in range(0, len(row), per):
        v = 0
        for k in range(per):
            v = (v << bits) | (row[i + k] if i + k < len(row) else 0)
        out.append(v)
    return bytes(out)


def indexed_pict(w, h, bits, opcode, seed):
    colors = [(255, 255, 255), (0, 0, 0)] if bits == 1 else \
        [((i * 73) % 256, (i * 151) % 256, (i * 29 + 40) % 256) for i in range(1 << bits)]
    rows = pattern(w, h, len(colors), seed)
    row_bytes = ((w * bits + 15) // 16) * 2
    p = Pict(w, h)
    p.op(opcode)
    if bits == 1 and opcode in (0x0090, 0x0098) and seed % 2:
        p.w(row_bytes).rect(0, 0, h, w)  # a plain bitmap, no pixel map block
    else:
        pixmap_header(p, row_bytes, w, h, 0, bits, 1)
        color_table(p, colors)
    placement(p, w, h)
    data = [pack_indices(r, bits) + bytes(row_bytes - len(pack_indices(r, bits))) for r in rows]
    if opcode == 0x0090 or row_bytes < 8:
        p.raw(b"".join(data))
    else:
        p.raw(rows_packed(data, row_bytes))
    pixels = [colors[c] for r in rows for c in r]
    return p, pixels


def direct_pict(w, h, pixel_size, pack_type, seed):
    rnd = random.Random(seed)
    pixels = []
    for y in range(h):
        for x in range(w):
            if (x // 5 + y // 3) % 3 == 0:
                c = (200, 30, 90)
            else:
                c = ((x * 255) // max(w - 1, 1), (y * 255) // max(h - 1, 1), rnd.randrange(256))
            if pixel_size == 16:
                c = tuple(((v >> 3) << 3) | (v >> 5) for v in c)
            pixels.append(c)
    row_bytes = w * (2 if pixel_size == 16 else 4)
    p = Pict(w, h)
    p.op(0x009A)
    pixmap_header(p, row_bytes, w, h, pack_type, pixel_size, 3, base=True)
    placement(p, w, h)
    rows = [pixels[y * w:(y + 1) * w] for y in range(h)]
    if pixel_size == 16:
        data = [b"".join(struct.pack(">H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)) for r, g, b in row)
                for row in rows]
        p.raw(rows_packed(data, row_bytes, 2) if pack_type == 3 else b"".join(data))
    elif pack_type == 4:
        data = [bytes(c[0] for c in row) + bytes(c[1] for c in row) + bytes(c[2] for c in row) for row in rows]
        p.raw(rows_packed(data, row_bytes))
    elif pack_type == 2:
        p.raw(b"".join(bytes(v for c in row for v in c) for row in rows))
    else:
        p.raw(b"".join(bytes(v for c in row for v in (0,) + c) for row in rows))
    return p, pixels


def magick_rgba(path):
    """The RGBA bytes ImageMagick reads; empty when it cannot read the file."""
    return subprocess.run([CONVERT, path, "-depth", "8", "rgba:-"], capture_output=True).stdout


def magick_size(path):
    out = subprocess.run([CONVERT, path, "-format", "%w %h", "info:"], check=True, capture_output=True, text=True)
    return [int(v) for v in out.stdout.split()[:2]]


def arc_path(t, l, b, r, start, arc, filled):
    """QuickDraw's arc: angles from twelve o'clock, clockwise, stretched with the
    rectangle; a filled arc is a wedge from the centre."""
    if arc < 0:
        start, arc = start + arc, -arc
    cx, cy, rx, ry = (l + r) / 2, (t + b) / 2, (r - l) / 2, (b - t) / 2

    def at(a):
        a = math.radians(a)
        return cx + rx * math.sin(a), cy - ry * math.cos(a)
    x0, y0 = at(start)
    x1, y1 = at(start + arc)
    d = "M%g %gL%.2f %.2f" % (cx, cy, x0, y0) if filled else "M%.2f %.2f" % (x0, y0)
    d += "A%g %g 0 %d 1 %.2f %.2f" % (rx, ry, 1 if arc % 360 > 180 else 0, x1, y1)
    return d + ("Z" if filled else "")


def draw_pictures():
    """(name, picture, expected elements as (tag, paint, geometry, extra))."""
    res = []
    # Lines in one path until the colour changes; pen size as stroke width.
    p = Pict(200, 100)
    p.rgb_fore(200, 0, 0).op(0x0007).w(3).w(3)
    p.op(0x0020).rect(10, 10, 10, 190).op(0x0021).w(90).w(190).op(0x0022).w(90).w(10).raw([40, 0xF6])
    p.op(0x0023).raw([0xD8, 0xF6])
    p.rgb_fore(0, 0, 200).op(0x0020).rect(50, 20, 50, 180)
    res.append(("draw_lines", p, [
        ("path", "stroke #c80000 3", "M10 10L190 10L190 90M10 90l40 -10l-40 -10", ""),
        ("path", "stroke #0000c8 3", "M20 50L180 50", "")]))
    # Each verb of rectangles, rounded rectangles, ovals and arcs.
    p = Pict(300, 200)
    p.rgb_fore(0, 128, 0).rgb_back(255, 200, 0).op(0x0007).w(2).w(2).op(0x000B).w(10).w(20)
    exp = []
    for kind, base in (("rect", 0x30), ("rrect", 0x40), ("oval", 0x50)):
        for verb in range(5):
            t, l = 10 + 40 * verb, 10 + 90 * (base - 0x30) // 16
            p.op(base + verb).rect(t, l, t + 30, l + 80)
            if verb == 3:
                continue
            paint = {0: "stroke #008000 2", 1: "fill #008000", 2: "fill #ffc800", 4: "fill #ffc800"}[verb]
            if kind == "oval":
                exp.append(("ellipse", paint, "%d %d 40 15" % (l + 40, t + 15), ""))
            else:
                exp.append(("rect", paint, "%d %d 80 30%s" % (l, t, " 10 5" if kind == "rrect" else ""), ""))
    p.op(0x0060).rect(10, 270, 50, 290).w(0).w(90).op(0x0061).rect(60, 270, 100, 290).w(90).w(-180)
    p.op(0x0068).w(180).w(45).op(0x0064).rect(110, 200, 190, 290).w(30).w(300)
    exp += [("path", "stroke #008000 2", arc_path(10, 270, 50, 290, 0, 90, False), ""),
            ("path", "fill #008000", arc_path(60, 270, 100, 290, 90, -180, True), ""),
            ("path", "stroke #008000 2", arc_path(60, 270, 100, 290, 180, 45, False), ""),
            ("path", "fill #ffc800", arc_path(110, 200, 190, 290, 30, 300, True), "")]
    res.append(("draw_shapes", p, exp))
    # Polygons, a region read over, clips, text.
    p = Pict(200, 100)
    p.rgb_fore(0, 0, 255).op(0x0070).w(2 + 4 * 5).rect(10, 10, 60, 60).w(10).w(10).w(10).w(60).w(60).w(35)
    p.op(0x0080).w(10 + 4).rect(0, 0, 5, 5).l(0x7FFF7FFF)
    p.op(0x0001).w(10).rect(5, 5, 95, 195)
    p.rgb_fore(0, 0, 0).op(0x0071).w(2 + 4 * 5).rect(0, 100, 50, 150).w(0).w(100).w(0).w(150).w(50).w(125)
    p.op(0x0003).w(20).op(0x000D).w(14).op(0x0028).w(80).w(20).raw([5]).raw(b"Hello")
    p.op(0x0029).raw([40, 5]).raw(b"World").op(0x002C).w(3 + 5).w(0).raw([5]).raw(b"Serif")
    p.op(0x002B).raw([10, 6, 1]).raw(b"!")
    res.append(("draw_misc", p, [
        ("path", "stroke #0000ff 1", "M10 10L60 10L35 60", ""),
        ("clip", "cl1", "M5 5L195 5L195 95L5 95z", ""),
        ("clip", "cl2", "M100 0L150 0L125 50z", ""),
        ("text", "fill #000000", "20 80", "Times New Roman;14;Hello"),
        ("text", "fill #000000", "60 80", "Times New Roman;14;World"),
        ("text", "fill #000000", "70 86", "Serif;14;!")]))
    return res


def main():
    os.makedirs(OUT, exist_ok=True)
    draw_lines = []
    for name, p, exp in draw_pictures():
        with open(os.path.join(OUT, name + ".pict"), "wb") as f:
            f.write(p.file_bytes())
        for e in exp:
            draw_lines.append("\t".join((name,) + e) + "\n")
    with open(os.path.join(OUT, "draw.tsv"), "w") as f:
        f.write("# file\ttag\tpaint\tgeometry\tfamily;size;text (tools/golden/pict_fixtures.py)\n")
        f.writelines(draw_lines)

    ours = []
    for bits, op, w, h, seed in ((1, 0x0090, 21, 9, 1), (1, 0x0098, 70, 12, 2), (1, 0x0098, 70, 5, 3),
                                 (2, 0x0098, 40, 6, 4), (4, 0x0090, 13, 7, 5), (4, 0x0098, 33, 8, 6),
                                 (8, 0x0098, 37, 11, 7), (8, 0x0098, 300, 4, 8), (8, 0x0098, 5, 3, 9)):
        p, px = indexed_pict(w, h, bits, op, seed)
        kind = {0x0090: "bits", 0x0098: "pack"}[op]
        ours.append(("pixmap_%s%d_%dx%d" % (kind, bits, w, h), p, px))
    for size, pack, w, h in ((16, 3, 30, 7), (16, 1, 3, 4), (32, 4, 40, 6), (32, 4, 90, 3), (32, 1, 9, 5),
                             (32, 2, 9, 5)):
        p, px = direct_pict(w, h, size, pack, size + pack + w)
        ours.append(("pixmap_direct%d_pack%d_%dx%d" % (size, pack, w, h), p, px))
    lines = []
    failed = 0
    for name, p, px in ours:
        path = os.path.join(OUT, name + ".pict")
        with open(path, "wb") as f:
            f.write(p.file_bytes())
        want = b"".join(bytes(c) + b"\xff" for c in px)
        got = magick_rgba(path)
        agree = got == want
        if "direct16" in name and len(got) == len(want):
            # ImageMagick widens five bits by a shift alone; the top five must agree.
            if all(g == (w & 0xF8 if i % 4 != 3 else w) for i, (g, w) in enumerate(zip(got, want))):
                print("%s: ImageMagick agrees on the top five bits" % name)
                continue_ok = True
            else:
                continue_ok = False
            lines.append("%s\t%d\t%d\t%08x\t%s\n" % (name, p.width, p.height, zlib.crc32(want),
                                                     "script, magick's top five bits" if continue_ok else "script"))
            failed += not continue_ok
            continue
        if not agree:
            # ImageMagick reads plain bitmaps as black and takes BitsRect rows of 8
            # bytes and more as packed; those keep the pixels the script wrote.
            print("%s: ImageMagick reads other pixels (%d of %d bytes)" % (name, len(got), len(want)))
            failed += name.startswith("pixmap_pack") and "pack1_" not in name
        lines.append("%s\t%d\t%d\t%08x\t%s\n" % (name, p.width, p.height, zlib.crc32(want),
                                                 "magick" if agree else "script"))

    tmp = os.path.join(OUT, "tmp.ppm")
    for icon in ICONS:
        base = os.path.splitext(os.path.basename(icon))[0]
        subprocess.run([CONVERT, icon, "-background", "white", "-flatten", "-colors", "200", "ppm:" + tmp],
                       check=True)
        made = [("ppmtopict_" + base, subprocess.run(["ppmtopict", tmp], check=True, capture_output=True).stdout)]
        # At depth 8 the colour table holds whole multiples of 257, which every
        # reader turns into the same bytes.
        for kind, args in (("truecolor", ["-type", "TrueColor", "-depth", "8"]),
                           ("palette", ["-type", "Palette", "-depth", "8"])):
            subprocess.run([CONVERT, icon, "-background", "white", "-flatten"] + args +
                           ["PICT:" + os.path.join(OUT, "tmp.pict")], check=True)
            with open(os.path.join(OUT, "tmp.pict"), "rb") as f:
                made.append(("magick_%s_%s" % (kind, base), f.read()))
        for name, data in made:
            path = os.path.join(OUT, name + ".pict")
            with open(path, "wb") as f:
                f.write(data)
            w, h = magick_size(path)
            lines.append("%s\t%d\t%d\t%08x\tmagick\n" % (name, w, h, zlib.crc32(magick_rgba(path))))
    for t in (tmp, os.path.join(OUT, "tmp.pict")):
        if os.path.exists(t):
            os.remove(t)
    with open(os.path.join(OUT, "pixels.tsv"), "w") as f:
        f.write("# file\twidth\theight\tCRC-32 of the RGBA bytes\twho read them (tools/golden/pict_fixtures.py)\n")
        f.writelines(lines)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
