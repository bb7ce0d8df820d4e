#!/usr/bin/python3
"""Small enhanced metafiles built record by record, one per family of records the
SVG converter plays: shapes, paths, transforms and page mappings, pens and
brushes (user-style dashes too), and a placeable WMF frame. Used as fuzz seeds (tools/gen/fuzz_seeds.py)
and by tools/check/emf_render.sh, which renders them with an independent reader
beside the converter's SVG.

    tools/golden/emf_samples.py OUTDIR      (writes OUTDIR/<name>.emf / .wmf)
"""
import os
import struct
import sys

# Record types.
POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO, POLYPOLYLINE, POLYPOLYGON = 2, 3, 4, 5, 6, 7, 8
SETWINDOWEXTEX, SETWINDOWORGEX, SETVIEWPORTEXTEX, SETVIEWPORTORGEX = 9, 10, 11, 12
EOF, SETMAPMODE, SETBKMODE, SETPOLYFILLMODE, SETTEXTCOLOR, SETBKCOLOR = 14, 17, 18, 19, 24, 25
MOVETOEX, SAVEDC, RESTOREDC, SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM = 27, 33, 34, 35, 36
SELECTOBJECT, CREATEPEN, CREATEBRUSHINDIRECT, ELLIPSE, RECTANGLE, ROUNDRECT = 37, 38, 39, 42, 43, 44
ARC, CHORD, PIE, LINETO, ARCTO, SETARCDIRECTION = 45, 46, 47, 54, 55, 57
BEGINPATH, ENDPATH, CLOSEFIGURE, FILLPATH, STROKEANDFILLPATH, STROKEPATH = 59, 60, 61, 62, 63, 64
POLYGON16, POLYLINE16, POLYBEZIERTO16, POLYPOLYGON16, EXTCREATEPEN = 86, 87, 88, 91, 95

BLACK_PEN, NULL_PEN, NULL_BRUSH = 0x80000007, 0x80000008, 0x80000005


def rgb(r, g, b):
    return r | g << 8 | b << 16


class Emf:
    """Records of a picture of W x H pixels (one logical unit a pixel unless a
    record maps them otherwise)."""

    def __init__(self, w, h, handles=16):
        self.w, self.h, self.handles = w, h, handles
        self.recs = []

    def rec(self, rtype, payload=b""):
        self.recs.append(struct.pack("<II", rtype, 8 + len(payload)) + payload)
        return self

    def ints(self, rtype, *v):
        return self.rec(rtype, struct.pack("<%di" % len(v), *v))

    def points(self, rtype, pts, small=False):
        fmt = "<%dh" if small else "<%di"
        flat = [c for p in pts for c in p]
        return self.rec(rtype, struct.pack("<4iI", 0, 0, 0, 0, len(pts)) + struct.pack(fmt % len(flat), *flat))

    def polypoly(self, rtype, polys, small=False):
        fmt = "<%dh" if small else "<%di"
        flat = [c for poly in polys for p in poly for c in p]
        head = struct.pack("<4iII", 0, 0, 0, 0, len(polys), sum(len(p) for p in polys))
        return self.rec(rtype, head + struct.pack("<%dI" % len(polys), *[len(p) for p in polys]) +
                        struct.pack(fmt % len(flat), *flat))

    def pen(self, handle, style, width, color):
        return self.rec(CREATEPEN, struct.pack("<IIiiI", handle, style, width, 0, color))

    def extpen(self, handle, style, width, color, brush_style=0, hatch=0, dashes=(), count=None):
        """A pen; with dashes a user style's lengths (count: the number the record
        claims, when not theirs)."""
        end = 52 + 4 * len(dashes) if dashes else 0
        return self.rec(EXTCREATEPEN, struct.pack("<IIIIIIiIIII", handle, end, 0, end, 0, style, width, brush_style,
                                                  color, hatch, len(dashes) if count is None else count) +
                        struct.pack("<%dI" % len(dashes), *dashes))

    def brush(self, handle, color, style=0, hatch=0):
        return self.rec(CREATEBRUSHINDIRECT, struct.pack("<IIIi", handle, style, color, hatch))

    def select(self, handle):
        return self.rec(SELECTOBJECT, struct.pack("<I", handle))

    def xform(self, rtype, m, mode=None):
        payload = struct.pack("<6f", *m) + (struct.pack("<I", mode) if mode is not None else b"")
        return self.rec(rtype, payload)

    def bytes(self):
        body = b"".join(self.recs) + struct.pack("<IIIII", EOF, 20, 0, 16, 20)
        # 96 pixels an inch: the frame in hundredths of a millimetre.
        frame = (0, 0, round(self.w * 2540 / 96), round(self.h * 2540 / 96))
        header = struct.pack("<II4i4iIIIIHHIII2i2iIII2i", 1, 108, 0, 0, self.w - 1, self.h - 1, *frame,
                             0x464D4520, 0x10000, 0, len(self.recs) + 2, self.handles, 0, 0, 0, 0,
                             1024, 768, 271, 203, 0, 0, 0, 270933, 203200)
        data = bytearray(header + body)
        struct.pack_into("<I", data, 48, len(data))
        return bytes(data)


def shapes():
    e = Emf(200, 150)
    e.pen(1, 0, 3, rgb(0, 0, 160)).select(1)
    e.brush(2, rgb(250, 200, 40)).select(2)
    e.ints(RECTANGLE, 10, 10, 70, 50)
    e.ints(ROUNDRECT, 80, 10, 140, 50, 20, 20)
    e.ints(ELLIPSE, 150, 10, 190, 60)
    e.brush(3, rgb(60, 170, 90)).select(3)
    e.points(POLYGON16, [(10, 70), (60, 70), (35, 110)], small=True)
    e.points(POLYGON, [(70, 70), (120, 75), (110, 120), (75, 110)])
    e.points(POLYLINE16, [(130, 70), (150, 110), (170, 70), (190, 110)], small=True)
    e.ints(SETARCDIRECTION, 2)
    e.ints(PIE, 10, 115, 50, 145, 50, 130, 30, 115)
    e.ints(CHORD, 60, 115, 100, 145, 100, 130, 60, 130)
    e.select(NULL_BRUSH)
    e.ints(ELLIPSE, 110, 115, 150, 145)
    return e


def paths():
    e = Emf(200, 150)
    e.pen(1, 0, 2, rgb(120, 0, 0)).select(1)
    e.brush(2, rgb(120, 160, 255)).select(2)
    e.ints(SETPOLYFILLMODE, 2)
    e.rec(BEGINPATH)
    e.ints(MOVETOEX, 20, 20)
    e.points(POLYBEZIERTO16, [(60, 0), (100, 60), (140, 20)], small=True)
    e.ints(LINETO, 140, 80)
    e.points(POLYLINETO, [(20, 80)])
    e.rec(CLOSEFIGURE)
    e.rec(ENDPATH)
    e.rec(STROKEANDFILLPATH, struct.pack("<4i", 0, 0, 0, 0))
    e.polypoly(POLYPOLYGON16, [[(20, 100), (80, 100), (80, 140), (20, 140)], [(35, 110), (65, 110), (65, 130),
                                                                            (35, 130)]], small=True)
    e.ints(SETPOLYFILLMODE, 1)
    e.polypoly(POLYPOLYGON, [[(100, 100), (160, 100), (160, 140), (100, 140)], [(115, 110), (145, 110),
                                                                             (145, 130), (115, 130)]])
    e.points(POLYBEZIER, [(170, 100), (200, 100), (170, 140), (195, 145)])
    e.polypoly(POLYPOLYLINE, [[(165, 20), (195, 20)], [(165, 30), (195, 40)]])
    return e


def transforms():
    e = Emf(200, 150)
    e.pen(1, 0, 1, rgb(0, 0, 0)).select(1)
    e.brush(2, rgb(200, 80, 80)).select(2)
    e.rec(SAVEDC)
    e.xform(SETWORLDTRANSFORM, (1, 0, 0, 1, 30, 20))
    e.ints(RECTANGLE, 0, 0, 40, 30)
    e.xform(MODIFYWORLDTRANSFORM, (0.866, 0.5, -0.5, 0.866, 0, 0), 2)
    e.points(POLYGON16, [(60, 0), (100, 0), (100, 30), (60, 30)], small=True)
    e.xform(MODIFYWORLDTRANSFORM, (1, 0, 0, 1, 0, 60), 3)
    e.brush(3, rgb(80, 80, 200)).select(3)
    e.points(POLYGON16, [(0, 0), (40, 0), (20, 30)], small=True)
    e.rec(RESTOREDC, struct.pack("<i", -1))
    # A page mapping of its own: 10 logical units a pixel, y flipped.
    e.rec(SAVEDC)
    e.ints(SETMAPMODE, 8)
    e.ints(SETWINDOWORGEX, 0, 0)
    e.ints(SETWINDOWEXTEX, 1000, 1000)
    e.ints(SETVIEWPORTORGEX, 120, 140)
    e.ints(SETVIEWPORTEXTEX, 100, -100)
    e.brush(4, rgb(40, 160, 40)).select(4)
    e.ints(RECTANGLE, 0, 0, 600, 400)
    e.ints(ELLIPSE, 100, 500, 700, 1100)
    e.rec(RESTOREDC, struct.pack("<i", -1))
    return e


def pens_brushes():
    e = Emf(200, 150)
    for i, style in enumerate(range(5)):
        e.pen(1 + i, style, 1, rgb(0, 0, 0)).select(1 + i)
        e.points(POLYLINE16, [(10, 10 + 10 * i), (190, 10 + 10 * i)], small=True)
    e.extpen(7, 0x10000, 8, rgb(200, 0, 0)).select(7)
    e.points(POLYLINE16, [(10, 65), (190, 65)], small=True)
    e.select(NULL_PEN)
    e.brush(8, rgb(255, 0, 0), style=2, hatch=3).select(8)
    e.ints(RECTANGLE, 10, 80, 60, 140)
    e.ints(SETBKMODE, 2)
    e.ints(SETBKCOLOR, rgb(255, 255, 255))
    e.ints(RECTANGLE, 70, 80, 120, 140)
    e.brush(9, rgb(0, 0, 255), style=1).select(9)
    e.select(BLACK_PEN)
    e.ints(RECTANGLE, 130, 80, 190, 140)
    return e


def user_dashes():
    """Geometric user-style pens (PS_USERSTYLE, flat caps): 20/10 on a Bezier, 4/8
    on a line, and one whose count runs past its record (two lengths given)."""
    e = Emf(400, 200)
    e.extpen(1, 0x10207, 4, rgb(0, 0, 255), dashes=(20, 10)).select(1)
    e.points(POLYBEZIER, [(20, 60), (120, -40), (220, 160), (380, 60)])
    e.extpen(2, 0x10207, 3, rgb(255, 0, 0), dashes=(4, 8)).select(2)
    e.points(POLYLINE, [(20, 150), (380, 150)])
    e.extpen(3, 0x10207, 2, rgb(0, 128, 0), dashes=(6, 6), count=0xFFFFFFFF).select(3)
    e.points(POLYLINE, [(20, 180), (380, 180)])
    return e


def text_emf():
    e = Emf(200, 150)
    face = "Arial".encode("utf-16-le").ljust(64, b"\0")
    e.rec(82, struct.pack("<Iiiiii8B", 1, -16, 0, 0, 0, 700, 1, 0, 0, 0, 0, 0, 0, 0) + face)
    e.select(1)
    e.ints(SETTEXTCOLOR, rgb(0, 0, 128))
    e.ints(22, 24)  # SETTEXTALIGN: baseline
    text = "Metafile \u00e9\u03b1\u0416".encode("utf-16-le")
    e.rec(84, struct.pack("<4iIff2iIII4iI", 0, 0, 0, 0, 1, 1, 1, 20, 40, len(text) // 2, 76, 0, 0, 0, 0, 0, 0) + text)
    e.rec(108, struct.pack("<2iIIIff", 20, 80, 5, 0x300, 1, 1, 1) + b"small\0\0\0")
    e.rec(118, struct.pack("<4iIII", 0, 0, 0, 0, 2, 1, 0) + struct.pack("<2i4H", 20, 100, 0xFF00, 0, 0, 0) +
          struct.pack("<2i4H", 180, 140, 0, 0, 0xFF00, 0) + struct.pack("<2I", 0, 1))
    # A masked 2 x 2 picture: the SRCPAINT half, then the SRCAND half.
    dib = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0)
    rows = bytes([0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0])
    for rop in (0x00EE0086, 0x008800C6):
        e.rec(81, struct.pack("<4i6i4I2I2i", 0, 0, 0, 0, 150, 10, 0, 0, 2, 2, 80, 40, 120, 16, 0, rop, 40, 40) +
              dib + rows)
    return e


def plus_rec(rtype, flags, data):
    return struct.pack("<HHII", rtype, flags, 12 + len(data), len(data)) + data


def dual_emf():
    """EMF+ records in a comment (brushes, transform, rectangles, polygon, path,
    ellipse, a string and a nested metafile picture), then the same picture's EMF
    records."""
    e = Emf(200, 150)
    inner = shapes().bytes()
    font = struct.pack("<IfIIII", 0xDBC01002, 12, 3, 0, 0, 5) + "Arial".encode("utf-16-le")
    recs = (plus_rec(0x4001, 1, struct.pack("<IIII", 0xDBC01002, 1, 96, 96)) +
            plus_rec(0x4008, 0x0100, struct.pack("<IIIII", 0xDBC01002, 1, 12, 0xFFFFFFFF, 0xFF000000)) +
            plus_rec(0x400A, 0, struct.pack("<II4f", 0, 1, 10, 10, 50, 30)) +
            plus_rec(0x402A, 0, struct.pack("<6f", 1, 0, 0, 1, 0, 40)) +
            plus_rec(0x402E, 0x2000, struct.pack("<2f", 1.5, 1.5)) +
            plus_rec(0x400C, 0xC000, struct.pack("<II6h", 0xFF3366CC, 3, 10, 10, 40, 10, 25, 40)) +
            plus_rec(0x402B, 0, b"") +
            plus_rec(0x4008, 0x0302, struct.pack("<III", 0xDBC01002, 4, 0x4000) +
                     struct.pack("<8h", 100, 10, 140, 10, 140, 50, 100, 50) + bytes([0, 1, 1, 0x81])) +
            plus_rec(0x4014, 0x8002, struct.pack("<I", 0xFFCC3333)) +
            plus_rec(0x400E, 0x8000, struct.pack("<I4f", 0xFF33CC33, 150, 10, 40, 30)) +
            plus_rec(0x4008, 0x0603, font) +
            plus_rec(0x401C, 0x8003, struct.pack("<III4f", 0xFF000000, 0, 4, 10, 100, 100, 20) +
                     "EMF+".encode("utf-16-le")) +
            plus_rec(0x4008, 0x0504, struct.pack("<IIII", 0xDBC01002, 2, 3, len(inner)) + inner) +
            plus_rec(0x401B, 0x0004, struct.pack("<II4fI6f", 0, 2, 0, 0, 199, 149, 3, 100, 100, 150, 100, 100, 140)) +
            plus_rec(0x4004, 0, b""))
    e.rec(70, struct.pack("<II", 4 + len(recs), 0x2B464D45) + recs)
    e.pen(1, 0, 1, rgb(0, 0, 0)).select(1)
    e.ints(RECTANGLE, 5, 5, 195, 145)
    return e


def wmf(records, box=(0, 0, 200, 150), inch=96):
    """A placeable WMF of (function, payload) records."""
    body = b"".join(struct.pack("<IH", 3 + len(p) // 2, f) + p for f, p in records) + struct.pack("<IH", 3, 0)
    header = bytearray(struct.pack("<HHHIHIH", 1, 9, 0x0300, 0, len(records), 16, 0))
    struct.pack_into("<I", header, 6, (len(header) + len(body)) // 2)
    key = struct.pack("<IH4hHIH", 0x9AC6CDD7, 0, *box, inch, 0, 0)
    return key + bytes(header) + body


def shapes_wmf():
    face = b"Arial".ljust(32, b"\0")
    return wmf([(0x020C, struct.pack("<hh", 150, 200)),
                (0x02FA, struct.pack("<HhhI", 0, 2, 0, rgb(0, 0, 160))), (0x012D, struct.pack("<h", 0)),
                (0x02FC, struct.pack("<HIH", 0, rgb(250, 200, 40), 0)), (0x012D, struct.pack("<h", 1)),
                (0x041B, struct.pack("<4h", 50, 70, 10, 10)), (0x0418, struct.pack("<4h", 50, 140, 10, 80)),
                (0x0324, struct.pack("<h6h", 3, 150, 10, 190, 50, 150, 50)),
                (0x0325, struct.pack("<h8h", 4, 10, 60, 50, 100, 90, 60, 130, 100)),
                (0x0538, struct.pack("<hhh", 2, 4, 4) + struct.pack("<16h", 10, 110, 60, 110, 60, 140, 10, 140,
                                                                    20, 120, 50, 120, 50, 130, 20, 130)),
                (0x0214, struct.pack("<hh", 100, 100)), (0x0213, struct.pack("<hh", 140, 190)),
                (0x02FB, struct.pack("<5h8B", -14, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0) + face),
                (0x012D, struct.pack("<h", 2)),
                (0x0521, struct.pack("<H", 4) + "Тест".encode("cp1251") + struct.pack("<hh", 120, 110)),
                (0x0A32, struct.pack("<hhHH", 140, 110, 3, 0) + b"abc\0" + struct.pack("<3h", 8, 8, 8))])


def placeable_wmf():
    """A placeable WMF with no drawing records: only its frame counts."""
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, 0, 0, 3, 0)
    records = struct.pack("<IH", 3, 0)
    data = bytearray(header + records)
    struct.pack_into("<I", data, 6, len(data) // 2)
    key = struct.pack("<IH4hHIH", 0x9AC6CDD7, 0, 0, 0, 2880, 1440, 1440, 0, 0)
    return key + bytes(data)


SAMPLES = {"shapes.emf": lambda: shapes().bytes(), "paths.emf": lambda: paths().bytes(),
           "transforms.emf": lambda: transforms().bytes(), "pens-brushes.emf": lambda: pens_brushes().bytes(),
           "text.emf": lambda: text_emf().bytes(), "user-dashes.emf": lambda: user_dashes().bytes(), "dual.emf": lambda: dual_emf().bytes(), "figures.wmf": shapes_wmf, "placeable.wmf": placeable_wmf}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in SAMPLES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
