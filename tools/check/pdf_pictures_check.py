#!/usr/bin/python3
"""Pictures on PDF pages against poppler-utils, ghostscript and pdfminer.

Fixtures (written to OUTDIR): img2pdf of JPEGs (RGB, grey, CMYK) and PNGs
(palette, grey 1/2/4/8-bit, 16-bit RGB), tiff2pdf of python3-pil Group 4 TIFFs
(widths 1, 7, 1728, 2481), ps2pdf of image, colorimage and imagemask in both
polarities with Indexed spaces and Decode arrays, and a pikepdf copy adding a
colour-key Mask and one SMask shared by two images.

For each fixture the styled HTML with pictures on (pdfprobe pictures) gives its
img elements in drawing order, which is pdfimages' order of the images that are
not masks. Each prepared picture is compared with `pdfimages -png`: colour pixels
for opaque lossless pictures, alpha against the smask or stencil pdfimages writes;
pass-through JPEGs against the bytes of `pdfimages -j`. Each img transform maps
the unit square onto pdfminer's LTImage box x 4/3 (y flipped) within 1 px.

CCITT: ghostscript's CCITTFaxEncode codes known bitmaps with K -1, 0 and 4,
EncodedByteAlign, EndOfLine and BlackIs1; pdfprobe ccitt decodes each stream,
with Rows given and without, and the rows must equal the source.

usage: pdf_pictures_check.py PDFPROBE OUTDIR
"""
import base64
import glob
import io
import os
import random
import re
import subprocess
import sys

import pikepdf
from PIL import Image, ImageChops, ImageDraw
from pdfminer.high_level import extract_pages
from pdfminer.layout import LTFigure, LTImage

FAULTS = []


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, **kw).stdout


def fault(msg):
    FAULTS.append(msg)
    print("FAULT", msg)


# ---------------------------------------------------------------- fixtures

def make_fixtures(out):
    src = os.path.join(out, "src")
    os.makedirs(src, exist_ok=True)
    random.seed(7)
    base = Image.new("RGB", (61, 37))
    d = ImageDraw.Draw(base)
    for i in range(30):
        d.rectangle([random.randrange(61), random.randrange(37), random.randrange(61), random.randrange(37)],
                    fill=(random.randrange(256), random.randrange(256), random.randrange(256)))
    base.save(src + "/rgb.jpg", quality=90)
    base.convert("L").save(src + "/grey.jpg", quality=90)
    base.convert("CMYK").save(src + "/cmyk.jpg", quality=90)
    base.convert("P", palette=Image.ADAPTIVE, colors=16).save(src + "/palette.png")
    grey = base.convert("L")
    grey.save(src + "/grey8.png")
    for bits in (1, 2, 4):
        q = grey.point(lambda v, b=bits: (v >> (8 - b)) * 255 // ((1 << b) - 1))
        # PIL writes 8-bit greys; fewer bits through the bits parameter.
        q.save(src + "/grey%d.png" % bits, bits=bits)
    base.convert("1").save(src + "/grey1b.png")
    # PIL cannot save 16-bit RGB PNGs: a tiny writer does.
    write_png16(src + "/rgb16.png", base)
    for name in ("rgb.jpg", "grey.jpg", "cmyk.jpg", "palette.png", "grey8.png", "grey1.png", "grey2.png",
                 "grey4.png", "grey1b.png", "rgb16.png"):
        run("img2pdf", "-o", os.path.join(out, "img2pdf-" + name.replace(".", "-") + ".pdf"), src + "/" + name)
    for w in (1, 7, 1728, 2481):
        im = Image.new("1", (w, 40), 1)
        dd = ImageDraw.Draw(im)
        for k in range(w * 40 // 50 + 1):
            x, y = random.randrange(w), random.randrange(40)
            dd.rectangle([x, y, x + random.randrange(1, 30), y + random.randrange(1, 4)], fill=0)
        tif = src + "/g4-%d.tif" % w
        im.save(tif, compression="group4")
        run("tiff2pdf", "-o", os.path.join(out, "tiff2pdf-g4-%d.pdf" % w), tif)
    ps = os.path.join(src, "images.ps")
    with open(ps, "w") as f:
        f.write(PS_IMAGES)
    run("ps2pdf", "-dAutoFilterColorImages=false", "-dColorImageFilter=/FlateEncode",
        "-dAutoFilterGrayImages=false", "-dGrayImageFilter=/FlateEncode", ps, os.path.join(out, "ps2pdf-images.pdf"))
    masks_fixture(src + "/rgb.jpg", os.path.join(out, "pikepdf-masks.pdf"))
    jpeg_masks_fixture(src, os.path.join(out, "pikepdf-jpeg-masks.pdf"))


def write_png16(path, im):
    import struct
    import zlib
    w, h = im.size
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            for c in im.getpixel((x, y)):
                raw += struct.pack(">H", c * 257 + (x % 3))
    def chunk(t, b):
        return struct.pack(">I", len(b)) + t + b + struct.pack(">I", zlib.crc32(t + b) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 16, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


PS_IMAGES = r"""%!PS
<< /PageSize [400 300] >> setpagedevice
/hexrow { } def
gsave 20 200 translate 80 60 scale
8 6 8 [8 0 0 -6 0 6] {<
00102030405060708090a0b0c0d0e0f0ff00ee11dd22cc33bb44aa5599668877
00102030405060708090a0b0c0d0e0f0ff00ee11dd22cc33bb44aa5599668877>} image grestore
gsave 120 200 translate 80 60 scale
4 3 8 [4 0 0 -3 0 3] {<ff000000ff000000ffffff00ff00ff00ffff808080404040c0c0c0102030a0b0c0ffffff>} false 3 colorimage grestore
gsave 220 200 translate 80 60 scale 1 0 0 setrgbcolor
9 6 true [9 0 0 -6 0 6] {<ff80c1007f00e300aa80558000>} imagemask grestore
gsave 320 200 translate 60 60 scale 0 0 1 setrgbcolor
9 6 false [9 0 0 -6 0 6] {<ff80c1007f00e300aa80558000>} imagemask grestore
gsave 20 60 translate 80 60 scale
[/Indexed /DeviceRGB 3 <ff0000 00ff00 0000ff ffff00>] setcolorspace
<< /ImageType 1 /Width 4 /Height 3 /BitsPerComponent 2 /Decode [0 3]
   /ImageMatrix [4 0 0 -3 0 3] /DataSource <1b6ce4> >> image grestore
gsave 120 60 translate 80 60 scale /DeviceGray setcolorspace
<< /ImageType 1 /Width 8 /Height 2 /BitsPerComponent 8 /Decode [1 0]
   /ImageMatrix [8 0 0 -2 0 2] /DataSource <00204060809fbfdfff0f1f2f3f4f5f6f> >> image grestore
gsave 220 60 translate 80 60 scale /DeviceRGB setcolorspace
<< /ImageType 1 /Width 3 /Height 2 /BitsPerComponent 4 /Decode [1 0 0 1 1 0]
   /ImageMatrix [3 0 0 -2 0 2] /DataSource <0f0f0ff0f0f0a5a5a55a5a5a> >> image grestore
showpage
"""


def jpeg_masks_fixture(src, path):
    """JPEGs (RGB and CMYK) under a soft mask and an RGB JPEG under a stencil Mask."""
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(400, 300))
    w, h = 61, 37
    alpha = bytes((x * 4 + y * 3) % 256 for y in range(h) for x in range(w))
    smask = pdf.make_stream(alpha, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                            ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8)
    stride = (w + 7) // 8
    bits = bytes(((0xAA if y % 2 else 0xF0) if x < stride - 1 else 0x80) for y in range(h) for x in range(stride))
    stencil = pdf.make_stream(bits, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                              ImageMask=True, BitsPerComponent=1)

    def jpeg(name, space, **kw):
        return pdf.make_stream(open(os.path.join(src, name), "rb").read(), Type=pikepdf.Name.XObject,
                               Subtype=pikepdf.Name.Image, Width=w, Height=h, ColorSpace=space,
                               BitsPerComponent=8, Filter=pikepdf.Name.DCTDecode, **kw)
    page = pdf.pages[0]
    page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(
        Im0=jpeg("rgb.jpg", pikepdf.Name.DeviceRGB, SMask=smask),
        Im1=jpeg("rgb.jpg", pikepdf.Name.DeviceRGB, Mask=stencil),
        Im2=jpeg("cmyk.jpg", pikepdf.Name.DeviceCMYK, SMask=smask, Decode=pikepdf.Array([1, 0, 1, 0, 1, 0, 1, 0]))))
    page.Contents = pdf.make_stream(b"q 122 0 0 74 20 200 cm /Im0 Do Q q 122 0 0 74 160 200 cm /Im1 Do Q "
                                    b"q 122 0 0 74 20 60 cm /Im2 Do Q")
    pdf.save(path)


def masks_fixture(jpg, path):
    pdf = pikepdf.new()
    pdf.add_blank_page(page_size=(400, 300))
    page = pdf.pages[0]
    w, h = 16, 12
    rgb = bytes(((x * 16) % 256 if c == 0 else (y * 20) % 256 if c == 1 else 128)
                for y in range(h) for x in range(w) for c in range(3))
    img = pdf.make_stream(rgb, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                          ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8)
    key = pdf.make_stream(rgb, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                          ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8,
                          Mask=pikepdf.Array([0, 64, 0, 255, 128, 128]))
    alpha = bytes((x * 17) % 256 for y in range(h) for x in range(w))
    smask = pdf.make_stream(alpha, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                            ColorSpace=pikepdf.Name.DeviceGray, BitsPerComponent=8)
    a = pdf.make_stream(rgb, Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image, Width=w, Height=h,
                        ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8, SMask=smask)
    b = pdf.make_stream(bytes(255 - v for v in rgb), Type=pikepdf.Name.XObject, Subtype=pikepdf.Name.Image,
                        Width=w, Height=h, ColorSpace=pikepdf.Name.DeviceRGB, BitsPerComponent=8, SMask=smask)
    page.Resources = pikepdf.Dictionary(XObject=pikepdf.Dictionary(Im0=img, Im1=key, Im2=a, Im3=b))
    page.Contents = pdf.make_stream(
        b"q 80 0 0 60 20 200 cm /Im0 Do Q q 80 0 0 60 120 200 cm /Im1 Do Q "
        b"q 80 0 0 60 20 60 cm /Im2 Do Q q 80 0 0 60 120 60 cm /Im3 Do Q "
        b"q 40 0 0 30 250 60 cm BI /W 4 /H 3 /BPC 8 /CS /RGB /F /AHx ID "
        b"ff000000ff000000ffffff00ff00ff00ffff808080404040c0c0c0102030a0b0c0ffffff> EI Q "
        b"q 40 0 0 30 300 60 cm BI /W 4 /H 3 /BPC 8 /CS /G /F [/AHx /Fl] ID "
        + zlib_hex(bytes([0, 40, 80, 120, 160, 200, 240, 255, 30, 60, 90, 120])) + b"> EI Q "
        b"q 40 0 0 30 350 60 cm BI /W 9 /H 6 /IM true /D [1 0] ID "
        + bytes.fromhex("ff80c1007f00e300aa8055800000") + b" EI Q")
    pdf.save(path)


def zlib_hex(b):
    import zlib
    return zlib.compress(b).hex().encode()


# ---------------------------------------------------------------- checks

def our_pictures(probe, pdf):
    html = run(probe, "pictures", pdf).decode("utf-8")
    pics = []
    for m in re.finditer(r'<img[^>]*style="transform:([^;]*);[^"]*"[^>]*src="data:image/bitmap;base64,([^"]*)"', html):
        pics.append((css_matrix(m.group(1)), base64.b64decode(m.group(2))))
    return html, pics


def css_matrix(t):
    """a, b, c, d, e, f of a transform written as matrix(...) or translate() scale()."""
    if "matrix(" in t:
        return [float(v) for v in re.search(r"matrix\(([^)]*)\)", t).group(1).split(",")]
    e = f = 0.0
    a = d = 1.0
    m = re.search(r"translate\(([-\d.e]+)px,([-\d.e]+)px\)", t)
    if m:
        e, f = float(m.group(1)), float(m.group(2))
    m = re.search(r"scale\(([-\d.e]+),([-\d.e]+)\)", t)
    if m:
        a, d = float(m.group(1)), float(m.group(2))
    return [a, 0.0, 0.0, d, e, f]


def reference(pdf, out):
    pre = os.path.join(out, "ref", os.path.basename(pdf)[:-4])
    os.makedirs(os.path.dirname(pre), exist_ok=True)
    for f in glob.glob(pre + "-*"):
        os.remove(f)
    lst = run("pdfimages", "-list", pdf).decode().split("\n")[2:]
    rows = [l.split() for l in lst if l.strip()]
    run("pdfimages", "-png", pdf, pre)
    run("pdfimages", "-j", pdf, pre + "-j")
    files = sorted(glob.glob(pre + "-[0-9]*.png"))
    return rows, files, pre


def ps2pdf_expected(pics):
    """ps2pdf writes every picture of PS_IMAGES inline: ours against the samples of the PostScript."""
    def bits(hexdata, w, h, n):
        data, stride, top = bytes.fromhex(hexdata), (w * n + 7) // 8, (1 << n) - 1
        return [[(data[y * stride + (x * n) // 8] >> (8 - n - (x * n) % 8)) & top for x in range(w)]
                for y in range(h)]
    grey = bytes.fromhex("00102030405060708090a0b0c0d0e0f0ff00ee11dd22cc33bb44aa5599668877" * 2)[:48]
    rgb = bytes.fromhex("ff000000ff000000ffffff00ff00ff00ffff808080404040c0c0c0102030a0b0c0ffffff")
    stencil = bits("ff80c1007f00e300aa80558000", 9, 6, 1)
    palette = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
    rgb4 = bits("0f0f0ff0f0f0a5a5a55a5a5a", 9, 2, 4)
    want = [
        ("grey", [(v, v, v) for v in grey], None),
        ("colorimage", [tuple(rgb[i:i + 3]) for i in range(0, 36, 3)], None),
        ("imagemask true", None, [255 if b else 0 for row in stencil for b in row]),
        ("imagemask false", None, [0 if b else 255 for row in stencil for b in row]),
        ("indexed 2 bits", [palette[v] for row in bits("1b6ce4", 4, 3, 2) for v in row], None),
        ("grey Decode [1 0]", [(255 - v,) * 3 for v in bytes.fromhex("00204060809fbfdfff0f1f2f3f4f5f6f")], None),
        ("RGB 4 bits Decode [1 0 0 1 1 0]", [(255 - row[x] * 17, row[x + 1] * 17, 255 - row[x + 2] * 17)
                                             for row in rgb4 for x in range(0, 9, 3)], None),
    ]
    notes = []
    for k, (what, colours, alpha) in enumerate(want):
        try:
            ours = Image.open(io.BytesIO(pics[k][1])).convert("RGBA")
        except Exception:
            fault("ps2pdf-images.pdf #%d %s: no picture drawn" % (k, what))
            continue
        got = list(ours.getdata())
        ok = (colours is None or [g[:3] for g in got] == colours) and (alpha is None or [g[3] for g in got] == alpha)
        notes.append("ps2pdf-images.pdf #%d %s: %s the PostScript samples" % (k, what, "equal to" if ok else "NOT"))
        if not ok:
            fault("ps2pdf-images.pdf #%d %s: pixels differ from the PostScript samples" % (k, what))
    return notes


def label_of(name, k, r):
    return "%s #%d %s %s" % (name, k, r["kind"], r["enc"])


def alpha_of(im):
    return im.convert("RGBA").split()[3]


def check_pictures(probe, pdf, out):
    name = os.path.basename(pdf)
    html, pics = our_pictures(probe, pdf)
    rows, files, pre = reference(pdf, out)
    # Pair each drawn picture with its row; masks follow their image.
    drawn = []
    i = 0
    while i < len(rows):
        f = pre + "-%03d.png" % i
        r = dict(kind=rows[i][2], w=int(rows[i][3]), h=int(rows[i][4]), color=rows[i][5], enc=rows[i][8], file=f,
                 idx=i, inline=rows[i][10] == "[inline]")
        if i + 1 < len(rows) and rows[i + 1][2] in ("smask", "mask"):
            r["mask"] = pre + "-%03d.png" % (i + 1)
            r["maskkind"] = rows[i + 1][2]
            i += 1
        drawn.append(r)
        i += 1
    if len(drawn) != len(pics):
        fault("%s: %d pictures drawn, pdfimages lists %d" % (name, len(pics), len(drawn)))
    worst = []
    for k, (r, (mat, data)) in enumerate(zip(drawn, pics)):
        label = "%s #%d %s %s" % (name, k, r["kind"], r["enc"])
        try:
            ours = Image.open(io.BytesIO(data))
        except Exception:
            fault("%s: no picture drawn (%d bytes)" % (label, len(data)))
            continue
        if not os.path.exists(r["file"]) or r["inline"]:
            # pdfimages skips some inline images and writes others undecoded (a
            # Flate-coded one comes out white): their pixels are checked by hand.
            worst.append("%s: inline image, %s, not compared" % (label_of(name, k, r), ours.size))
            continue
        ref = Image.open(r["file"])
        label = "%s #%d %s %s" % (name, k, r["kind"], r["enc"])
        if ours.size != ref.size:
            fault("%s: size %s, pdfimages %s" % (label, ours.size, ref.size))
            continue
        if r["enc"] == "jpeg" and data[:2] == b"\xff\xd8":
            j = sorted(glob.glob(pre + "-j-%03d.jpg" % r["idx"]))
            if not j or open(j[0], "rb").read() != data:
                fault("%s: pass-through bytes differ from pdfimages -j" % label)
            worst.append("%s jpeg bytes equal" % label)
            continue
        if r["kind"] == "stencil":
            # pdfimages writes the stencil samples; ours paints where they say.
            a = alpha_of(ours)
            ref_a = ref.convert("L")
            d1 = count_diff(a, ref_a)
            d2 = count_diff(a, ImageChops.invert(ref_a))
            worst.append("%s alpha vs stencil: %d / %d px differ (either polarity: min)" % (label, min(d1, d2),
                                                                                             a.size[0] * a.size[1]))
            if min(d1, d2):
                fault("%s: stencil differs in %d px" % (label, min(d1, d2)))
            continue
        if "mask" in r:
            # pdfimages writes a stencil Mask as it paints: 0 where the image is masked out.
            m = Image.open(r["mask"]).convert("L")
            a = alpha_of(ours)
            if m.size != a.size:
                m = m.resize(a.size)
            d = count_diff(a, m)
            worst.append("%s alpha vs %s: %d px differ" % (label, r["maskkind"], d))
            if d:
                fault("%s: alpha differs in %d px" % (label, d))
        if r["enc"] == "jpeg":
            # Decoded JPEGs: PSNR against poppler's decoding, and for CMYK against the
            # JPEG's CMYK samples put through our CMYK formula.
            p = psnr(ours.convert("RGB"), ref.convert("RGB"))
            worst.append("%s colour: PSNR %.1f dB against pdfimages" % (label, p))
            j = sorted(glob.glob(pre + "-j-%03d.jpg" % r["idx"]))
            if r["color"] == "cmyk" and j:
                pf = psnr(ours.convert("RGB"), cmyk_formula(Image.open(j[0])))
                worst.append("%s colour: PSNR %.1f dB against the CMYK formula" % (label, pf))
                if pf < 40:
                    fault("%s: PSNR %.1f dB against the CMYK formula, under 40" % (label, pf))
            elif p < 35:
                fault("%s: PSNR %.1f dB against pdfimages, under 35" % (label, p))
            continue
        d = count_diff(ours.convert("RGB"), ref.convert("RGB"), masked=alpha_of(ours))
        worst.append("%s colour: %d px differ" % (label, d))
        if d and r["enc"] != "jpeg":
            fault("%s: colour differs in %d px" % (label, d))
    if name == "ps2pdf-images.pdf":
        worst += ps2pdf_expected(pics)
    placement(pdf, name, pics)
    for w in worst:
        print("   ", w)


def psnr(a, b):
    import math
    if a.size != b.size:
        return 0.0
    diff = ImageChops.difference(a, b)
    sq = sum(v * v * n for v, n in enumerate(diff.histogram()[:256])) + \
        sum(v * v * n for v, n in enumerate(diff.histogram()[256:512])) + \
        sum(v * v * n for v, n in enumerate(diff.histogram()[512:768]))
    mse = sq / (a.size[0] * a.size[1] * 3)
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def cmyk_formula(im):
    """The RGB our CMYK conversion gives for a CMYK JPEG (PIL undoes Adobe's inversion)."""
    out = Image.new("RGB", im.size)
    px = []
    for C, M, Y, K in im.convert("CMYK").getdata():
        c, m, y, k = 255 - C, 255 - M, 255 - Y, 1 - K / 255
        r = (80 + 0.5882 * c - 0.3529 * m - 0.1373 * y + 0.00185 * c * m + 0.00046 * y * c) * k
        g = (66 - 0.1961 * c + 0.2745 * m - 0.0627 * y + 0.00215 * c * m + 0.00008 * y * c + 0.00062 * y * m) * k
        b = (86 - 0.3255 * c - 0.1569 * m + 0.1647 * y + 0.00046 * c * m + 0.00123 * y * c + 0.00215 * y * m) * k
        px.append(tuple(max(0, min(255, int(v))) for v in (r, g, b)))
    out.putdata(px)
    return out


def count_diff(a, b, masked=None):
    diff = ImageChops.difference(a, b)
    if diff.mode != "L":
        diff = diff.convert("L").point(lambda v: 255 if v else 0)
    if masked is not None:
        diff = ImageChops.multiply(diff.point(lambda v: 255 if v else 0), masked.point(lambda v: 255 if v else 0))
    return sum(1 for v in diff.getdata() if v)


def placement(pdf, name, pics):
    boxes = []
    for lp in extract_pages(pdf):
        ph = lp.height

        def walk(o):
            for c in o:
                if isinstance(c, LTImage):
                    boxes.append((c.x0, c.y0, c.x1, c.y1, ph))
                elif isinstance(c, LTFigure):
                    walk(c)
        walk(lp)
        break  # fixtures are one page
    if len(boxes) != len(pics):
        fault("%s: pdfminer has %d images, we draw %d" % (name, len(boxes), len(pics)))
    worst = 0
    for (x0, y0, x1, y1, ph), (m, _) in zip(boxes, pics):
        a, b, c, d, e, f = m
        xs = [e, a + e, c + e, a + c + e]
        ys = [f, b + f, d + f, b + d + f]
        want = [x0 * 4 / 3, (ph - y1) * 4 / 3, x1 * 4 / 3, (ph - y0) * 4 / 3]
        got = [min(xs), min(ys), max(xs), max(ys)]
        worst = max(worst, max(abs(g - w) for g, w in zip(got, want)))
    print("%-34s %d pictures, placement off by at most %.3f px" % (name, len(pics), worst))
    if worst > 1:
        fault("%s: placement off by %.2f px" % (name, worst))


# ---------------------------------------------------------------- CCITT

def ccitt(probe, out):
    random.seed(11)
    d = os.path.join(out, "ccitt")
    os.makedirs(d, exist_ok=True)
    bitmaps = []
    for w, h in ((13, 9), (300, 40), (1728, 20)):
        im = Image.new("1", (w, h), 1)
        dr = ImageDraw.Draw(im)
        for _ in range(w * h // 60 + 1):
            x, y = random.randrange(w), random.randrange(h)
            dr.rectangle([x, y, x + random.randrange(0, 25), y + random.randrange(0, 3)], fill=0)
        if w >= 300:
            dr.text((4, 4), "Fax text 0123", fill=0)
        bitmaps.append(im)
    checked = 0
    for n, im in enumerate(bitmaps):
        w, h = im.size
        src = os.path.join(d, "src%d.raw" % n)
        # PIL "1" rows: 1 bits are white, as CCITTFaxEncode reads without BlackIs1.
        open(src, "wb").write(im.tobytes())
        for k in (-1, 0, 4):
            for align in (0, 1):
                for eol in (0, 1):
                    for black in (0, 1):
                        coded = os.path.join(d, "c%d_%d_%d_%d_%d.fax" % (n, k, align, eol, black))
                        ps = ("(%s) (r) file /ReusableStreamDecode filter /in exch def "
                              "/out (%s) (w) file << /K %d /Columns %d /Rows %d /EncodedByteAlign %s "
                              "/EndOfLine %s /BlackIs1 %s >> /CCITTFaxEncode filter def "
                              "{ in 4096 string readstring exch out exch writestring not {exit} if } loop "
                              "out closefile quit" % (src, coded, k, w, h, "true" if align else "false",
                                                     "true" if eol else "false", "true" if black else "false"))
                        run("gs", "-q", "-dNOSAFER", "-dNODISPLAY", "-dBATCH", "-c", ps)
                        # Coded and decoded with the same BlackIs1, the rows come back as
                        # they were (bits past the width aside).
                        want = bytes(255 - v for v in im.tobytes())
                        for rows in (h, 0):
                            got = subprocess.run([probe, "ccitt", str(k), str(w), str(rows), str(black), str(align)],
                                                 input=open(coded, "rb").read(), capture_output=True)
                            checked += 1
                            if not got.returncode and unpad(got.stdout, w) == unpad(im.tobytes(), w):
                                continue
                            if got.returncode or got.stdout != im.tobytes():
                                alt = got.stdout == want
                                fault("ccitt %dx%d K %d align %d eol %d black %d rows %d: %s" % (
                                    w, h, k, align, eol, black, rows,
                                    "rc %d %s" % (got.returncode, got.stderr.decode()[:80]) if got.returncode
                                    else ("inverted" if alt else "rows differ (%d bytes, want %d)" % (
                                        len(got.stdout), len(want)))))
    print("ccitt: %d decodes checked" % checked)


def unpad(rows, w):
    """Rows with the bits past the width of each row cleared."""
    stride = (w + 7) // 8
    keep = 0xFF & ~((1 << (stride * 8 - w)) - 1)
    b = bytearray(rows)
    for i in range(stride - 1, len(b), stride):
        b[i] &= keep
    return bytes(b)


def main():
    probe, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    what = sys.argv[3:] or ["images", "ccitt"]
    if "images" in what:
        make_fixtures(out)
        for pdf in sorted(glob.glob(os.path.join(out, "*.pdf"))):
            try:
                check_pictures(probe, pdf, out)
            except subprocess.CalledProcessError as e:
                fault("%s: %s %s" % (pdf, e, e.stderr[:200]))
    if "ccitt" in what:
        ccitt(probe, out)
    print("%d faults" % len(FAULTS))


if __name__ == "__main__":
    main()
