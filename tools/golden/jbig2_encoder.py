"""A small JBIG2 encoder (arithmetic coding only) for the decoder's fixtures.

Bitmaps are lists of rows of 0/1 (1 black). It writes the embedded form that PDF
uses: segments one after another, no file header. Nothing here is tuned for
size: contexts are formed pixel by pixel from their neighbour lists, which
keeps this independent of the decoder's shift registers.
"""
import struct

QE = [
    (0x5601, 1, 1, 1), (0x3401, 2, 6, 0), (0x1801, 3, 9, 0), (0x0AC1, 4, 12, 0), (0x0521, 5, 29, 0),
    (0x0221, 38, 33, 0), (0x5601, 7, 6, 1), (0x5401, 8, 14, 0), (0x4801, 9, 14, 0), (0x3801, 10, 14, 0),
    (0x3001, 11, 17, 0), (0x2401, 12, 18, 0), (0x1C01, 13, 20, 0), (0x1601, 29, 21, 0), (0x5601, 15, 14, 1),
    (0x5401, 16, 14, 0), (0x5101, 17, 15, 0), (0x4801, 18, 16, 0), (0x3801, 19, 17, 0), (0x3401, 20, 18, 0),
    (0x3001, 21, 19, 0), (0x2801, 22, 19, 0), (0x2401, 23, 20, 0), (0x2201, 24, 21, 0), (0x1C01, 25, 22, 0),
    (0x1801, 26, 23, 0), (0x1601, 27, 24, 0), (0x1401, 28, 25, 0), (0x1201, 29, 26, 0), (0x1101, 30, 27, 0),
    (0x0AC1, 31, 28, 0), (0x09C1, 32, 29, 0), (0x08A1, 33, 30, 0), (0x0521, 34, 31, 0), (0x0441, 35, 32, 0),
    (0x02A1, 36, 33, 0), (0x0221, 37, 34, 0), (0x0141, 38, 35, 0), (0x0111, 39, 36, 0), (0x0085, 40, 37, 0),
    (0x0049, 41, 38, 0), (0x0025, 42, 39, 0), (0x0015, 43, 40, 0), (0x0009, 44, 41, 0), (0x0005, 45, 42, 0),
    (0x0001, 45, 43, 0), (0x5601, 46, 46, 0),
]


class MQ:
    """The arithmetic encoder: INITENC, ENCODE (CODEMPS/CODELPS), RENORME,
    BYTEOUT with bit stuffing after FF, and FLUSH ending in the FF AC marker."""

    def __init__(self):
        self.a, self.c, self.ct = 0x8000, 0, 12
        self.out = bytearray([0])  # the byte before the start, never written out

    def encode(self, ctx, i, d):
        st = ctx[i]
        qe, nmps, nlps, sw = QE[st >> 1]
        mps = st & 1
        if d == mps:
            self.a -= qe
            if self.a & 0x8000 == 0:
                if self.a < qe:
                    self.a = qe
                else:
                    self.c += qe
                ctx[i] = nmps << 1 | mps
                self.renorm()
            else:
                self.c += qe
        else:
            self.a -= qe
            if self.a < qe:
                self.c += qe
            else:
                self.a = qe
            ctx[i] = nlps << 1 | ((1 - mps) if sw else mps)
            self.renorm()

    def renorm(self):
        while True:
            self.a = (self.a << 1) & 0xFFFF
            self.c = (self.c << 1) & 0xFFFFFFFF
            self.ct -= 1
            if self.ct == 0:
                self.byteout()
            if self.a & 0x8000:
                break

    def byteout(self):
        if self.out[-1] == 0xFF:
            self.out.append(self.c >> 20)
            self.c &= 0xFFFFF
            self.ct = 7
        elif self.c < 0x8000000:
            self.out.append(self.c >> 19)
            self.c &= 0x7FFFF
            self.ct = 8
        else:
            self.out[-1] += 1
            if self.out[-1] == 0xFF:
                self.c &= 0x7FFFFFF
                self.out.append(self.c >> 20)
                self.c &= 0xFFFFF
                self.ct = 7
            else:
                # The carry went into the byte before; a byte store drops it here.
                self.out.append((self.c >> 19) & 0xFF)
                self.c &= 0x7FFFF
                self.ct = 8

    def flush(self):
        tempc = self.c + self.a
        self.c |= 0xFFFF
        if self.c >= tempc:
            self.c -= 0x8000
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self.byteout()
        self.c = (self.c << self.ct) & 0xFFFFFFFF
        self.byteout()
        if self.out[-1] != 0xFF:
            self.out.append(0xFF)
        self.out.append(0xAC)
        assert self.out[0] == 0
        return bytes(self.out[1:])


INT_NAMES = ["RDW", "RDH", "RDX", "RDY", "DH", "DW", "EX", "AI", "DT", "FS", "DS", "IT", "RI"]


class Coder:
    """An MQ encoder with the integer, symbol-ID and bitmap contexts."""

    def __init__(self, symcodelen=0):
        self.mq = MQ()
        self.ia = {n: bytearray(512) for n in INT_NAMES}
        self.symcodelen = symcodelen
        self.iaid = bytearray(1 << symcodelen)
        self.gb = bytearray(1 << 16)
        self.gr = bytearray(1 << 16)

    def integer(self, name, v, oob=False):
        ctx = self.ia[name]
        prev = [1]

        def bit(b):
            self.mq.encode(ctx, prev[0], b)
            p = prev[0]
            prev[0] = (p << 1 | b) if p < 256 else (((p << 1 | b) & 511) | 256)

        if oob:
            s, a = 1, 0
        else:
            s, a = (1, -v) if v < 0 else (0, v)
        bit(s)
        for prefix, nbits, offset, top in ((0, 2, 0, 3), (1, 4, 4, 19), (2, 6, 20, 83), (3, 8, 84, 339),
                                           (4, 12, 340, 4435), (5, 32, 4436, 4436 + 0xFFFFFFFF)):
            if a <= top:
                for _ in range(prefix):
                    bit(1)
                if prefix < 5:
                    bit(0)
                for k in range(nbits - 1, -1, -1):
                    bit(((a - offset) >> k) & 1)
                return
        raise ValueError(v)

    def ident(self, v):
        prev = 1
        for k in range(self.symcodelen - 1, -1, -1):
            b = (v >> k) & 1
            self.mq.encode(self.iaid, prev, b)
            prev = prev << 1 | b

    def finish(self):
        return self.mq.flush()


def symcodelen(n):
    k = 0
    while (1 << k) < n:
        k += 1
    return k


def get(bm, x, y):
    if y < 0 or y >= len(bm) or x < 0 or x >= len(bm[y]):
        return 0
    return bm[y][x]


NOMINAL_AT = {0: [3, -1, -3, -1, 2, -2, -2, -2], 1: [3, -1], 2: [2, -1], 3: [2, -1]}
SLTP = {0: 0x9B25, 1: 0x795, 2: 0xE5, 3: 0x195}


def template_pixels(t, at):
    a = [(at[i], at[i + 1]) for i in range(0, len(at), 2)]
    if t == 0:
        return [(-1, 0), (-2, 0), (-3, 0), (-4, 0), a[0], (2, -1), (1, -1), (0, -1), (-1, -1), (-2, -1), a[1], a[2],
                (1, -2), (0, -2), (-1, -2), a[3]]
    if t == 1:
        return [(-1, 0), (-2, 0), (-3, 0), a[0], (2, -1), (1, -1), (0, -1), (-1, -1), (-2, -1), (2, -2), (1, -2),
                (0, -2), (-1, -2)]
    if t == 2:
        return [(-1, 0), (-2, 0), a[0], (1, -1), (0, -1), (-1, -1), (-2, -1), (1, -2), (0, -2), (-1, -2)]
    return [(-1, 0), (-2, 0), (-3, 0), (-4, 0), a[0], (1, -1), (0, -1), (-1, -1), (-2, -1), (-3, -1)]


def encode_generic(coder, bm, t, at, tpgdon):
    pix = template_pixels(t, at)
    h = len(bm)
    w = len(bm[0]) if h else 0
    ltp = 0
    for y in range(h):
        if tpgdon:
            same = bm[y] == (bm[y - 1] if y > 0 else [0] * w)
            coder.mq.encode(coder.gb, SLTP[t], int(same) ^ ltp)
            ltp = int(same)
            if same:
                continue
        for x in range(w):
            cx = 0
            for k, (dx, dy) in enumerate(pix):
                cx |= get(bm, x + dx, y + dy) << k
            coder.mq.encode(coder.gb, cx, bm[y][x])


def encode_refinement(coder, bm, ref, dx, dy, t, rat):
    h = len(bm)
    w = len(bm[0]) if h else 0
    for y in range(h):
        for x in range(w):
            rx, ry = x - dx, y - dy
            if t == 0:
                bits = [get(bm, x - 1, y), get(bm, x + 1, y - 1), get(bm, x, y - 1), get(bm, x + rat[0], y + rat[1]),
                        get(ref, rx + 1, ry + 1), get(ref, rx, ry + 1), get(ref, rx - 1, ry + 1),
                        get(ref, rx + 1, ry), get(ref, rx, ry), get(ref, rx - 1, ry), get(ref, rx + 1, ry - 1),
                        get(ref, rx, ry - 1), get(ref, rx + rat[2], ry + rat[3])]
            else:
                bits = [get(bm, x - 1, y), get(bm, x + 1, y - 1), get(bm, x, y - 1), get(bm, x - 1, y - 1),
                        get(ref, rx + 1, ry + 1), get(ref, rx, ry + 1), get(ref, rx + 1, ry), get(ref, rx, ry),
                        get(ref, rx - 1, ry), get(ref, rx, ry - 1)]
            cx = sum(b << k for k, b in enumerate(bits))
            coder.mq.encode(coder.gr, cx, bm[y][x])


def blank(w, h, v=0):
    return [[v] * w for _ in range(h)]


def combine(dst, src, x0, y0, op):
    for y, row in enumerate(src):
        for x, v in enumerate(row):
            X, Y = x0 + x, y0 + y
            if 0 <= Y < len(dst) and 0 <= X < len(dst[Y]):
                d = dst[Y][X]
                dst[Y][X] = [d | v, d & v, d ^ v, 1 - (d ^ v), v][op]


class Instance:
    """A symbol placed by a text region: S and T of its reference corner, and an
    optional refinement (RDW, RDH, RDX, RDY, the refined bitmap)."""

    def __init__(self, sym, s, t, refine=None):
        self.sym, self.s, self.t, self.refine = sym, s, t, refine


def encode_text(coder, symbols, instances, strips=1, corner=1, transposed=False, dsoffset=0, refine=False,
                rtemplate=0, rat=(-1, -1, -1, -1), combop=0, width=None, height=None, defpixel=0):
    """Codes the instances (already ordered by strip, then along the strip) and
    returns the bitmap the decoder will build."""
    out = blank(width, height, defpixel) if width else None
    stript, firsts = 0, 0
    groups = []
    for inst in instances:
        st = inst.t // strips * strips
        if not groups or groups[-1][0] != st:
            groups.append((st, []))
        groups[-1][1].append(inst)
    coder.integer("DT", 0)
    for st, group in groups:
        coder.integer("DT", (st - stript) // strips)
        stript = st
        curs = None
        for n, inst in enumerate(group):
            ib = inst.refine[4] if inst.refine else symbols[inst.sym]
            hi, wi = len(ib), len(ib[0])
            pre = (wi - 1 if (not transposed and corner in (2, 3)) else 0) + \
                (hi - 1 if (transposed and corner in (0, 2)) else 0)
            target = inst.s - pre
            if n == 0:
                coder.integer("FS", target - firsts)
                firsts = target
            else:
                coder.integer("DS", target - curs - dsoffset)
            if strips > 1:
                coder.integer("IT", inst.t - st)
            coder.ident(inst.sym)
            if refine:
                coder.integer("RI", 1 if inst.refine else 0)
                if inst.refine:
                    rdw, rdh, rdx, rdy, bm = inst.refine
                    for name, v in (("RDW", rdw), ("RDH", rdh), ("RDX", rdx), ("RDY", rdy)):
                        coder.integer(name, v)
                    encode_refinement(coder, bm, symbols[inst.sym], (rdw >> 1) + rdx, (rdh >> 1) + rdy, rtemplate,
                                      rat)
            curs = inst.s
            x, y = (inst.t, inst.s) if transposed else (inst.s, inst.t)
            if corner in (0, 2):
                y -= hi - 1
            if corner in (2, 3):
                x -= wi - 1
            if out is not None:
                combine(out, ib, x, y, combop)
            post = (wi - 1 if (not transposed and corner in (0, 1)) else 0) + \
                (hi - 1 if (transposed and corner in (1, 3)) else 0)
            curs += post
        coder.integer("DS", 0, oob=True)
    return out


def segment(number, stype, data, referred=(), page=1):
    """A segment header (short form of the referred-to count when it fits)."""
    head = struct.pack(">IB", number, stype | (0x40 if page > 255 else 0))
    n = len(referred)
    if n <= 4:
        head += bytes([n << 5])
    else:
        head += struct.pack(">I", 0xE0000000 | n) + bytes((n + 8) // 8)
    size = ">B" if number <= 256 else ">H" if number <= 65536 else ">I"
    for r in referred:
        head += struct.pack(size, r)
    head += struct.pack(">I" if page > 255 else ">B", page)
    return head + struct.pack(">I", len(data)) + data


def page_info(number, w, h, striping=0, flags=0):
    return segment(number, 48, struct.pack(">IIIIBH", w, h, 0, 0, flags, striping))


def region_info(w, h, x, y, op=0):
    return struct.pack(">IIiiB", w, h, x, y, op)


def generic_region(number, bm, x=0, y=0, template=0, at=None, tpgdon=False, op=0):
    at = list(at if at is not None else NOMINAL_AT[template])
    coder = Coder()
    encode_generic(coder, bm, template, at, tpgdon)
    head = region_info(len(bm[0]), len(bm), x, y, op) + bytes([template << 1 | (8 if tpgdon else 0)])
    head += struct.pack(">%db" % len(at), *at)
    return segment(number, 38, head + coder.finish())


def text_region(number, referred, nsyms, symbols, instances, w, h, x=0, y=0, stype=6, strips=1, corner=1,
                transposed=False, dsoffset=0, refine=False, rtemplate=0, rat=(-1, -1, -1, -1), combop=0, op=0,
                defpixel=0):
    coder = Coder(symcodelen(nsyms))
    encode_text(coder, symbols, instances, strips, corner, transposed, dsoffset, refine, rtemplate, rat, combop)
    logs = {1: 0, 2: 1, 4: 2, 8: 3}[strips]
    flags = (int(refine) << 1 | logs << 2 | corner << 4 | int(transposed) << 6 | combop << 7 | defpixel << 9 |
             (dsoffset & 31) << 10 | rtemplate << 15)
    head = region_info(w, h, x, y, op) + struct.pack(">H", flags)
    if refine and rtemplate == 0:
        head += struct.pack(">4b", *rat)
    head += struct.pack(">I", len(instances))
    return segment(number, stype, head + coder.finish(), referred)


class NewSymbol:
    """A symbol of a dictionary: a bitmap coded directly, or with aggregation
    a refinement of an earlier symbol (ref=(id, rdx, rdy)) or an aggregate of
    instances placed top-left in one strip (agg=[Instance...])."""

    def __init__(self, bm, ref=None, agg=None):
        self.bm, self.ref, self.agg = bm, ref, agg


def symbol_dictionary(number, classes, imported=(), referred=(), template=0, at=None, refagg=False, rtemplate=0,
                      rat=(-1, -1, -1, -1), exports=None):
    """classes: list of (height, [NewSymbol...]) in coding order; imported: the
    bitmaps of the referred dictionaries' exports. exports: the runs (default:
    none skipped, all exported)."""
    at = list(at if at is not None else NOMINAL_AT[template])
    news = [s for _, syms in classes for s in syms]
    total = len(imported) + len(news)
    coder = Coder(symcodelen(total))
    allsyms = list(imported)
    hc = 0
    for height, syms in classes:
        coder.integer("DH", height - hc)
        hc = height
        width = 0
        for s in syms:
            assert len(s.bm) == height
            coder.integer("DW", len(s.bm[0]) - width)
            width = len(s.bm[0])
            if not refagg:
                encode_generic(coder, s.bm, template, at, False)
            elif s.ref is not None:
                sid, rdx, rdy = s.ref
                coder.integer("AI", 1)
                coder.ident(sid)
                coder.integer("RDX", rdx)
                coder.integer("RDY", rdy)
                encode_refinement(coder, s.bm, allsyms[sid], rdx, rdy, rtemplate, rat)
            else:
                coder.integer("AI", len(s.agg))
                got = encode_text(coder, allsyms, s.agg, refine=True, rtemplate=rtemplate, rat=rat,
                                  width=width, height=height)
                assert got == s.bm, "aggregate does not build its bitmap"
            allsyms.append(s.bm)
        coder.integer("DW", 0, oob=True)
    runs = exports if exports is not None else [0, total]
    for r in runs:
        coder.integer("EX", r)
    flags = int(refagg) << 1 | template << 10 | rtemplate << 12
    head = struct.pack(">H", flags) + struct.pack(">%db" % len(at), *at)
    if refagg and rtemplate == 0:
        head += struct.pack(">4b", *rat)
    head += struct.pack(">II", sum(runs[1::2]), len(news))
    return segment(number, 0, head + coder.finish(), referred)


def end_of_file(number):
    return segment(number, 51, b"")
