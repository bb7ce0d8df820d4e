#!/usr/bin/python3
"""JBIG2 streams and their pages for the JBIG2Decode tests.

tools/golden/jbig2_encoder.py codes bitmaps of rendered text (pango-view to PNG,
thresholded with python3-pil) and of noise as generic regions of the four
templates (with and without typical prediction, moved adaptive pixels), symbol
dictionaries (height classes, refinement and aggregate symbols, export runs)
and text regions (each corner, transposed, strips, refinement), with the
dictionaries in a globals stream apart. Each stream is wrapped in a one-image
PDF and poppler's pdfimages decodes it; its PBM is the reference page.

Written to tests/fixtures/pdf/jbig2/: NAME.jb2 (page stream), NAME.glob
(globals, when there are some), NAME.pbm (the reference), cases.txt (names).

With --check BUILD the kept streams are decoded by jbig2dec (-e, globals first)
and by JBIG2Decode (pdfprobe jbig2), and the two pages are compared bit for bit;
the kept references are compared with jbig2dec's too.

usage: tools/golden/pdf_jbig2.py [--check BUILD]
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
import jbig2_encoder as J  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "../../tests/fixtures/pdf/jbig2")


def rendered(text, size=14, font="DejaVu Sans"):
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "t.png")
        subprocess.run(["pango-view", "-q", "--font", "%s %d" % (font, size), "--text", text, "-o", png,
                        "--dpi", "72", "--margin", "2"], check=True)
        im = Image.open(png).convert("L")
        w, h = im.size
        px = im.load()
        return [[1 if px[x, y] < 128 else 0 for x in range(w)] for y in range(h)]


def noise(w, h, seed, density=0.3):
    rnd = random.Random(seed)
    bm = J.blank(w, h)
    for y in range(h):
        for x in range(w):
            # Blobs and repeated rows, so that typical prediction has work.
            if y % 9 in (3, 4) and rnd.random() < density:
                bm[y][x] = 1
    for _ in range(w * h // 300):
        x0, y0 = rnd.randrange(w), rnd.randrange(h)
        for y in range(y0, min(h, y0 + rnd.randrange(1, 6))):
            for x in range(x0, min(w, x0 + rnd.randrange(1, 12))):
                bm[y][x] = 1
    return bm


def glyphs(bm):
    """Column-separated pieces cropped to their boxes: (x, y, bitmap)."""
    h, w = len(bm), len(bm[0])
    cols = [any(bm[y][x] for y in range(h)) for x in range(w)]
    out, x = [], 0
    while x < w:
        if not cols[x]:
            x += 1
            continue
        x1 = x
        while x1 < w and cols[x1]:
            x1 += 1
        rows = [y for y in range(h) if any(bm[y][x:x1])]
        y0, y1 = rows[0], rows[-1] + 1
        out.append((x, y0, [r[x:x1] for r in bm[y0:y1]]))
        x = x1
    return out


def symbols_of(pieces):
    """Distinct bitmaps in height classes (the coding order) and each piece's
    symbol number."""
    distinct = []
    for _, _, b in pieces:
        if b not in distinct:
            distinct.append(b)
    order = sorted(distinct, key=lambda b: (len(b), len(b[0])))
    classes = []
    for b in order:
        if not classes or classes[-1][0] != len(b):
            classes.append((len(b), []))
        classes[-1][1].append(J.NewSymbol(b))
    flat = [s.bm for _, syms in classes for s in syms]
    return classes, flat, [flat.index(b) for _, _, b in pieces]


def symbols_by_height(bitmaps):
    classes = []
    for b in sorted(bitmaps, key=lambda b: (len(b), len(b[0]))):
        if not classes or classes[-1][0] != len(b):
            classes.append((len(b), []))
        classes[-1][1].append(J.NewSymbol(b))
    return classes


def instances_for(pieces, ids, syms, corner, transposed, strips):
    out = []
    for (x, y, b), i in zip(pieces, ids):
        h, w = len(b), len(b[0])
        cx = x + (w - 1 if corner in (2, 3) else 0)
        cy = y + (h - 1 if corner in (0, 2) else 0)
        s, t = (cy, cx) if transposed else (cx, cy)
        out.append(J.Instance(i, s, t))
    # Strips by T, then along S.
    out.sort(key=lambda n: (n.t // strips, n.s))
    return out


def pdf(stream, globals_, w, h):
    objs = [b"<</Type/Catalog/Pages 2 0 R>>", b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
            b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 %d %d]/Resources<</XObject<</Im1 4 0 R>>>>/Contents 5 0 R>>"
            % (w, h)]
    parms = b"/DecodeParms<</JBIG2Globals 6 0 R>>" if globals_ else b""
    objs.append(b"<</Type/XObject/Subtype/Image/Width %d/Height %d/ColorSpace/DeviceGray/BitsPerComponent 1"
                b"/Filter/JBIG2Decode%s/Length %d>>stream\n" % (w, h, parms, len(stream)) + stream + b"\nendstream")
    content = b"q %d 0 0 %d 0 0 cm /Im1 Do Q" % (w, h)
    objs.append(b"<</Length %d>>stream\n" % len(content) + content + b"\nendstream")
    if globals_:
        objs.append(b"<</Length %d>>stream\n" % len(globals_) + globals_ + b"\nendstream")
    out = bytearray(b"%PDF-1.5\n")
    offs = []
    for i, o in enumerate(objs, 1):
        offs.append(len(out))
        out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offs:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    return bytes(out)


def reference(stream, globals_, w, h):
    """poppler's pdfimages and mupdf's mutool draw (72 dpi, one pixel per
    sample) must agree; poppler refuses a page of unknown height, for which
    mupdf alone speaks."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "a.pdf")
        with open(path, "wb") as f:
            f.write(pdf(stream, globals_, w, h))
        subprocess.run(["pdfimages", path, os.path.join(tmp, "img")], check=True, stderr=subprocess.DEVNULL)
        subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", os.path.join(tmp, "m.pbm"), path], check=True,
                       stderr=subprocess.DEVNULL)
        poppler = open(os.path.join(tmp, "img-000.pbm"), "rb").read()
        mupdf = open(os.path.join(tmp, "m.pbm"), "rb").read()
    # PBM holds 1 for black, the decoder's sense before its output is complemented.
    head = b"P4\n%d %d\n" % (w, h)
    assert mupdf.startswith(head), mupdf[:20]
    if poppler != mupdf:
        print("  poppler and mupdf differ; mupdf taken", file=sys.stderr)
        assert globals_ is None and b"\xff\xff\xff\xff" in stream[:40], "only the striped page may differ"
    return mupdf


def page(w, h, *segs, number=0):
    return J.page_info(number, w, h) + b"".join(segs)


def cases():
    text = rendered("Glyphwick kerning 0123 Ag", 14)
    th, tw = len(text), len(text[0])
    big = rendered("The quick brown fox jumps over the lazy dog.\nPack my box with five dozen liquor jugs.", 11)
    bh, bw = len(big), len(big[0])
    nz = noise(96, 40, 7)
    nh, nw = len(nz), len(nz[0])
    yield "generic-t0", page(tw, th, J.generic_region(1, text)), None, tw, th
    yield "generic-t0-tp", page(tw, th, J.generic_region(1, text, tpgdon=True)), None, tw, th
    yield "generic-t0-tp-at", page(nw, nh, J.generic_region(1, nz, tpgdon=True, at=[-2, 0, 4, -1, -5, -2, 1, -3])), \
        None, nw, nh
    yield "generic-t1-tp", page(nw, nh, J.generic_region(1, nz, template=1, tpgdon=True)), None, nw, nh
    yield "generic-t1-tp-at", page(tw, th, J.generic_region(1, text, template=1, tpgdon=True, at=[-4, -1])), None, tw, th
    yield "generic-t2", page(nw, nh, J.generic_region(1, nz, template=2)), None, nw, nh
    yield "generic-t2-at", page(nw, nh, J.generic_region(1, nz, template=2, at=[-3, -2])), None, nw, nh
    yield "generic-t2-tp", page(tw, th, J.generic_region(1, text, template=2, tpgdon=True)), None, tw, th
    yield "generic-t3", page(tw, th, J.generic_region(1, text, template=3)), None, tw, th
    yield "generic-t3-at", page(nw, nh, J.generic_region(1, nz, template=3, at=[1, -1])), None, nw, nh
    # Almost all white without typical prediction: the data runs out long
    # before the pixels, which the last bytes still carry.
    sparse = J.blank(600, 600)
    sparse[599][599] = sparse[300][7] = 1
    yield "generic-sparse", page(600, 600, J.generic_region(1, sparse)), None, 600, 600
    # Several regions combined by OR, AND, XOR, XNOR and REPLACE (the page
    # information says that regions override its operator).
    pw, ph = 120, 60
    a = noise(40, 30, 1, 0.5)
    b = noise(50, 20, 2, 0.6)
    yield "generic-combine", J.page_info(0, pw, ph, flags=0x40) + b"".join([
        J.generic_region(1, nz, x=0, y=5), J.generic_region(2, a, x=30, y=10, op=1),
        J.generic_region(3, b, x=60, y=30, op=2), J.generic_region(4, a, x=80, y=25, op=3),
        J.generic_region(5, b, x=64, y=0, op=4, template=3), J.end_of_file(6)]), None, pw, ph
    # Regions partly off the page at the right and the bottom. (Both references
    # misplace regions at negative places; the decoder's tests cover those.)
    yield "generic-offpage", page(pw, ph, J.generic_region(1, nz, x=50, y=5), J.generic_region(2, a, x=100, y=10),
                                  J.generic_region(3, b, x=90, y=50)), None, pw, ph
    # Symbols and text: the dictionary in the globals, the text region on the
    # page referring to it.
    pieces = glyphs(big)
    classes, flat, ids = symbols_of(pieces)
    glob = J.symbol_dictionary(1, classes)
    for corner, transposed, strips in [(c, tr, 1) for c in range(4) for tr in (False, True)] + \
            [(1, False, 4), (2, True, 4), (0, False, 2)]:
        if transposed:
            # The pieces with their places turned: top-left at (y, x); the
            # symbols themselves stay as they are.
            w, h = bh + 40, bw
            inst = []
            for (x, y, bm), i in zip(pieces, ids):
                hh, ww = len(bm), len(bm[0])
                xc = y + (ww - 1 if corner in (2, 3) else 0)
                yc = x + (hh - 1 if corner in (0, 2) else 0)
                inst.append(J.Instance(i, yc, xc))
            inst.sort(key=lambda n: (n.t // strips, n.s))
        else:
            w, h = bw, bh
            inst = instances_for(pieces, ids, flat, corner, transposed, strips)
        name = "text-c%d%s-s%d" % (corner, "-tr" if transposed else "", strips)
        region = J.text_region(2, [1], len(flat), flat, inst, w, h, strips=strips, corner=corner,
                               transposed=transposed)
        yield name, page(w, h, region), glob, w, h
    # Offset along strips, a default pixel of 1 and XOR placement.
    inst = instances_for(pieces, ids, flat, 1, False, 1)
    yield "text-dsoffset-xor", page(bw, bh, J.text_region(2, [1], len(flat), flat, inst, bw, bh, dsoffset=-3,
                                                          combop=2, defpixel=1)), glob, bw, bh
    # Refined instances: each third symbol coded again against its dictionary
    # bitmap, sizes changed by RDW/RDH (down to -3), both templates.
    for rt in (0, 1):
        inst = instances_for(pieces, ids, flat, 1, False, 1)
        rnd = random.Random(rt)
        for k, n in enumerate(inst):
            if k % 3:
                continue
            sym = flat[n.sym]
            hh, ww = len(sym), len(sym[0])
            rdw = rnd.choice([-3, -1, 0, 2]) if ww > 4 else 1
            rdh = rnd.choice([-1, 0, 1]) if hh > 3 else 1
            rdx, rdy = rnd.choice([-1, 0, 1]), rnd.choice([0, 1])
            refined = [[(sym[y][x] if y < hh and x < ww else 0) ^ (1 if (x + y) % 7 == 0 else 0)
                        for x in range(ww + rdw)] for y in range(hh + rdh)]
            n.refine = (rdw, rdh, rdx, rdy, refined)
        yield "text-refine-t%d" % rt, page(bw, bh, J.text_region(2, [1], len(flat), flat, inst, bw, bh, refine=True,
                                                                 rtemplate=rt, rat=(-1, -1, -1, -1) if rt == 0
                                                                 else (0, 0, 0, 0))), glob, bw, bh
        if rt == 0:
            # Moved adaptive pixels of the refinement template.
            yield "text-refine-t0-at", page(bw, bh, J.text_region(2, [1], len(flat), flat, inst, bw, bh, refine=True,
                                                                  rat=(-2, -1, 1, 2))), glob, bw, bh
    # A dictionary with refinement and aggregation: plain symbols, refined ones
    # and aggregates of two and three earlier symbols; exports skip the first.
    small = [s.bm for _, syms in classes for s in syms][:6]
    base = [J.NewSymbol(b) for b in small]
    plain_classes = []
    for s in base:
        if not plain_classes or plain_classes[-1][0] != len(s.bm):
            plain_classes.append((len(s.bm), []))
        plain_classes[-1][1].append(s)
    # With aggregation every symbol is coded by refinement or aggregation,
    # so the plain ones come from a first dictionary.
    d1 = J.symbol_dictionary(1, plain_classes, template=2)
    imported = [s.bm for _, syms in plain_classes for s in syms]
    r0 = imported[0]
    refined = [[v ^ (1 if x == y else 0) for x, v in enumerate(row)] for y, row in enumerate(r0)]
    agg_inst = [J.Instance(1, 0, 0), J.Instance(2, len(imported[1][0]) + 1, 0)]
    aw = len(imported[1][0]) + 1 + len(imported[2][0])
    ah = max(len(imported[1]), len(imported[2]))
    agg = J.blank(aw, ah)
    J.combine(agg, imported[1], 0, 0, 0)
    J.combine(agg, imported[2], len(imported[1][0]) + 1, 0, 0)
    agg_classes = sorted([(len(refined), [J.NewSymbol(refined, ref=(0, 0, 0))]),
                          (ah, [J.NewSymbol(agg, agg=agg_inst)])], key=lambda c: c[0])
    for rt in (0, 1):
        d2 = J.symbol_dictionary(2, agg_classes, imported=imported, referred=[1], refagg=True, rtemplate=rt,
                                 rat=(-1, -1, -1, -1) if rt == 0 else (0, 0, 0, 0),
                                 exports=[1, len(imported) - 1 + 2])
        exported = imported[1:] + [s.bm for _, syms in agg_classes for s in syms]
        placed = []
        x = 2
        for i, bm in enumerate(exported):
            placed.append(J.Instance(i, x, 2))
            x += len(bm[0]) + 2
        w, h = x + 2, max(len(b) for b in exported) + 4
        yield "dict-refagg-t%d" % rt, page(w, h, J.text_region(3, [2], len(exported), exported, placed, w, h)), \
            d1 + d2, w, h
    # A text region referring to two dictionaries: the first one's exports
    # come first.
    half = len(flat) // 2
    first = J.symbol_dictionary(1, symbols_by_height(flat[:half]))
    second = J.symbol_dictionary(2, symbols_by_height(flat[half:]))
    order = [s.bm for _, syms in symbols_by_height(flat[:half]) for s in syms] + \
        [s.bm for _, syms in symbols_by_height(flat[half:]) for s in syms]
    inst = instances_for(pieces, [order.index(flat[i]) for i in ids], order, 1, False, 1)
    yield "text-two-dicts", page(bw, bh, J.text_region(3, [1, 2], len(order), order, inst, bw, bh)), \
        first + second, bw, bh
    # A striped page of unknown height, extended by its regions and an
    # end-of-stripe segment; segment numbers above 256 and 65536.
    stripe = J.segment(301, 50, (59).to_bytes(4, "big"))
    body = J.page_info(300, 96, 0xFFFFFFFF, striping=0x8000 | 60) + J.generic_region(70000, nz, y=0) + stripe
    yield "striped", body, None, 96, 60


def hostile():
    """Streams that declare more than they hold, for the decoder's bounds:
    NAME.jb2 (and NAME.glob) without a reference page."""
    tiny = [[1]]
    # 10,000 one-pixel symbols, all exported.
    many = [(1, [J.NewSymbol([[1] * (k % 3 + 1)]) for k in range(10000)])]
    yield "dict10000", None, J.symbol_dictionary(1, many)
    # A dictionary promising 5 symbols whose height classes stay empty.
    c = J.Coder()
    for _ in range(2000):
        c.integer("DH", 1)
        c.integer("DW", 0, oob=True)
    head = struct.pack(">H", 0) + struct.pack(">8b", *J.NOMINAL_AT[0]) + struct.pack(">II", 5, 5)
    yield "empty-classes", J.page_info(0, 10, 10) + J.segment(1, 0, head + c.finish()), None
    # A text region of 2^32 - 1 instances over empty strips, then placing one
    # symbol over and over.
    d = J.symbol_dictionary(1, [(1, [J.NewSymbol(tiny)])])
    for name, strips_empty in (("empty-strips", True), ("many-instances", False)):
        c = J.Coder(0)
        c.integer("DT", 0)
        for _ in range(2000):
            c.integer("DT", 0)
            if strips_empty:
                c.integer("FS", 0, oob=True)
            else:
                c.integer("FS", 0)
                for _ in range(20):
                    c.integer("DS", 0)
        head = J.region_info(10, 10, 0, 0) + struct.pack(">H", 0) + struct.pack(">I", 0xFFFFFFFF)
        yield name, J.page_info(0, 10, 10) + J.segment(2, 6, head + c.finish(), [1]), d
    # A refinement to a negative size: RDW of minus the width and more.
    sym = [[1, 0, 1], [0, 1, 0]]
    d3 = J.symbol_dictionary(1, [(2, [J.NewSymbol(sym)])])
    c = J.Coder(0)
    c.integer("DT", 0)
    c.integer("DT", 0)
    c.integer("FS", 0)
    c.integer("RI", 1)
    for name, v in (("RDW", -6), ("RDH", 0), ("RDX", 0), ("RDY", 0)):
        c.integer(name, v)
    head = J.region_info(10, 10, 0, 0) + struct.pack(">H", 2) + struct.pack(">4b", -1, -1, -1, -1)
    head += struct.pack(">I", 1)
    yield "negative-refine", J.page_info(0, 10, 10) + J.segment(2, 6, head + c.finish(), [1]), d3
    # Export runs: five zero runs in a row; one run of all symbols not exported.
    for name, runs in (("five-zero-runs", [0, 0, 0, 0, 0, 1]), ("export-none", [1])):
        dd = J.symbol_dictionary(1, [(1, [J.NewSymbol(tiny)])], exports=runs)
        region = J.text_region(2, [1], 1, [tiny], [J.Instance(0, 1, 1)], 10, 10)
        yield name, J.page_info(0, 10, 10) + region, dd
    # A height class step beyond 32 bits.
    c = J.Coder()
    c.integer("DH", 4436 + 0xFFFFFFFF)
    head = struct.pack(">H", 0) + struct.pack(">8b", *J.NOMINAL_AT[0]) + struct.pack(">II", 1, 1)
    yield "huge-integer", J.page_info(0, 10, 10) + J.segment(1, 0, head + c.finish()), None


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for name, stream, glob, w, h in cases():
        ref = reference(stream, glob, w, h)
        with open(os.path.join(OUT, name + ".jb2"), "wb") as f:
            f.write(stream)
        if glob:
            with open(os.path.join(OUT, name + ".glob"), "wb") as f:
                f.write(glob)
        with open(os.path.join(OUT, name + ".pbm"), "wb") as f:
            f.write(ref)
        names.append(name)
        print(name, len(stream), len(glob or b""))
    with open(os.path.join(OUT, "cases.txt"), "w") as f:
        f.write("\n".join(names) + "\n")
    os.makedirs(os.path.join(OUT, "hostile"), exist_ok=True)
    for name, stream, glob in hostile():
        for ext, data in ((".jb2", stream), (".glob", glob)):
            if data:
                with open(os.path.join(OUT, "hostile", name + ext), "wb") as f:
                    f.write(data)


def pbm_rows(data, w, h):
    """The rows of a P4 PBM (1 for black), padding bits dropped."""
    head = b"P4\n%d %d\n" % (w, h)
    assert data.startswith(head), data[:20]
    stride = (w + 7) // 8
    body = data[len(head):]
    assert len(body) == stride * h, (len(body), stride * h)
    return [int.from_bytes(body[y * stride:(y + 1) * stride], "big") >> (stride * 8 - w) for y in range(h)]


def check(build):
    """jbig2dec against our decoder on every kept stream."""
    probe = os.path.join(build, "bin/pdfprobe")
    same = 0
    with open(os.path.join(OUT, "cases.txt")) as f:
        names = f.read().split()
    for name in names:
        gpath = os.path.join(OUT, name + ".glob")
        glob = os.path.exists(gpath)
        kept = open(os.path.join(OUT, name + ".pbm"), "rb").read()
        w, h = (int(v) for v in kept.split(b"\n")[1].split())
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "j.pbm")
            args = ["jbig2dec", "-e", "-t", "pbm", "-o", out] + ([gpath] if glob else []) + \
                [os.path.join(OUT, name + ".jb2")]
            subprocess.run(args, check=True, stderr=subprocess.DEVNULL)
            ref = open(out, "rb").read()
            ours = subprocess.run([probe, "jbig2", os.path.join(OUT, name + ".jb2")] + ([gpath] if glob else []),
                                  check=True, capture_output=True).stdout
        # Our rows are 32-bit aligned samples, 1 for white: complemented back to
        # PBM's sense and cut to whole bytes.
        stride, pbm_stride = (w + 31) // 32 * 4, (w + 7) // 8
        mine = pbm_rows(b"P4\n%d %d\n" % (w, h) + b"".join(
            bytes(b ^ 0xFF for b in ours[y * stride:y * stride + pbm_stride]) for y in range(h)), w, h)
        theirs = pbm_rows(ref, w, h)
        diff = sum(bin(a ^ b).count("1") for a, b in zip(mine, theirs))
        kept_diff = sum(bin(a ^ b).count("1") for a, b in zip(pbm_rows(kept, w, h), theirs))
        ok = diff == 0 and len(ours) == stride * h
        same += ok
        print("%-22s %4d x %-4d jbig2dec %s (%d pixels differ; kept reference: %d)" %
              (name, w, h, "same" if ok else "DIFFERENT", diff, kept_diff))
    print("%d of %d streams decode bit for bit as jbig2dec decodes them" % (same, len(names)))
    return same == len(names)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(0 if check(sys.argv[2]) else 1)
    main()
