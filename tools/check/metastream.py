#!/usr/bin/python3
"""Walks recorded drawing streams (the canvas's saved page drawings) with a reader
written from the stream format alone, to the last byte, and counts the records by
kind. With a .kinds file beside a stream (the engine's own count of the page's
records) the two counts are compared; links and shadows are stored as the bare
tag 0 and counted as such.

usage: metastream.py FILE.meta...
"""
import struct
import sys

KINDS = {1: "THtMetaTextRec", 2: "THtMetaPathRec", 3: "THtMetaLineRec", 4: "THtMetaImageRec",
         5: "THtMetaMatrixRec", 6: "THtMetaStateRec", 7: "THtMetaClipRec", 8: "THtMetaEllipseRec",
         9: "THtMetaRectRec"}


class Reader:
    def __init__(self, data):
        self.d, self.p = data, 0

    def take(self, n):
        if n < 0 or self.p + n > len(self.d):
            raise ValueError("stream ends early at %d (wants %d)" % (self.p, n))
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def i32(self): return struct.unpack("<i", self.take(4))[0]
    def u16(self): return struct.unpack("<H", self.take(2))[0]
    def u8(self): return self.take(1)[0]
    def f32(self): return struct.unpack("<f", self.take(4))[0]
    def rect(self): return struct.unpack("<4f", self.take(16))
    def string(self): return self.take(2 * self.i32()).decode("utf-16-le")

    def path(self):
        data = self.string()
        self.u8(); self.u8()  # for clip, winding
        return data

    def matrix(self):
        m = struct.unpack("<6fB3x", self.take(28))
        return m

    def brush(self):
        self.u8(); self.take(4); self.take(7 * 4); self.matrix(); self.f32(); self.rect(); self.rect()
        self.take(4 * self.i32())
        self.take(4 * self.i32())

    def pen(self):
        self.u8(); self.u8(); self.take(4); self.f32(); self.u8(); self.f32(); self.u8()
        self.take(4 * self.i32())


def walk(data):
    r = Reader(data)
    counts = {}
    for _ in range(r.i32()):
        tag = r.u16()
        name = KINDS.get(tag, "tag %d" % tag)
        counts[name] = counts.get(name, 0) + 1
        if tag == 1:
            r.string()
            r.string(); r.f32(); r.take(4); r.take(4); r.f32(); r.u8()  # font block
            r.u8(); r.u8(); r.rect(); r.take(4); r.f32(); r.take(48)
        elif tag == 2:
            r.path()
            r.brush() if r.u8() else r.pen()
        elif tag == 3:
            r.take(16); r.pen()
        elif tag == 4:
            r.rect(); r.rect(); r.f32(); r.take(r.i32())
        elif tag == 5:
            r.matrix()
        elif tag == 6:
            r.u8()
        elif tag == 7:
            r.rect()
            if r.u8():
                r.path()
        elif tag in (8, 9):
            r.take(16 if tag == 8 else 24)
            if tag == 9:
                r.u8()
            r.brush() if r.u8() else r.pen()
    if r.p != len(data):
        raise ValueError("%d bytes left after the last record" % (len(data) - r.p))
    return counts


def main(files):
    bad = 0
    for f in files:
        counts = walk(open(f, "rb").read())
        want = {}
        try:
            for line in open(f[:-5] + ".kinds"):
                k, n = line.split()
                if k in ("THtMetaLinkRec", "THtMetaShadowRec"):
                    k = "tag 0"
                if k == "THtMetaFillImageRec":
                    k = "THtMetaImageRec"
                want[k] = want.get(k, 0) + int(n)
        except FileNotFoundError:
            want = counts
        ok = want == counts
        bad += not ok
        print("%s: %d records, %s%s" % (f, sum(counts.values()), " ".join(
            "%s=%d" % (k.replace("THtMeta", "")[:-3] if k.endswith("Rec") else k, v) for k, v in sorted(counts.items())),
            "" if ok else "  MISMATCH, engine: %r" % want))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
