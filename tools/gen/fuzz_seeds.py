#!/usr/bin/python3
"""Writes small seeds (a few KB each) for the fuzz targets under fuzz/seeds/<target>,
from files that Debian packages install: fonts (fonts-dejavu-core,
fonts-freefont-otf/ttf, fonts-urw-base35), style sheets and pages of
documentation packages (python3-doc, libffi-dev), Adwaita's SVG icons, the Pascal
demos of fp-compiler, a page of shared-mime-info's PDF guide, and the project's
own fixtures. Needs python3-fonttools, zzuf, qpdf (encryption and object streams),
imagemagick (BMP files) and openssl.

    tools/gen/fuzz_seeds.py [target...]      (default: every target below)

Each seed is laid out as its target reads its input (see the comment at the top
of fuzz/<target>.cpp). Files are rewritten only when their bytes change.
"""
import base64
import glob
import io
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "golden"))
from pdf_variants import lzw_encode  # noqa: E402
SEEDS = os.path.join(ROOT, "fuzz", "seeds")
TMP = tempfile.mkdtemp(prefix="fuzzseeds")

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FREESERIF_TTF = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf"
FREESANS_OTF = "/usr/share/fonts/opentype/freefont/FreeSans.otf"
URW_T1 = sorted(glob.glob("/usr/share/fonts/type1/urw-base35/*.t1"))
MIME_PDF = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"
CSS_FILES = ["/usr/share/doc/python3/_static/pygments.css", "/usr/share/doc/python3/_static/nature.css",
             "/usr/share/doc/python3/_static/basic.css"]
HTML_FILES = sorted(glob.glob("/usr/share/doc/libffi8/html/*.html"))
ICONS = sorted(glob.glob("/usr/share/icons/Adwaita/scalable/places/*.svg"))
PASCAL = ["/usr/share/doc/fp-compiler/3.2.2/text/eratos.pp", "/usr/share/doc/fp-compiler/3.2.2/text/qsort.pp",
          "/usr/share/doc/fp-compiler/3.2.2/text/lines.pp"]


def read(path, limit=None):
    with open(path, "rb") as f:
        data = f.read()
    return data[:limit] if limit else data


def u16(text):
    return text.encode("utf-16-le")


def run(*cmd, **kw):
    return subprocess.run(cmd, check=True, stdout=subprocess.PIPE, **kw).stdout


# ---- fonts -------------------------------------------------------------------------


def subset(path, text, flavor=None, features=None, keep_layout=True):
    from fontTools import subset as ftsubset
    from fontTools.ttLib import TTFont
    font = TTFont(path)
    opts = ftsubset.Options()
    opts.layout_features = features or (["*"] if keep_layout else [])
    opts.name_IDs = [1, 2]
    opts.notdef_outline = True
    opts.hinting = False
    opts.desubroutinize = False
    opts.drop_tables += ["FFTM", "GDEF"] if not keep_layout else ["FFTM"]
    s = ftsubset.Subsetter(opts)
    s.populate(text=text)
    s.subset(font)
    font.flavor = flavor
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def font_table(data, tag):
    from fontTools.ttLib import TTFont
    font = TTFont(io.BytesIO(data))
    return font.reader[tag]


# ---- PDF ---------------------------------------------------------------------------


def small_pdf():
    """A one-page PDF with text in a standard font, an outline and an info dictionary."""
    content = b"BT /F1 18 Tf 72 720 Td (Seed page) Tj 0 -24 Td [(K) 80 (erned) ] TJ ET\n" \
              b"q 0.2 0.4 0.8 rg 72 600 200 50 re f Q\n"
    objs = [
        b"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        b"/Contents 5 0 R >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
        b"<< /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >>",
        b"<< /Title (Start) /Parent 6 0 R /Dest [3 0 R /XYZ 0 792 0] >>",
        b"<< /Title (Seed) /Producer (fuzz_seeds.py) >>",
    ]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 8 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return bytes(out)


def qpdf(src, *args):
    inp = os.path.join(TMP, "in.pdf")
    out = os.path.join(TMP, "out.pdf")
    with open(inp, "wb") as f:
        f.write(src)
    subprocess.run(["qpdf", *args, inp, out], check=False, stderr=subprocess.DEVNULL)
    return read(out)


def mime_page_qdf():
    """Page 3 of shared-mime-info's guide as QDF (streams uncompressed), its font
    programs emptied so that the page is a few KB."""
    out = os.path.join(TMP, "page.pdf")
    subprocess.run(["qpdf", "--empty", "--pages", MIME_PDF, "3", "--", "--qdf", "--object-streams=disable", out],
                   check=False, stderr=subprocess.DEVNULL)
    data = read(out)

    def empty_font(m):
        return m.group(1) + b"stream\n\nendstream"
    data = re.sub(rb"(/Length1[^>]*>>\s*)stream\n.*?endstream", empty_font, data, flags=re.S)
    data = re.sub(rb"(/Subtype /Type1C[^>]*>>\s*)stream\n.*?endstream", empty_font, data, flags=re.S)
    fixed = os.path.join(TMP, "fixed.pdf")
    with open(out, "wb") as f:
        f.write(data)
    with open(fixed, "wb") as f:
        subprocess.run(["fix-qdf", out], check=True, stdout=f)
    return read(fixed)


def pdf_streams(data, marker):
    return [m.group(1) for m in re.finditer(rb"stream\r?\n(.*?)endstream", data, flags=re.S) if marker in m.group(1)]


# ---- images ------------------------------------------------------------------------


def bmp(kind):
    out = os.path.join(TMP, "img.bmp")
    icon = ICONS[0]
    args = ["/usr/bin/convert", "-background", "white", icon, "-resize", "8x6!"]
    args += {"bmp1": ["-monochrome", "-type", "bilevel", "BMP3:" + out],
             "bmp4": ["-colors", "16", "-type", "palette", "-compress", "none", "BMP3:" + out],
             "bmp8": ["-colors", "200", "-type", "palette", "BMP3:" + out],
             "bmp8rle": ["-colors", "200", "-type", "palette", "-compress", "RLE", "BMP3:" + out],
             "bmp24": ["-type", "truecolor", "BMP3:" + out],
             "bmp32": ["-alpha", "on", "-type", "truecolormatte", "BMP:" + out],
             "bmp565": ["-type", "truecolor", "-define", "bmp:subtype=RGB565", "BMP:" + out]}[kind]
    subprocess.run(args, check=True, stderr=subprocess.DEVNULL)
    return read(out)


# ---- text sources ------------------------------------------------------------------


def css_text(limit=2500):
    texts = {}
    for p in CSS_FILES:
        if os.path.exists(p):
            data = read(p).decode("utf-8", "replace")
            texts[os.path.basename(p).replace(".css", "")] = data[:data.rfind("}", 0, limit) + 1]
    return texts


def css_declarations():
    decls = []
    for text in css_text(20000).values():
        decls += [m.strip() for m in re.findall(r"\{([^{}]*)\}", text) if len(m.strip()) > 20]
    return decls


def svg_paths():
    paths = []
    for icon in ICONS:
        paths += re.findall(r'\sd="([^"]+)"', read(icon).decode("utf-8", "replace"))
    return paths


def html_text(limit=3000):
    pages = {}
    for p in HTML_FILES[:3]:
        data = read(p).decode("utf-8", "replace")
        pages[os.path.basename(p).replace(".html", "").lower()] = data[:limit]
    return pages


def pascal_text(limit=3000):
    return {os.path.basename(p).replace(".pp", ""): read(p, limit).decode("latin-1") for p in PASCAL if os.path.exists(p)}


# ---- targets -----------------------------------------------------------------------

def le16s(*v):
    return struct.pack("<%dh" % len(v), *v)


def floats(*v):
    return struct.pack("<%df" % len(v), *v)


def t_bitmaphelpers():
    r = random.Random(1)
    seeds = {}
    for name, w, h in (("small", 16, 12), ("wide", 120, 3), ("tall", 2, 90)):
        b = le16s(w - 1, h - 1) + bytes([0x80, 0x20, 0x40, 0xFF])
        b += bytes(r.randrange(256) for _ in range(256))
        for op in range(8):
            b += le16s(op) + le16s(*[r.randrange(-40, 200) for _ in range(5)]) + bytes(r.randrange(256) for _ in range(4))
            b += le16s(*[r.randrange(-5, 30) for _ in range(3)])
        seeds[name] = b
    return seeds


def t_canvasdx():
    r = random.Random(2)
    seeds = {}
    for name in ("scene-a", "scene-b", "scene-c"):
        b = bytearray()
        for _ in range(40):
            b.append(r.randrange(256))
            b += floats(*[r.choice([0.0, 1.0, 2.5, 10.0, 64.0, 128.0, 255.0, -3.0, 0.5]) for _ in range(4)])
            b += bytes([0xFF, r.randrange(256), r.randrange(256), r.randrange(256)])
        seeds[name] = bytes(b)
    return seeds


def t_imagegp():
    # Two bytes of drawing size, then a picture of the fixtures.
    seeds = {}
    for name in ("anim_timing.gif", "anim_loop2.gif", "bmp8.bmp", "bmp32alpha.bmp", "ga8.png", "colour1.jpg"):
        seeds[name] = bytes([37, 21]) + read(os.path.join(ROOT, "tests", "fixtures", "images", name))
    return seeds


def t_canvasgpmeta():
    # Page width and height (halves of millimetres), a DPI step, then calls.
    r = random.Random(79)
    seeds = {}
    for name, head in (("a4", [105, 148, 3]), ("landscape", [148, 105, 1]), ("tiny", [0, 3, 0])):
        b = bytearray(head)
        for _ in range(30):
            b.append(r.randrange(256))
            b += floats(*[r.choice([0.0, 1.0, 2.5, 10.0, 64.0, 128.0, 300.0, -3.0, 0.5]) for _ in range(6)])
            b += bytes(r.randrange(256) for _ in range(3))
        seeds[name] = bytes(b)
    return seeds


def emf_records(data):
    pos = struct.unpack_from("<I", data, 4)[0]
    yield 1, data[:pos]
    while pos + 8 <= len(data):
        kind, size = struct.unpack_from("<II", data, pos)
        yield kind, data[pos:pos + size]
        pos += size


def t_metafilegp():
    # A scale byte, then a recorded page; the page without its private records (as
    # another program writes them); one with an 8-bit text record; user-style pens.
    page = read(os.path.join(ROOT, "tests", "fixtures", "backends", "gpmeta", "page.emf"))
    # The count back to the placeholder (same length), for the patching to find.
    page = page.replace("of 1    ".encode("utf-16-le"), "of $$|$#".encode("utf-16-le"))
    plain = b"".join(rec for kind, rec in emf_records(page) if kind != 70)
    plain = plain[:48] + struct.pack("<I", len(plain)) + plain[52:]
    text = "of $$|$# pages".encode("latin-1")
    body = struct.pack("<4i", 0, 0, 100, 20) + struct.pack("<Iff", 1, 1.0, 1.0) + struct.pack("<ii", 10, 30)
    body += struct.pack("<II", len(text), 76) + struct.pack("<I4iI", 0, 0, 0, 0, 0, 0)
    rec = struct.pack("<II", 83, 8 + len(body) + 16) + body + text + b"\0\0"
    narrow = plain[:-20] + rec + plain[-20:]
    narrow = narrow[:48] + struct.pack("<I", len(narrow)) + narrow[52:]
    import emf_samples
    dashes = emf_samples.SAMPLES["user-dashes.emf"]()  # user-style pens, one with a count past its record
    return {"page": b"\x10" + page, "plain": b"\x08" + plain, "narrow": b"\x90" + narrow, "user-dashes": b"\x10" + dashes}


def t_emftosvg():
    """The sample metafiles of every record family, whole, cut short and flipped
    by zzuf, behind the flags byte (bit 0 text only, bit 1 a target size, bit 3
    no image service: bitmaps as GIF)."""
    import emf_samples
    seeds = {}
    for i, (name, make) in enumerate(sorted(emf_samples.SAMPLES.items())):
        data = make()
        stem = name.replace(".", "-")
        seeds[stem] = bytes([i % 4]) + data
        seeds[stem + "-gif"] = bytes([8]) + data
        seeds[stem + "-cut"] = b"\0" + data[:len(data) * 2 // 3]
        path = os.path.join(TMP, name)
        with open(path, "wb") as f:
            f.write(data)
        seeds[stem + "-zzuf"] = b"\0" + run("zzuf", "-s", "96", "-r", "0.02", "cat", path)
    # Bitmaps (24 bits, and 8 bits with a palette) with and without the image service.
    import struct as st
    e = emf_samples.Emf(40, 30)
    for bits, w, h in ((24, 3, 2), (8, 4, 3)):
        palette = b"".join(st.pack("<BBBB", i * 60, 255 - i * 60, i * 30, 0) for i in range(4)) if bits == 8 else b""
        stride = (w * bits + 31) // 32 * 4
        rows = bytes((i * 37) % (256 if bits == 24 else 4) for i in range(stride * h))
        bmi = st.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(rows), 0, 0, 4 if bits == 8 else 0, 0) + palette
        head = st.pack("<4i6i", 0, 0, 0, 0, 2, 3, 0, 0, w, h)
        off = 8 + len(head) + 32
        fields = st.pack("<IIIIIIii", off, len(bmi), off + len(bmi), len(rows), 0, 0x00CC0020, 20, 12)
        e.rec(81, head + fields + bmi + rows)  # EMR_STRETCHDIBITS
    pictures = e.bytes()
    seeds["pictures"] = b"\0" + pictures
    seeds["pictures-gif"] = bytes([8]) + pictures
    seeds["pictures-gif-cut"] = bytes([8]) + pictures[:len(pictures) - 20]
    return seeds


def metafile_variants(name, data, seeds):
    """A seed whole, cut short and flipped by zzuf."""
    seeds[name] = data
    seeds[name + "-cut"] = data[:len(data) * 2 // 3]
    path = os.path.join(TMP, name)
    with open(path, "wb") as f:
        f.write(data)
    seeds[name + "-zzuf"] = data[:1] + run("zzuf", "-s", "97", "-r", "0.02", "cat", path)[1:]


def t_wmftosvg():
    """The records of the sample WMF behind the flags byte (bit 2: a placeable
    header from the 10 bytes that follow)."""
    import emf_samples
    wmf = emf_samples.SAMPLES["figures.wmf"]()
    box, records = wmf[6:16], wmf[22 + 18:]
    seeds = {}
    metafile_variants("figures-placeable", b"\x04" + box + records, seeds)
    metafile_variants("figures-text-only", b"\x01" + records, seeds)
    return seeds


def t_emfplustosvg():
    """The EMF+ records of the sample dual file behind the flags byte."""
    import emf_samples
    import struct as st
    emf = emf_samples.SAMPLES["dual.emf"]()
    at = st.unpack_from("<I", emf, 4)[0]
    while st.unpack_from("<I", emf, at)[0] != 70:
        at += st.unpack_from("<I", emf, at + 4)[0]
    size = st.unpack_from("<I", emf, at + 8)[0]
    records = emf[at + 16:at + 12 + size]
    seeds = {}
    metafile_variants("dual", b"\x00" + records, seeds)
    metafile_variants("dual-target", b"\x02" + records, seeds)
    return seeds


def t_cfffont():
    seeds = {}
    for name, text in (("freesans-seed", "Seed"), ("freesans-digits", "0123456789.,")):
        otf = subset(FREESANS_OTF, text, keep_layout=False)
        seeds[name] = font_table(otf, "CFF ")
    return seeds


def t_type1font():
    seeds = {}
    for path in URW_T1[:2]:
        data = read(path)
        base = os.path.basename(path)[:-3].lower()
        # The clear-text part with the start of the encrypted one, cut twice.
        start = data.find(b"eexec")
        seeds[base + "-cut"] = data[:start + 1500]
        seeds[base + "-head"] = data[:min(start, 3500)]
    return seeds


def t_clipboarddata():
    seeds = {}
    for kind in ("bmp1", "bmp4", "bmp8", "bmp24", "bmp32"):
        seeds["dib-" + kind] = bmp(kind)[14:]
    html = "<html><body><!--StartFragment--><p>Copied <b>text</b></p><!--EndFragment--></body></html>"
    head = "Version:0.9\r\nStartHTML:%08d\r\nEndHTML:%08d\r\nStartFragment:%08d\r\nEndFragment:%08d\r\n"
    n = len(head % (0, 0, 0, 0))
    frag = html.index("<p>")
    full = head % (n, n + len(html), n + frag, n + html.index("<!--EndFragment")) + html
    seeds["html-format"] = full.encode("utf-8")
    seeds["unicode-text"] = u16("Clipboard text\r\nsecond line\0")
    return seeds


def t_gifcodec():
    """The codec's fixtures whole, cut short, and flipped by zzuf."""
    seeds = {}
    files = sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "images", "gif", "*.gif")))
    files += [os.path.join(ROOT, "tests", "fixtures", "images", n) for n in ("anim_loop2.gif", "interlaced.gif")]
    for f in files:
        name = os.path.basename(os.path.dirname(f)) + "-" + os.path.splitext(os.path.basename(f))[0]
        data = read(f)
        seeds[name] = data
        seeds[name + "-cut"] = data[:len(data) * 2 // 3]
        seeds[name + "-zzuf"] = run("zzuf", "-s", "7", "-r", "0.02", "cat", f)
    return seeds


def t_gifconvertdib():
    """Bitmaps of every depth and row order, with the flip and transparency flags."""
    seeds = {}
    for kind in ("bmp1", "bmp4", "bmp8", "bmp8rle", "bmp24", "bmp32", "bmp565"):
        data = bmp(kind)[14:]
        seeds[kind] = bytes([1]) + data
        seeds[kind + "-transparent"] = bytes([2]) + data
        seeds[kind + "-cut"] = bytes([3]) + data[:len(data) * 2 // 3]
    down = bytearray(bmp("bmp24")[14:])
    down[8:12] = (-int.from_bytes(down[8:12], "little", signed=True)).to_bytes(4, "little", signed=True)
    seeds["bmp24-topdown"] = bytes([0]) + bytes(down)
    return seeds


def t_gifoptimize():
    """Animations and still GIFs of the codec's fixtures, whole and cut short."""
    seeds = {}
    files = sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "images", "gif", "*.gif")))
    files += [os.path.join(ROOT, "tests", "fixtures", "images", "anim_loop2.gif")]
    for f in files:
        name = os.path.splitext(os.path.basename(f))[0]
        data = read(f)
        seeds[name] = data
        seeds[name + "-cut"] = data[:len(data) * 2 // 3]
    return seeds


def t_dib():
    return {kind + "-" + m: bytes([mode]) + bmp(kind)[14:]
            for kind in ("bmp1", "bmp4", "bmp8rle", "bmp24", "bmp32") for m, mode in (("plain", 0), ("mask", 0x2D))}


def t_cmap():
    from fontTools.ttLib import TTFont
    font = TTFont(io.BytesIO(subset(DEJAVU, "Seed text 0-9 ÄÖÜ αβγ", keep_layout=False)))
    cmap = sorted(font.getBestCmap())
    ranges = []
    for c in cmap:
        if ranges and ranges[-1][1] + 1 == c:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    def pack(rs, high):
        b = bytes([len(rs)])
        for i, (a, z) in enumerate(rs):
            b += struct.pack(">HHH", a, z, (a * 7) & 0xFFFF)
            b += bytes([1]) + struct.pack(">H", 0x8000 + i) if high else bytes([0])
        return b
    text = "Seed text äöü".encode("cp1252") + "αβγ".encode("utf-16-be")
    return {"dejavu-ranges": pack(ranges[:20], False) + pack(ranges[20:24], True) + text,
            "two-byte": pack([[0x8140, 0x817E], [0x20, 0x7E]], True) + pack([[0x41, 0x5A]], False) + "漢字".encode("cp932")}


SAMPLES = {
    1251: "Съешь же ещё этих мягких французских булок",
    1252: "Façade, naïve café — déjà vu",
    1253: "Ελληνικά γράμματα",
    1255: "שלום עולם",
    932: "日本語のテキスト、カタカナ",
    936: "中文文本示例",
    949: "한국어 텍스트",
    950: "繁體中文範例",
    20866: "Привет, мир",
    437: "Box ─┼─ drawing ░▒▓",
    65001: "UTF-8 ✓ text € ≠",
    1200: "UTF-16 little end ✓",
    1201: "UTF-16 big end ✓",
}
PAGES = [0, 1250, 1251, 1252, 1253, 1255, 1258, 28591, 28605, 20866, 437, 850, 874, 10000, 932, 936, 949, 950,
         65001, 1200, 1201]
CODECS = {1251: "cp1251", 1252: "cp1252", 1253: "cp1253", 1255: "cp1255", 932: "cp932", 936: "gbk", 949: "cp949",
          950: "cp950", 20866: "koi8-r", 437: "cp437", 65001: "utf-8", 1200: "utf-16-le", 1201: "utf-16-be"}


def t_codepages():
    seeds = {}
    for cp, text in SAMPLES.items():
        seeds["cp%d" % cp] = bytes([PAGES.index(cp)]) + text.encode(CODECS[cp])
    seeds["bom-utf8"] = bytes([0]) + b"\xef\xbb\xbfBOM text"
    seeds["bom-utf16"] = bytes([0]) + b"\xff\xfe" + u16("BOM text")
    return seeds


def t_colors():
    found = []
    for text in css_text(100000).values():
        found += re.findall(r"#[0-9a-fA-F]{3,8}\b|rgba?\([^)]*\)", text)
    found = list(dict.fromkeys(found))[:6]
    found += ["red", "transparent", "clWindow", "hsl(120, 50%, 25%)", "rgba(10%, 20%, 30%, 0.5)", "$00FF8040",
              "#12345678", "currentColor", "ButtonFace", "rgb(1 2 3 / 40%)"]
    return {"c%02d" % i: u16(c) for i, c in enumerate(found)}


def t_coretext():
    return {
        "url": u16("http://example.org/a%20b/c?d=%E2%82%AC&e=%zz#f ../g/h"),
        "numbers": u16("12.5e3 0x1F $FF -0.25 1e-400"),
        "tokens": u16("alpha, beta;gamma \"quoted, text\" delta"),
        "bom-utf8": b"\xef\xbb\xbfUTF-8 text with a BOM\n",
        "bom-utf16": b"\xff\xfe" + u16("UTF-16 text with a BOM\n"),
    }


def css_seeds():
    return {name: text.encode("utf-8") for name, text in css_text().items()}


def t_cssengine():
    seeds = css_seeds()
    seeds["selectors"] = b"div > p.x:first-child, ul li:nth-child(2n+1)::before, [lang|=en] ~ *:not(.z) " \
                         b"{ margin: 1em 2px; color: rgb(1,2,3); font: italic bold 12px/1.5 serif }"
    return seeds


def t_csssheet():
    seeds = css_seeds()
    seeds["at-rules"] = b"@media screen and (min-width: 100px) { p { color: red } }\n@font-face { font-family: X; " \
                        b"src: url(x.woff) format('woff') }\n@keyframes k { from { opacity: 0 } to { opacity: 1 } }\n" \
                        b"@import url(other.css);\n.x { width: calc(100% - 2em) !important }"
    return seeds


def t_cssstyleset():
    decls = css_declarations()
    seeds = {"decl%02d" % i: d.encode("utf-8") for i, d in enumerate(decls[:8])}
    seeds["shorthands"] = b"margin: 1px 2px; border: 1px solid red; background: url(a.png) no-repeat; font: 12px serif"
    return seeds


def t_datemask():
    rows = [("2024-03-05 14:30", "yyyy-mm-dd hh:nn"), ("05.03.2024", "dd.mm.yyyy"), ("3/5/24 2:30 PM", ""),
            ("Mar  5 14:30:00.123 UTC", ""), ("*Mar 5 2024 14:30:00", "cisco"), ("20240305T143000", "yyyymmdd'T'hhnnss")]
    return {"d%d" % i: u16(t) + b"\xff\xff" + u16(m) for i, (t, m) in enumerate(rows)}


def t_elementstyle():
    seeds = {}
    css = list(css_text(1500).values())
    for i, (name, page) in enumerate(html_text(2500).items()):
        body = page[page.find("<body"):] if "<body" in page else page
        seeds[name] = body.encode("utf-8") + b"\x01" + css[i % len(css)].encode("utf-8") + b"\x01" + bytes(range(0, 64, 3))
    return seeds


def t_hyphenation():
    seeds = {}
    for lang in ("en", "ru"):
        path = os.path.join(ROOT, "tests", "fixtures", "draw", "hyphen_%s.txt" % lang)
        data = read(path)
        seeds["dict-" + lang] = data[:data.rfind(b"\n", 0, 2500) + 1]
    return seeds


def glyph_records(font, names):
    glyf = font["glyf"]
    b = b""
    for n in names:
        data = glyf[n].compile(glyf)
        b += struct.pack(">hH", glyf[n].numberOfContours, len(data)) + data
    return b


def t_otfglyph():
    from fontTools.ttLib import TTFont
    font = TTFont(io.BytesIO(subset(DEJAVU, "AOgÄé%", keep_layout=False)))
    order = font.getGlyphOrder()
    simple = [n for n in order if font["glyf"][n].numberOfContours > 0]
    composite = [n for n in order if font["glyf"][n].isComposite()]
    return {"simple": glyph_records(font, simple[:4]),
            "composite": glyph_records(font, (composite + simple)[:2] + simple[:2])}


def t_otfshaping():
    return {"dejavu-latin": subset(DEJAVU, "office AV qx ffi\u0301\u0323"),
            "freeserif-hebrew-arabic": subset(FREESERIF_TTF, "\u0628\u0633\u0645 \u0627\u0644\u0644\u0647 \u05E9\u05DC\u05D5\u05DD")}


def t_pdffontrepair():
    font = subset(DEJAVU, "Seed", keep_layout=False)
    ranges = [(0x20, 0x7E, 0x20), (0x80, 0x80, 0x20AC)]
    head = bytes([len(ranges)]) + b"".join(struct.pack(">HHH", *r) for r in ranges)
    return {"map-encoding": head + bytes([0x20, 3]) + font, "no-map": bytes([0, 0x41, 0]) + font}


def t_pathdata():
    paths = svg_paths()
    seeds = {"icon%02d" % i: p.encode() for i, p in enumerate(paths[:8]) if len(p) < 3000}
    seeds["arcs"] = b"M10 10 a5 5 0 1 0 10 0 A5 5 30 0 1 30 10 q5 5 10 0 t10 0 s5 5 10 0 z m-5 -5 h10 v10 H0 V0z"
    return seeds


def t_pathdx():
    seeds = {}
    for i, p in enumerate(svg_paths()[:5]):
        head = floats(1.5, 4, 0.5) + bytes([i * 3 & 15, 2]) + floats(2, 1) + floats(1, 0, 0, 1, 2, 3) + floats(8, 8, 4)
        seeds["icon%02d" % i] = head + p.encode()[:2500]
    return seeds


def t_pdfaes():
    seeds = {}
    key16 = bytes(range(16))
    key32 = bytes(range(32))
    iv = bytes(range(100, 116))
    plain = read(PASCAL[0], 200) if os.path.exists(PASCAL[0]) else b"plain text " * 10
    for name, key in (("aes128", key16), ("aes256", key32)):
        cipher = run("openssl", "enc", "-aes-%d-cbc" % (len(key) * 8), "-K", key.hex(), "-iv", iv.hex(), input=plain)
        seeds[name + "-decrypt"] = bytes([1 | 4, len(key)]) + key + iv + cipher
        seeds[name + "-encrypt"] = bytes([2 | 4, len(key)]) + key + plain[:64]
    seeds["rc4-key5"] = bytes([0, 5]) + b"\x01\x02\x03\x04\x05" + plain[:40]
    return seeds


def t_pdfdocument():
    pdf = small_pdf()
    page = mime_page_qdf()
    return {
        "small": pdf,
        "small-objstreams": qpdf(pdf, "--object-streams=generate", "--compress-streams=y"),
        "small-linearized": qpdf(pdf, "--linearize"),
        "mime-guide-page": qpdf(page, "--object-streams=generate"),
    }


def t_pdfencrypted():
    pdf = small_pdf()
    seeds = {}
    # The leading byte picks the password handling: 0 none, 1 "secret" given, 2 asked.
    for name, bits, user, extra in (("rc4-40", "40", "", []), ("rc4-128", "128", "secret", ["--use-aes=n"]),
                                    ("aes-128", "128", "secret", ["--use-aes=y"]), ("aes-256", "256", "", []),
                                    ("aes-256-user", "256", "secret", [])):
        enc = qpdf(pdf, "--allow-weak-crypto", "--encrypt", user, "owner", bits, *extra, "--")
        seeds[name] = bytes([1 if user else 0]) + enc
    seeds["aes-256-asked"] = bytes([2]) + seeds["aes-256-user"][1:]
    return seeds


def png_predicted(rows, columns, colors):
    out = bytearray()
    prev = bytes(columns * colors)
    for y, row in enumerate(rows):
        kind = y % 5
        out.append(kind)
        for i, v in enumerate(row):
            left = row[i - colors] if i >= colors else 0
            up = prev[i]
            ul = prev[i - colors] if i >= colors else 0
            p = left + up - ul
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - ul)
            paeth = left if pa <= pb and pa <= pc else up if pb <= pc else ul
            out.append((v - [0, left, up, (left + up) // 2, paeth][kind]) & 0xFF)
        prev = row
    return bytes(out)


def t_pdffilters():
    text = read(PASCAL[1], 1200) if os.path.exists(PASCAL[1]) else b"filter text " * 50
    rows = [bytes((x * 7 + y * 13) & 0xFF for x in range(24)) for y in range(10)]
    return {
        "png-predictor": bytes([12, 3, 8, 0, 3]) + png_predicted(rows, 8, 3),
        "tiff-predictor": bytes([2, 1, 24, 0, 3]) + b"".join(rows),
        "lzw": bytes([1, 1, 1, 0, 3]) + lzw_encode(text),
        "ascii85": bytes([1, 1, 1, 0, 3]) + b"<~" + base64.a85encode(text[:400]) + b"~>",
        "asciihex": bytes([1, 1, 1, 0, 3]) + text[:300].hex().encode() + b" 4>",
        "runlength": bytes([1, 1, 1, 0, 3]) + b"\x05abcdef\xfdx\x00y\x81z\x80tail",
    }


def t_pdfobjects():
    qdf = qpdf(small_pdf(), "--qdf", "--object-streams=disable")
    return {"small-qdf": qdf,
            "escapes": b"/Name#20with#2Fescapes (str\\(ing\\) \\101\\n) <48656C6C6F> [1 2.5 -3 true null] "
                       b"<< /K [/A /B] /D << /E 1 0 R >> >> 4 0 obj << /Length 3 >> stream\nabc\nendstream endobj"}


def t_pdftokenizer():
    page = mime_page_qdf()
    return {"mime-guide-page": page[:4000], "small": small_pdf()}


def t_pdfcolorspace():
    return {
        "spaces": b"[/Indexed /DeviceRGB 2 <ff000000ff000000ff>] [/Separation /Spot /DeviceCMYK "
                  b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0.5 0] /N 1 >>] "
                  b"[/Lab << /WhitePoint [0.95 1 1.09] /Range [-100 100 -100 100] >>] "
                  b"[/CalRGB << /WhitePoint [0.95 1 1.09] /Gamma [2.2 2.2 2.2] >>] /DeviceCMYK",
        "devicen": b"[/DeviceN [/Cyan /Spot] /DeviceCMYK << /FunctionType 4 /Domain [0 1 0 1] "
                   b"/Range [0 1 0 1 0 1 0 1] /Length 30 >> stream\n{ 0 0 3 -1 roll }\nendstream]",
        "document": small_pdf().replace(b"/Font << /F1 4 0 R >>", b"/Font << /F1 4 0 R >> /ColorSpace << /CS0 "
                                        b"[/ICCBased 9 0 R] /CS1 [/Indexed /DeviceGray 1 <00ff>] >>"),
    }


def t_pdftounicode():
    page = mime_page_qdf()
    maps = pdf_streams(page, b"begincmap")
    seeds = {"mime-guide-%d" % i: m[:3000] for i, m in enumerate(maps[:2])}
    seeds["encoding-dict"] = b"<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [32 /space 65 /A /B " \
                             b"/uni20AC 128 /Euro] >>"
    seeds["bfrange"] = b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 begincodespacerange <00> <ff> " \
                       b"endcodespacerange 2 beginbfchar <41> <0041> <42> <D835DC00> endbfchar 1 beginbfrange " \
                       b"<61> <7a> <0061> endbfrange endcmap end end"
    return seeds


def t_rtltext():
    return {
        "format": b"%d items, %s, %5.2f, %c, %x, %-8s| %u %e",
        "floatformat": b"#,##0.00;(#,##0.00);zero",
        "datetime": b"yyyy-mm-dd hh:nn:ss.zzz dddd mmmm am/pm",
        "base64": base64.b64encode(read(CSS_FILES[0], 120)),
        "guid": b"{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
        "number": b"-1234567890123.5e-3",
    }


def script_seeds(limit):
    return {name: text.encode("latin-1") for name, text in pascal_text(limit).items()}


def t_scriptexpression():
    return {"arith": b"(i + 1) * 2 - n div 3 mod 7 shl 2", "strings": b"s + t + IntToStr(Length(s)) = 'x12,5'",
            "logic": b"(b and not (d > 1e300)) or (u xor 1 <> 0) ? a[0] : z",
            "calls": b"Copy(t, 1, 2) + Format('%d', [i]) + Pos('x', t)"}


def t_scriptlibrary():
    # Eight calls a seed in records of nine bytes (routine number, argument count,
    # six arguments), the routines taken in turn, so the seeds call every routine.
    rnd = random.Random(76)
    seeds = {}
    for n in range(48):
        b = bytearray()
        for k in range(8):
            r = n * 8 + k
            b += bytes([r >> 8, r & 255]) + bytes(rnd.randrange(256) for _ in range(7))
        seeds["calls%02d" % n] = bytes(b)
    return seeds


def t_scriptmembers():
    return {"methods": b"form.Open('x'); form.Add(1, 2)", "props": b"form.FText := form.Items[1] + form.FSpan.Name",
            "events": b"form.OnChange := nil; form.Fire()"}


def t_scriptprogram():
    seeds = script_seeds(3000)
    seeds["loops"] = b"var i, s: integer; begin s := 0; for i := 1 to 10 do s := s + i; while s > 0 do s := s - 7; " \
                     b"repeat s := s + 1 until s > 3; print(s) end."
    # Functions named without their arguments read arguments never pushed.
    seeds["argless"] = b"function F(a: integer): integer; begin Result := a end; begin print(Max = 1, F = 2) end."
    return seeds


def t_scripteditor():
    # Flag byte, text, zero, condition, zero, positions (two bytes each).
    rnd = random.Random(83)
    conditions = [b"i > 2", b"true", b"", b"x +* 1", b"f(1) = 2", b"'a' + 1"]
    seeds = {}
    for n, (name, text) in enumerate(sorted(script_seeds(1500).items())):
        positions = bytes(rnd.randrange(256) for _ in range(32))
        seeds[name] = bytes([n & 1]) + text.replace(b"\0", b" ") + b"\0" + conditions[n % len(conditions)] + \
            b"\0" + positions
    return seeds


def t_scripttokenizer():
    return {name: bytes([i & 1]) + text.decode("latin-1").encode("utf-16-le")
            for i, (name, text) in enumerate(script_seeds(2000).items())}


def t_stringlist():
    return {"lines": b"alpha\nbeta\r\ngamma\rdelta\n\n", "values": b"a=1\r\nb=two\r\nc=\"quoted, value\"\r\n",
            "bom-utf8": b"\xef\xbb\xbfa=1\nb=2\n", "bom-utf16": b"\xff\xfe" + u16("a=1\r\nb=2\r\n"),
            "comma": b'"x, y",z,"a""b" , c'}


def t_inifile():
    return {"sections": b"; c\n[Main]\nname = Glyph\ncount=0x1F\nflag=1\nratio=2.5\n\n[Other]\nneg=-7\n",
            "no-section": b"a=1\nb=2\n", "junk": bytes(range(256)) * 2,
            "bom-utf16": b"\xff\xfe" + u16("[s]\r\nk=v\r\n"), "repeated": b"[A]\nk=1\n[a]\nK=2\nk=3\n[unclosed\nx=\n",
            "long": b"[L]\nk=" + b"9" * 5000 + b"\n"}


def t_stringparser():
    texts = ["word1, word2; 123 0x1F -45.5e2 'quoted' x end", "line one\r\nline two\n3.14 xff",
             "  (param, list) [12] {33} ; a=b"]
    return {"p%d" % i: bytes([i * 5, i & 1]) + u16(t) for i, t in enumerate(texts)}


def t_textruns():
    return {"mixed": u16("Latin text \u0628\u0633\u0645 \u05E9\u05DC\u05D5\u05DD \u65E5\u672C \U0001F600 end\r"),
            "surrogates": b"\x00\xd8A\x00\x00\xdc\x00\x00\r\x00",
            "png-head": b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", "svg-head": b"<?xml version='1.0'?><svg xmlns='x'/>",
            "jpeg-head": b"\xff\xd8\xff\xe0\x00\x10JFIF\x00"}


def t_variantops():
    r = random.Random(3)
    seeds = {}
    for name in ("v1", "v2", "v3", "v4"):
        b = bytearray()
        for _ in range(12):
            b.append(r.randrange(20))
            b += struct.pack(">d", r.choice([0.0, 1.0, -1.0, 2.5, 1e10, 65535.0, 3.0]))
            b.append(r.randrange(64))
        seeds[name] = bytes(b)
    return seeds


def t_zdecompress():
    text = read(CSS_FILES[0], 3000)
    z = zlib.compress(text, 9)
    return {"zlib": z, "zlib-cut": z[:len(z) // 2], "stored": zlib.compress(text[:300], 0),
            "bad-adler": z[:-4] + b"\0\0\0\0"}


def t_htmlfile():
    page = list(html_text(2500).values())[0]
    body = page[page.find("<body"):] if "<body" in page else page
    meta = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\"></head><body>"
    cyr = SAMPLES[1251]
    return {
        "utf8": page.encode("utf-8"),
        "utf8-bom": b"\xef\xbb\xbf" + body.encode("utf-8"),
        "utf16le-bom": b"\xff\xfe" + body[:1200].encode("utf-16-le"),
        "utf16le-guess": body[:1200].encode("utf-16-le"),
        "meta-windows-1251": (meta % "windows-1251" + "<p>" + cyr + "</p>").encode("cp1251"),
        "meta-koi8": (meta % "koi8-r" + "<p>" + cyr + "</p>").encode("koi8-r"),
        "meta-charset-late": ("<!doctype html><meta charset=\"iso-8859-15\"><p>Fa\u00e7ade, na\u00efve caf\u00e9 \u20ac</p>")
        .encode("iso-8859-15"),
    }


def t_docload():
    # First byte: the code page of the ANSI loads (0: none, 1: 1251, 2: 932, 3: 1252).
    page = list(html_text(1500).values())[0]
    meta = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\"></head><body>"
    cyr = SAMPLES[1251]
    return {
        "utf8": b"\0" + page.encode("utf-8"),
        "utf8-bom": b"\0\xef\xbb\xbf" + page.encode("utf-8"),
        "utf16le-bom": b"\0\xff\xfe" + page[:800].encode("utf-16-le"),
        "utf16be-bom": b"\0\xfe\xff" + page[:800].encode("utf-16-be"),
        "cp1251": b"\1" + (meta % "windows-1251" + "<p>" + cyr + "</p>").encode("cp1251"),
        "sjis": b"\2<p>" + SAMPLES[932].encode("cp932") + b"</p>",
        "latin1-utf8-meta": b"\3" + (meta % "utf-8" + "<p>" + SAMPLES[1252] + "</p>").encode("cp1252"),
        "odd": b"\0\xff\xfe<\0p\0>\0\x00\xd8a",
        "marks": b"\1\xef\xbb\xbf\xff\xfe",
        "cut-utf8": b"\0<p>\xe2\x82</p><img src=a.png><link rel=stylesheet href=x.css>\xf0\x9f",
        "form": b"\0<form><input name=a value=\"\xc3\xa9\"><input type=checkbox name=b checked></form>",
    }


def t_xmlfile():
    xml = read("/usr/share/doc/python3-lxml/examples/simple-ns.xml", 3000).decode("utf-8")
    latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"caf\u00e9\">na\u00efve</r>"
    return {
        "utf8": xml.encode("utf-8"),
        "utf8-bom": b"\xef\xbb\xbf" + xml.encode("utf-8"),
        "utf16le-bom": b"\xff\xfe" + xml.encode("utf-16-le"),
        "utf16be-bom": b"\xfe\xff" + xml.encode("utf-16-be"),
        "utf16be-guess": xml.encode("utf-16-be"),
        "declared-latin1": latin.encode("latin-1"),
    }


def t_woffconvert():
    a = subset(DEJAVU, "Seed text", flavor="woff")
    b = subset(FREESERIF_TTF, "\u05E9\u05DC\u05D5\u05DD ok", flavor="woff")
    return {"dejavu.woff": a, "freeserif.woff": b, "freeserif-odd.woff": b + b"\0"}


def png_of_icon(size, fmt):
    out = os.path.join(TMP, "img." + fmt)
    subprocess.run(["/usr/bin/convert", "-background", "none", ICONS[1], "-strip", "-define",
                    "png:exclude-chunks=date,time", "-resize", "%dx%d!" % (size, size),
                    out], check=True, stderr=subprocess.DEVNULL)
    return read(out)


def t_dataurlimage():
    svg = read(ICONS[0], 3000)
    png = png_of_icon(6, "png")
    gif = png_of_icon(5, "gif")
    return {"png-base64": bytes([0]) + png, "svg-percent": bytes([1]) + svg,
            "gif-base64-text": bytes([2]) + base64.b64encode(gif), "svg-plain": bytes([3]) + svg,
            "png-background": bytes([4]) + png, "svg-background": bytes([7]) + svg,
            "markup-text": bytes([3]) + b'<?xml version="1.0"?><p>hello</p>'}


def t_selection():
    # Markup, 0x01, then operation bytes (op, then its element and positions).
    pages = {
        "text": "<p id=a>foo bar baz</p><p>second <b>bold</b> line</p><pre>one\ntwo   three</pre>",
        "cells": "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td><table><tr><td>x</td>"
                 "<td>y</td></tr></table></td></tr></table><p>after</p>",
        "mixed": "<h2>Head \"q\"</h2><ul><li>item <i>one</i></li><li class=n>gone</li></ul>"
                 "<p class=w>wrapping words in a narrow box</p><p class=r>\u05d0\u05d1 abc</p><br><img>",
    }
    ops = {
        "ends": bytes([0, 5, 2, 1, 9, 4, 9, 11, 13, 3]),
        "word": bytes([2, 4, 3, 9, 3, 5, 8, 11]),
        "all": bytes([4, 9, 8, 5, 11, 7, 9, 12, 3, 40, 2]),
        "replace": bytes([0, 4, 1, 1, 4, 3, 6, 2, 9, 10, 3, 1, 0, 13, 4, 1]),
        "range": bytes([0, 200, 130, 1, 255, 127, 11, 7, 8, 12, 250, 255, 11]),
    }
    seeds = {}
    for pname, page in pages.items():
        for oname, o in ops.items():
            seeds[pname + "_" + oname] = page.encode("utf-8") + b"\x01" + o
    seeds.update({name: data for name, data in
                  ((k, v.encode("utf-8") + b"\x01" + bytes([4, 7, 8, 9, 11])) for k, v in html_text(2000).items())})
    return seeds


def t_panelscripts():
    # Page-script byte, markup, 0x01, then (y, menu item) pairs.
    pages = {
        "text": b"<p id=a>first paragraph</p><p class=n>second <b>bold</b></p>",
        "nested": b"<div style='padding:20px'><h1>Head</h1><ul><li>one<li>two</ul></div><table><tr><td>c</td></tr></table>",
    }
    ops = bytes([10, 2, 40, 0, 10, 1, 90, 3, 10, 5, 150, 0, 10, 4])  # the rebuild last
    seeds = {}
    for pname, page in pages.items():
        for kind in range(4):
            seeds["%s_%d" % (pname, kind)] = bytes([kind]) + page + b"\x01" + ops
    return seeds

def t_docpages():
    run_ = b"<div id=h class=h>Heading</div><div id=f class=f>Footer</div>"
    sect = (b"<doc-section size='A5 landscape' margins='10px 20px 30px 40px'><header ref=h style='page:first'>"
            b"</header><footer ref=f></footer></doc-section>")
    paras = b"".join(b"<p>Paragraph %d of the pages</p>" % i for i in range(40))
    return {
        "plain": paras + b"\x01\x01\x00",
        "breaks": b"<h1 class=a>One</h1><p class=b>Two</p><div class=k>" + paras[:400] + b"</div>\x01\x01\x02",
        "atpage": paras + b"\x01@page {size: A4 landscape; margin: 2cm}\x01\x08",
        "sections": run_ + sect + paras + b"<doc-section size='0px -4px'></doc-section>" + paras +
        b"\x01\x01\x0c\x10\x20",
        "sized": paras + b"<p class=n>note</p><div class=l>float</div><div class=c>" + paras[:300] + b"</div>" +
        b"\x01\x01\x01\x05\x03\x40\x40\x40",
        "fit": paras * 3 + b"\x01@page {size: 210mm 297mm portrait fit}\x01\x02",
        # A break-avoiding block whose last box ends past the page bottom.
        "tallavoid": b"<h1 class=a>One</h1><p class=b>Two</p><div class=k><p>a</p>"
        b"<p style='height:900px;margin:0 0 200px'>b</p></div><p>d</p>\x01\x01\x00",
    }


def t_objecttext():
    # Components from object text: nested controls, each kind of value.
    return {
        "panels": b"object Outer: TPanel\n  Left = 8\n  Width = 200\n  Align = alClient\n  Caption = 'A'#13#10'b' + 'c'\n"
                  b"  object Inner: TPanel\n    Visible = False\n    object Field: TEdit\n      Text = 'x'\n"
                  b"      Font.Size = 12\n    end\n  end\nend\n",
        "values": b"object P: TPanel\n  Tag = $7FFFFFFF\n  Hint = #$263A'x'\n  Items = <\n    item\n      A = 1.5e3\n"
                  b"    end>\n  Data = {0A0B0C}\n  List = (1 2 'three' [a, b])\n  Unknown = ident\nend\n",
    }


def t_svgelements():
    # SVG text, images and foreign content; the pictures p0 to p2 are the
    # target's own (a PNG, the same cut short, one claiming a huge size).
    return {
        "text": b"<svg width=60 height=60><text x=5 y=20 text-anchor=middle font-size=12>Ab<tspan x=30 dy=5>cd"
                b"<tspan dx=2 fill=none>ef</tspan></tspan></text><text y=50 xml:space=preserve>  g </text></svg>"
                b"\x01text{fill:red;font-family:serif} tspan{font-size:8px}",
        "image": b"<svg width=60 height=60><image x=2 y=2 width=20 xlink:href=p0 /><image height=9 src=p1 />"
                 b"<image xlink:href=p2 opacity=.5 /><image xlink:href=%70%30 transform='rotate(9)'/>"
                 b"<rect width=9 height=9 fill=url(#pt) /><pattern id=pt><image xlink:href=p0 /></pattern></svg>",
        "foreign": b"<svg width=60 height=60 viewBox='0 0 30 30'><foreignObject x=3 y=4 width=20 height=20 "
                   b"font-size=6 transform='scale(2)'><p>Words in a box<div style='float:left'>f</div></p>"
                   b"</foreignObject></svg>",
        # foreignObject outside any svg, nested in inline boxes: the inner one's
        # box sits in the outer one's flow.
        "foreignloose": b"<b><foreignObject><i><foreignObject>a</foreignObject>b</i></foreignObject></b>",
    }


def t_formcontrols():
    # Markup, 0x01, then operations (see fuzz/formcontrols.cpp).
    form = ("<form><label for=c>check</label><input type=checkbox id=c onchange=remove>"
            "<label><input type=checkbox> inner</label>"
            "<select id=s onchange=remove><option value=a>A</option><option value=b selected>B</option></select>"
            "<select size=3 multiple><option value=x selected><b>X</b></option><option value=y>Y</option>"
            "<option value=z selected>Z</option></select><select size=junk><option>j</option></select>"
            "<textarea cols=x rows=3 onchange=remove>text\nlines</textarea></form>")
    sets = ("<fieldset><legend>Left</legend>one</fieldset>"
            "<fieldset><legend align=right style='left:auto;right:20px'>Right</legend>two</fieldset>"
            "<details><summary>More</summary><p>hidden</p>loose</details>"
            "<frameset cols='100, 20%, *'><frame src=a.html><frame></frameset>")
    frames = "".join("<iframe src=%s style='width:120px;height:80px;border:1px solid'></iframe>" % u
                     for u in ("self.html", "a.html", "deep.html", "input.html", "missing.html"))
    ops = bytes([0, 10, 10, 1, 10, 10, 3, 0, 2, 3, 1, 20, 0x13, 1, 40, 4, 0, 0x14, 1, 6, 0, 0x16, 1, 7,
                 2, 30, 30, 5, 3, 7, 0, 200, 20, 1, 200, 20, 0x33, 1, 5, 7])
    return {
        "form": form.encode() + b"\x01" + ops,
        "sets": sets.encode() + b"\x01" + ops,
        "frames": frames.encode() + b"\x01" + ops,
        "all": (form + sets + frames).encode() + b"\x01" + ops + ops,
        "options": ("<select size=5>" + "".join("<option value=%d><i>%d</i></option>" % (i, i)
                                                for i in range(300)) + "</select>").encode() + b"\x01" + ops,
    }


def t_rtfprocessor():
    fonts = (rb"{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman\fcharset204 Times;}"
             rb"{\f2\fcharset2 Symbol;}{\f3\fcharset128 MS Mincho;}}")
    head = rb"{\rtf1\ansi\ansicpg1252\deff0" + fonts + rb"{\info{\title T}{\author A}}"
    body = (rb"\pard\qc Plain {\b Bold} text\par{\f1\'c0\'c1}\'e9\lang1049\'c0\par"
            rb"\uc1\u8220\'93 x\uc0\u8221 {\f3\'82\'a0}\tab\~\-\_{\*\xyz skipped}{\xyz kept}"
            rb"{\header H\par}{\footer F\par}{\pn\pnlvlblt{\pntxtb X}}{\pntext Y}item\par")
    html = rb"{\*\htmltag <p>}\htmlrtf{\b x}\htmlrtf0 {\*\htmltag </p>}"
    binary = rb"{\*\blipuid x}{\pict\bin4 }{}\}"
    lists = (rb"{\colortbl;\red255\green0\blue0;}{\*\listtable{\list{\listlevel\levelnfc23{\leveltext \'01 ;}}"
             rb"{\listlevel\levelnfc0}\listid7}}{\*\listoverridetable{\listoverride\listid7\ls1}}"
             rb"\pard\ls1 a\par\pard\ls1\ilvl1\fi-360\li720\sl-360\tx720 b\par\pard\ls1 c\par"
             rb"\brdrb\brdrs\brdrw30\brdrcf1\cbpat1{\i\caps\ul\fs21\cf1\highlight1\super x\nosupersub\up6 y}"
             rb"\emdash\bullet\line\objattph\page\par")
    fields = (rb'{\b a}{\field{\*\fldinst HYPERLINK "x.doc" \\l "part"}{\fldrslt link}} b'
              rb'{\field{\*\fldinst PAGE}{\fldrslt 3}}{\field{\*\fldinst SYMBOL 183 \\f "Symbol"}{\fldrslt }}\par'
              rb"{\shp{\*\shpinst\shpleft1500\shptop1500\shpright4500\shpbottom3000{\sp{\sn fLine}{\sv 1}}"
              rb"{\shptxt boxed\par}}}after\par")
    pictures = (rb"a{\pict\pngblip\picwgoal1440\pichgoal720\picscalex50 89504e470d0a1a0a}b"
                rb"{\*\shppict{\*\shpinst\shpleft1500\shptop3000{\sp{\sn fBehindDocument}{\sv 0}}"
                rb"{\sp{\sn pib}{\sv {\pict\jpegblip ffd8ffe0}}}}{\pict\emfblip\picw3000 01000000}}"
                rb"{\pict\wmetafile8\bin4 \}{}}\par"
                rb"{\*\background{\shp{\*\shpinst{\sp{\sn fillColor}{\sv 16711680}}}{\pict 00}more}}")
    table = (rb"{\colortbl;\red255\green0\blue0;}\trowd\trqc\clbrdrb\brdrs\brdrw30\clcbpat1\clwWidth2500"
             rb"\clftsWidth2\cellx1500\clvmrg\clcfpat1\cellx3000\pard\intbl a\cell b\par c\cell\row"
             rb"\trowd\lastrow\cellx100\pard\intbl x\cell\row\pard after\par")
    seeds = {
        "table": b"\x00" + head + table + b"}",
        "lists": b"\x00" + head + lists + b"}",
        "pictures": b"\x00" + head + pictures + b"}",
        "picturelinks": b"\x04" + head + pictures + b"}",
        "fields": b"\x00" + head + fields + b"}",
        "fieldstext": b"\x01" + head + fields + b"}",
        "basic": b"\x00" + head + body + b"}",
        "textonly": b"\x01" + head + body + html + b"}",
        "binary": b"\x00" + head + binary + b"after}",
        "deep": b"\x01" + b"{" * 1100 + b"x" + b"}" * 1100,
    }
    try:
        seeds["pandoc"] = b"\x00" + run("pandoc", "-s", "-f", "markdown", "-t", "rtf",
                                         input=b"# Title\n\nSome *emph* and **strong** text, a [link](http://x).\n\n"
                                         b"- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n")
    except (OSError, subprocess.CalledProcessError):
        pass
    return seeds


def t_rtfdocument():
    """The processor's seeds (same flag byte) and tables, lists and borders as the
    document writes them."""
    seeds = t_rtfprocessor()
    head = rb"{\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\margl1440\margt720"
    merges = (rb"\trowd\trqr\cellx1500\clftsWidth3\clwWidth1440\cellx3000\pard\intbl a\cell b\cell\row"
              rb"\trowd\clvmrg\cellx1515\cellx3015\pard\intbl \cell d\cell e\cell\row"
              rb"\trowd\clvmrg\cellx3000\cellx0 \cell\row\intbl loose\cell\lastrow\row"
              rb"{\header \trowd\cellx900\intbl h\cell\row}{\footer f\par}")
    blocks = (rb"\pard\brdrb\brdrs\brdrw30 boxed\par more\par\pard\brdrt\brdrs\brdrw15 two\par"
              rb"\pnlvlblt\li720\fi-360 item\par{\shp{\*\shpinst \trowd\cellx1500\intbl s\cell\row}}x")
    seeds.update({
        "merges": b"\x00" + head + merges + b"}",
        "blocks": b"\x00" + head + blocks + b"}",
        "blockstext": b"\x01" + head + blocks + merges + b"}",
        # A text box ending inside a field instruction freed the field's paragraph.
        "boxinfield": b"\x00" + rb"{s{\shpinst{\b\fldinst\fonttbl}a}",
        # Encapsulated HTML whose script, frames, forms and event attributes go.
        "fromhtml": b"\x00" + read(os.path.join(ROOT, "tests", "fixtures", "msg", "hostile.rtf")),
    })
    return seeds

def t_tables():
    """Tables edited after layout: a table of 400 markup items (padded with items
    that write nothing), then one operation per three bytes."""
    row = (bytes([0x00, 13, 43, 6, 6, 0, 13]), 4)  # <tr>, a cell, a 2 x 2 cell, a cell
    plain = (bytes([0x00, 13, 13, 13]), 4)
    def seed(items, ops):
        count = sum(n for _, n in items)
        return b"\x00" + b"".join(b for b, _ in items) + bytes([10]) * (400 - count) + bytes(ops)
    every = [v for k in range(13) for v in (k, 3 * k + 1, k + 2)]
    grouped = [7, 1, 0, 6, 1, 0, 8, 1, 0, 0, 2, 0, 2, 0, 1, 9, 0, 2, 3, 1, 0, 1, 3, 0, 5, 0, 0]
    return {
        "edit_1": seed([row, plain, row, plain], every),
        "edit_2": seed([(bytes([20]), 1), plain, (bytes([6]), 1), plain, plain, row, plain], grouped + every),
        # Found by fuzzing: captions and rows that avoid breaks, with cells of many
        # lines, on the small pages; paged up to the page limit before.
        "caption_avoid": b"\x00\x14pEEE\x07\x06pEE\x07b\xc8E#TE\x07pEEEEN10__cxxabiv120__si_class_type_infoE\x07\x00E\x07",
    }


def t_pdfpaths():
    # Content streams over the painting page's resources (fuzz/pdfpaths.cpp).
    return {
        "fills": b"1 0 0 rg 0 0 100 50 re f 0 0 10 10 re f* 0 0 m 10 10 20 10 30 0 c b* 5 5 m 9 9 v 8 8 y h B",
        "strokes": b"1 0 0 RG 2 w [3 2] 0 d 100 100 m 200 100 l S 100 110 m 200 110 l S [] 0 d 0 0 m 9 9 l s",
        "rotated": b"-0.7071 0.7071 -0.7071 -0.7071 300 300 cm 0 0 m 10 0 l S 0 5 m 10 5 l S",
        "clips": b"q 0 0 10 10 re W n 100 100 10 10 re f /Sh2 sh Q 0 0 50 50 re W* n /Sh1 sh",
        "patterns": b"/Pattern cs /P1 scn 0 0 10 10 re f /T1 scn 0 0 10 10 re B /Sh3 sh",
        "states": b"/M gs 1 1 1 rg 0 0 10 10 re f /SM gs 0 0 9 9 re f /SN gs 0 0 8 8 re f",
    }


def t_pdfannots():
    # Annots arrays of a one-line page (fuzz/pdfannots.cpp); each also runs as a DA.
    return {
        "links": b"[<</Subtype/Link/Rect[70 695 110 715]/Dest[3 0 R/XYZ 0 0 0]>>"
                 b"<</Subtype/Link/Rect[70 695 110 715]/A 14 0 R>>"
                 b"<</Subtype/Link/Rect[70 695 110 715]/A<</URI<FEFF0068007400740070003A002F002F0061>>>>>]",
        "freetext": b"[<</Subtype/FreeText/Rect[100 500 200 550]/RC(<body class=\"x\" style=\"color:red\">"
                    b"<p onclick=\"e\(\)\">Hi</p><script>a\(1\)</script></body>)>>]",
        "widgets": b"[<</Subtype/Widget/FT/Tx/Rect[100 200 200 220]/T(n)/V(A\"B)/DA(/F1 12 Tf 1 0 0 rg)>>"
                   b"<</Subtype/Widget/FT/Btn/Rect[100 450 200 500]/T(ok)/MK<</CA(OK)>>>>"
                   b"<</Subtype/Widget/FT/Ch/Rect[1 2 3 4]>>]",
        "damage": b"[1 /N null <<>> <</Subtype/Link/Rect[1 2]>> <</Subtype/FreeText/Rect[0 0 1 1]/RC(<<</b>&&;<p)>>]",
        "da": b"/F1 12 Tf 1 0 0 rg",
    }


def t_pdfimage():
    # Image dictionary entries, a line feed, then the samples (fuzz/pdfimage.cpp).
    rgb = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 11, 128, 128])
    return {
        "rgb": b"/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8\n" + rgb,
        "colour-key": b"/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8/Mask[10 20 0 255 0 255]\n" + rgb,
        "smask": b"/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 16 0 R\n" + rgb,
        "stencil": b"/Width 3/Height 2/ImageMask true/BitsPerComponent 1/Decode[1 0]\n\x40\xa0",
        "gray-bits": b"/Width 3/Height 4/ColorSpace/DeviceGray/BitsPerComponent 1\n\x00\xe0\x00\xe0",
        "indexed": b"/Width 4/Height 1/ColorSpace/CS1/BitsPerComponent 8\n\x00\x01\x00\x01",
        "cmyk": b"/Width 1/Height 2/ColorSpace/DeviceCMYK/BitsPerComponent 8\n\x00\x80\xff\x10\xff\x00\x00\x00",
        "flate": b"/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8/Filter/FlateDecode\n"
                 + zlib.compress(b"\x10\x20"),
        "hex-runlength": b"/Width 3/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"
                         b"/Filter[/ASCIIHexDecode/RunLengthDecode]\n00 10 fe 20 80>",
        # A generic region of tools/golden/pdf_jbig2.py (197 x 21).
        "jbig2": b"/Width 197/Height 21/ColorSpace/DeviceGray/BitsPerComponent 1/Filter/JBIG2Decode\n"
                 + read(os.path.join(ROOT, "tests/fixtures/pdf/jbig2/generic-t0.jb2")),
    }


def t_pdfinlineimage():
    # What follows BI in a content stream (fuzz/pdfinlineimage.cpp).
    return {
        "gray": b"/W 2 /H 1 /CS /G /BPC 8 ID \x10\x20\nEI",
        "rgb-flate": b"/W 1 /H 1 /CS /RGB /BPC 8 /F /Fl ID " + zlib.compress(b"\xff\x00\x00") + b"\nEI",
        "stencil": b"/IM true /W 3 /H 2 /D [1 0] ID \x40\xa0 EI",
        "indexed-ahx": b"/W 2 /H 1 /CS [/I /RGB 1 <ff000000ff00>] /BPC 8 /F /AHx ID 0001> EI",
        "cmyk-array-filter": b"/W 1 /H 1 /CS /CMYK /F [/A85] ID !!!!!~> EI",
        "ahx-flate": b"/W 2 /H 1 /CS /G /BPC 8 /F [/AHx /Fl] ID " + zlib.compress(b"\x10\x20").hex().encode()
                     + b"> EI",
        "runlength-lzw": b"/W 2 /H 1 /CS /G /BPC 8 /F /RL ID \x01\x10\x20\x80\nEI /W 2 /H 1 /F /LZW ID "
                         b"\x80\x04\x04\x10\x10\nEI",
    }


def t_pdfimagewriter():
    # Pictures handed to the PDF writer (fuzz/pdfimagewriter.cpp).
    from PIL import Image

    def save(img, fmt):
        buf = io.BytesIO()
        img.save(buf, fmt)
        return buf.getvalue()

    rgba = Image.new("RGBA", (5, 3), (200, 40, 40, 128))
    rgba.putpixel((1, 1), (0, 0, 255, 0))
    pal = Image.new("P", (6, 4))
    pal.putpalette([255, 0, 0, 0, 0, 255] + [0] * 762)
    pal.putpixel((2, 2), 1)
    return {"png-alpha": save(rgba, "PNG"), "png-grey": save(Image.new("L", (4, 4), 90), "PNG"),
            "gif": save(pal, "GIF"), "jpeg": save(Image.new("RGB", (8, 8), (10, 200, 30)), "JPEG"),
            "jpeg-grey": save(Image.new("L", (8, 8), 100), "JPEG"),
            "jpeg-cmyk": save(Image.new("CMYK", (8, 8), (0, 50, 100, 0)), "JPEG"),
            "bmp": save(Image.new("RGB", (3, 2), (1, 2, 3)), "BMP")}


def t_pdffontsubset():
    # Font programs the PDF writer subsets (fuzz/pdffontsubset.cpp): TrueType,
    # CFF-flavoured OpenType and a collection of two faces.
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.ttCollection import TTCollection
    text = "Agfi \u00e9\u20ac tail"
    ttf = subset(DEJAVU, text, keep_layout=False)
    otf = subset(FREESANS_OTF, text, keep_layout=False)
    coll = TTCollection()
    coll.fonts = [TTFont(io.BytesIO(ttf)), TTFont(io.BytesIO(subset(FREESERIF_TTF, text, keep_layout=False)))]
    buf = io.BytesIO()
    coll.save(buf)
    return {"dejavu": ttf, "freesans-cff": otf, "collection": buf.getvalue()}


def t_ccittfax():
    # The fixtures of tools/golden/pdf_ccitt.py behind the five parameter bytes
    # of fuzz/ccittfax.cpp (K, columns - 1, rows, flags).
    folder = os.path.join(ROOT, "tests/fixtures/pdf/ccitt")
    seeds = {}
    for line in read(os.path.join(folder, "cases.txt")).decode().split("\n"):
        if not line:
            continue
        name, k, columns, rows, *words = line.split()
        fax = read(os.path.join(folder, name + ".fax"))
        if len(fax) > 3000:
            continue
        flags = 1 | (2 if "align" in words else 0) | (4 if "eol" in words else 0)
        head = struct.pack(">bHBB", int(k), int(columns) - 1, min(int(rows), 255), flags)
        seeds[name] = head + fax
    return seeds


def t_jbig2():
    # The streams of tools/golden/pdf_jbig2.py behind the two-byte length of
    # their globals (fuzz/jbig2.cpp), and the hostile ones.
    folder = os.path.join(ROOT, "tests/fixtures/pdf/jbig2")
    seeds = {}
    for sub in ("", "hostile"):
        base = os.path.join(folder, sub)
        for name in sorted(os.listdir(base)):
            stem, ext = os.path.splitext(name)
            if ext != ".jb2":
                continue
            glob = os.path.join(base, stem + ".glob")
            globals_ = read(glob) if os.path.exists(glob) else b""
            if len(globals_) > 3000:
                continue
            seeds[(sub + "-" if sub else "") + stem] = struct.pack(">H", len(globals_)) + globals_ + read(
                os.path.join(base, name))
    return seeds


def t_zipfile():
    import zipfile
    from zip_fixtures import Unseekable

    def archive(entries, method, comment=b""):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", method) as z:
            for name, data in entries:
                z.writestr(name, data)
            z.comment = comment
        return buf.getvalue()

    text = b"glyph outline kerning " * 40
    seeds = {"deflated": archive([("word/document.xml", b"<w:document/>"), ("media/a.bin", text),
                                  ("caf\u00e9.txt", b"utf-8 name")], zipfile.ZIP_DEFLATED, b"comment"),
             "stored": archive([("a.txt", text), ("dir/", b"")], zipfile.ZIP_STORED)}
    u = Unseekable()
    with zipfile.ZipFile(u, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("descriptor.txt", text)
    seeds["descriptors"] = bytes(u.out)
    seeds["trailing"] = seeds["deflated"] + b"\0" * 11
    return seeds


def t_zippackage():
    import zipfile
    theme = (b'<a:theme xmlns:a="a"><a:themeElements><a:clrScheme name="t">'
             b'<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>'
             b'<a:accent1><a:srgbClr val="4F81BD"/></a:accent1></a:clrScheme>'
             b'<a:fontScheme><a:majorFont><a:latin typeface="Cambria"/></a:majorFont>'
             b'<a:minorFont><a:latin typeface="Calibri"/></a:minorFont></a:fontScheme>'
             b'<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:gradFill/>'
             b'</a:fillStyleLst><a:lnStyleLst><a:ln><a:solidFill><a:schemeClr val="phClr"><a:shade val="50000"/>'
             b'</a:schemeClr></a:solidFill></a:ln></a:lnStyleLst><a:bgFillStyleLst><a:gradFill/></a:bgFillStyleLst>'
             b'</a:fmtScheme></a:themeElements></a:theme>')
    fills = (b'<f><a:fillRef idx="1"><a:schemeClr val="accent1"><a:lumMod val="75000"/><a:lumOff val="10000"/>'
             b'</a:schemeClr></a:fillRef><a:lnRef idx="1"><a:schemeClr val="accent1"/></a:lnRef>'
             b'<a:solidFill><a:srgbClr val="FF0000"><a:alpha val="50000"/><a:tint val="40000"/>'
             b'<a:satMod val="120000"/></a:srgbClr></a:solidFill><a:fillRef idx="1001"/></f>')
    parts = {"[Content_Types].xml": b'<Types><Override PartName="/word/document.xml" ContentType="x"/></Types>',
             "_rels/.rels": b'<Relationships><Relationship Id="rId1" Type="t" Target="word/document.xml"/>'
                            b'</Relationships>',
             "word/_rels/document.xml.rels": b'<Relationships><Relationship Id="rId1" Type="t" '
                                             b'Target="theme/theme1.xml"/><Relationship Id="rId2" Type="t" '
                                             b'Target="../../../x.xml"/></Relationships>',
             "word/document.xml": b"<w:document><w:body/></w:document>",
             "word/theme/theme1.xml": theme, "word/fills.xml": fills}
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    seeds = {"package": buf.getvalue()}
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        z.writestr("word/theme/theme1.xml", theme)
        z.writestr("word/fills.xml", fills)
    seeds["theme-stored"] = buf.getvalue()
    return seeds


def t_epub():
    import zipfile
    font = read(os.path.join(ROOT, "tests", "fixtures", "app", "dejavu-subset.ttf"))
    opf = (b'<?xml version="1.0"?><package><opf:metadata xmlns:opf="o"><dc:title>T</dc:title>'
           b'<dc:creator>A</dc:creator></opf:metadata><manifest>'
           b'<item id="css" href="Styles/b.css" media-type="text/css"/>'
           b'<item id="c1" href="Text/ch1.xhtml" media-type="application/xhtml+xml"/>'
           b'<item id="p" href="Images/a.png" media-type="image/png"/></manifest>'
           b'<spine><itemref idref="c1"/><itemref idref="p"/></spine></package>')
    chapter = (b'<html><head><title>x</title></head><body><h1>One</h1><p>Text <img src="../Images/a.png"/>'
               b'<img src="./b.png"/><img src="data:x"/></p><svg><image xlink:href="../Images/a.png"/></svg>'
               b'</body></html>')
    parts = {"mimetype": b"application/epub+zip",
             "META-INF/container.xml": b'<container><rootfiles><rootfile full-path="OEBPS/content.opf"/>'
                                       b'</rootfiles></container>',
             "OEBPS/content.opf": opf,
             "OEBPS/Styles/b.css": b"@font-face {font-family: F; src: url(../Fonts/f.ttf)} p {color: red}",
             "OEBPS/Fonts/f.ttf": font, "OEBPS/Images/a.png": b"\x89PNG\r\n\x1a\n",
             "OEBPS/Text/ch1.xhtml": chapter}
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    book = buf.getvalue()
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        for name, data in parts.items():
            z.writestr(name, data)
    return {"book": b"\x00" + book, "text-only": b"\x01" + book, "lazy": b"\x04" + book,
            "no-pictures": b"\x02" + book, "stored": b"\x00" + buf.getvalue()}


def t_picttosvg():
    """PICT fixtures without their file header: whole, cut short and flipped by
    zzuf, pictures on and off."""
    seeds = {}
    folder = os.path.join(ROOT, "tests", "fixtures", "pict")
    for n, name in enumerate(("draw_lines", "draw_shapes", "draw_misc", "pixmap_pack8_300x4", "pixmap_bits1_21x9",
                              "pixmap_direct16_pack3_30x7", "pixmap_direct32_pack4_40x6", "ppmtopict_edit-copy",
                              "magick_truecolor_edit-copy")):
        path = os.path.join(TMP, name + ".pict")
        data = read(os.path.join(folder, name + ".pict"))[512:]
        with open(path, "wb") as f:
            f.write(data)
        flag = bytes([n % 4])
        seeds[name] = flag + data
        seeds[name + "-cut"] = flag + data[:len(data) * 2 // 3]
        seeds[name + "-zzuf"] = flag + run("zzuf", "-s", "11", "-r", "0.02", "cat", path)
    return seeds


def t_fictionbook():
    book = ('<?xml version="1.0" encoding="utf-8"?><FictionBook xmlns:l="http://www.w3.org/1999/xlink">'
            '<description><title-info><book-title>B</book-title></title-info></description><body>'
            '<stylesheet>p {margin:0}</stylesheet><title><p>Part</p></title><section><p>Text &amp; '
            '<emphasis>more</emphasis> <strong>x</strong></p><empty-line/><p/><image l:href="#pic"/>'
            '<cite><p>Said</p><text-author>Who</text-author></cite><poem><stanza><v>Line</v></stanza></poem>'
            '<epigraph><p>E</p></epigraph></section></body><body name="notes"><section><p>N</p></section></body>'
            '<binary id="pic" content-type="image/png">iVBORw0KGgo=</binary></FictionBook>').encode()
    cyr = ('<?xml version="1.0" encoding="windows-1251"?><FictionBook><body><p>'.encode() +
           "\u041a\u043d\u0438\u0433\u0430".encode("cp1251") + b"</p></body></FictionBook>")
    return {"book": b"\x00" + book, "text-only": b"\x01" + book, "references": b"\x04" + book,
            "cp1251": b"\x00" + cyr}


def t_markdown():
    """Flag byte (1: highlighter, 2: inline markup over the whole text), then text."""
    doc = ("Title\n=====\n\n# Head #\n####### deep\n\n> quote *em\n> > deeper\nlazy**strong**\n\n"
           "* item `code`\n    * inner [link](http://a \"T\")\n1. num ![img](i.png)\n\n"
           "    indented <code>\n\ttabbed\n\n```pas\n# kept\n[k]: v\n```\n\n"
           "|a|b|\n|:---:|---:|\n|1|2|\n\n<div>\nraw\n</div>\n\n[r]: <http://r> \"t\"\n"
           "[x][r] [r][] [r] [^1] [none] <www.a.b> &amp; & ~~s~~ H~2~O 2^10^ a_b_c \\* end\\\n---\n")
    return {"document": b"\x00" + doc.encode(), "highlight": b"\x03" + doc.encode(),
            "unclosed": b"\x02" + b"[a](b `c <d **e ~~f ```\n> > >\n|x|\n|---",
            "utf8bom": b"\x00\xef\xbb\xbf# caf\xc3\xa9\n",
            "rawhtml": b"\x00" + read(os.path.join(ROOT, "tests", "fixtures", "hostile", "raw.md"))}


def t_csvtext():
    return {"commas": b'a,b,"c,d"\r\n1,,"say ""hi""",\n\n2',
            "semicolons": b'x;y;z\n"open;quote\n\x01;\t;',
            "linebreaks": b'a,"two\r\nlines ""q""",b\tc\n"unclosed,\n\n\x01',
            "utf16": b"\xff\xfea\x00,\x00b\x00",
            "html": b"<html><body>\xe9</body></html>"}


def t_cdfcontainer():
    from cdf_fixtures import payload, write_cdf
    seeds = {}
    for shift in (9, 12):
        path = os.path.join(TMP, "s%d.cfb" % shift)
        write_cdf(path, shift, [("Workbook", payload(600, 1)), ("small", payload(10, 2))],
                  [("Book", payload(70, 3))])
        seeds["writer-%d" % (1 << shift)] = read(path)
    # Every FAT entry 0: all chains loop on sector 0.
    loop = bytearray(seeds["writer-4096"])
    fat = int.from_bytes(loop[76:80], "little")
    loop[(fat + 1) * 4096:(fat + 2) * 4096] = bytes(4096)
    seeds["fat-loops"] = bytes(loop)
    return seeds


def t_outlookmessage():
    from msg_fixtures import lzfu
    folder = os.path.join(ROOT, "tests", "fixtures", "msg")
    seeds = {name: b"\0" + read(os.path.join(folder, name + ".msg")) for name in ("full", "nomask", "deep", "hostile",
                                                                             "attachments")}
    seeds["links"] = b"\2" + read(os.path.join(folder, "full.msg"))
    seeds["rtf-lzfu"] = b"\1" + lzfu(read(os.path.join(folder, "full.rtf")))
    seeds["rtf-stored"] = b"\1" + b"\0" * 8 + b"MELA" + b"\0" * 4 + b"{\\rtf1 x}"
    return seeds


def t_packagedecrypt():
    folder = os.path.join(ROOT, "tests", "fixtures", "agile")
    return {name[:-4]: read(os.path.join(folder, name)) for name in ("sha1-128.cfb", "sha512-256.cfb", "md4.cfb")}


def t_formatqualifier():
    seeds = {"doc": b"x" + read(os.path.join(ROOT, "tests", "fixtures", "cdf", "page.doc")),
             "rtf": b"x" + b"{\\rtf1 " + b"a" * 600 + b"}", "pdf": b"x%PDF-1.4" + b" " * 600,
             "utf16": b"x\xff\xfe" + "<html>".encode("utf-16-le") + b"\0" * 600,
             "html": b"x  <HTML>" + b" " * 600, "eml": b"xFrom: a@b" + b" " * 600}
    seeds["zip"] = b"x" + t_zippackage()["package"]
    return seeds


def t_texttemplate():
    return {"sections": b"{{#rows}}{{-index}}:{{ID}} {{{NAME}}} {{&NAME}}{{#-first}}F{{/-first}}{{/rows}}",
            "paths": b"{{#rows}}{{#./sub}}{{..p}}{{/./sub}}{{/rows}}{{sub.deep.y}}{{p(0.00)}}{{d(yyyy)}}{{@n}}",
            "logic": b"{{#f}}x{{/f}}{{^f}}y{{/f}}{{#t}}z{{/t}}{{#?C}}c{{/?C}}{{%lit}}{{!c}}{{#./sub/deep}}{{y}}{{/./sub/deep}}",
            "functions": b"{{#upper}}a{{/upper}}{{#padleft}}6 ab{{/padleft}}{{#eq}}1=1:y{{/eq}}"
                         b"{{#formatdate}}2024-01-02|dd.mm{{/formatdate}}{{#charstorects}}ab{{/charstorects}}",
            "blocks": b"<script>{{p}}</script><template-x>{{p}}</template-x><SCRIPT>{{p}}"}


def t_reportrender():
    return {"params": b"<report-params><param name=\"id\" template=\"'{{value}}'\"/></report-params><p>{{id}}|{{id_value}}</p>",
            "objects": b"<!DOCTYPE html><report-objects silent=\"true\"><object name=\"r\" type=\"stub\" sql=\"q :id\"></object>"
                       b"<object name=\"v\" value=\"1+2\"></object><object name=\"n\" requires=\"{{none}}\"></object>"
                       b"</report-objects><table>{{#r}}<tr><td>{{ID}}</td><td>{{NAME}}</td></tr>{{/r}}</table>{{v}}",
            "detail": b"<report-objects><object name=\"m\" type=\"stub\" sql=\"m\"></object>"
                      b"<object name=\"d\" type=\"stub\" sql=\"d :id\"></object></report-objects>"
                      b"{{#m}}{{NAME}}{{#d(x)}}{{ID}}{{/d(x)}}{{/m}}",
            "xml": b"<report-objects><object name=\"c\" type=\"xml\" sql=\"context\"></object>"
                   b"<object name=\"s\" type=\"xml\" sql=\"current/@id\"></object></report-objects>{{#c}}{{id}}{{/c}}"}


def t_barcodes():
    def seed(mode, text):
        return bytes([mode]) + text.encode("utf-16-le")
    return {"digits": seed(0, "4006381333931"), "nocheck": seed(1 | 64, "0123456789012"),
            "code128": seed(2 | 64, "Az09 F1CBCA\u00c3"), "code39": seed(8 | 64, "CODE-39 $/+%abc"),
            "codabar": seed(16 | 64, "1234-$:/.+ABCD"), "wide": seed(3 | 24 | 64, "\u00ff\u0100\uffff12"),
            "odd": seed(32 | 64, "123")}


def t_barcodeelements():
    return {"barcodes": b"<p><barcode code=\"400638133393\" type=\"codeean13\" height=\"30\"></barcode>"
                        b"<BARCODE code=\"A-1\" type=\"code-39\"/><barcode code=\"{{x}}\" type=\"qr\"/>"
                        b"<barcode code=\"12\" type=\"CodeUPC_Supp2\" height=\"0\"/></p>",
            "qrcodes": "<qrcode code=\"HELLO\" ecc=\"quar-tile\" width=\"250\" color=\"red\" style=\"a&quot;b\"/>"
                       "<QRCode code=\"\u0416\u4e2d\u00e9\" ecc=\"best\" width=\"-3\"></QRCode>".encode("utf-8"),
            "bad": b"<barcode code=\"12a\" type=\"codeEAN8\"/><barcode height=\"x\"/><qrcode width=\"y\"/>"}


def t_datapacket():
    return {"rows": b"<DATAPACKET><METADATA><FIELDS><FIELD name=\"ID\" type=\"integer\"/><FIELD name=\"NAME\" "
                    b"type=\"string\"/></FIELDS></METADATA><ROWDATA><R ROW=\"0\" ID=\"1\" NAME=\"a\"/>"
                    b"<R ROW=\"1\" ID=\"2\"/></ROWDATA></DATAPACKET>",
            "nested": b"<?xml version=\"1.0\"?><DATAPACKET><ROWDATA><R><CHILD x=\"1\"><R/></CHILD></R></ROWDATA>"
                      b"<METADATA/></DATAPACKET>",
            "utf16": "<DATAPACKET><ROWDATA><R NAME=\"\u00fc\u20ac\"/></ROWDATA></DATAPACKET>".encode("utf-16")}


def t_datapackettable():
    return {"groups": b"<datapacket name=\"t\" class=\"grid\"><metadata group=\"g\" alltotals=\"true\" autosort=\"true\">"
                      b"<fields><field name=\"g\" caption=\"A|G\" group_template=\"[#]\"/>"
                      b"<field name=\"v\" caption=\"A|V\" total=\"sum\" total2=\"count(distinct)\" precision=\"2\" "
                      b"correctsum=\"1\" format=\"#,0.00\" empty=\"-\" rowspan=\"*\"/><field name=\"t\" total=\"sum\" "
                      b"format=\"hhh:nn:ss\"/></fields><sql order=\"^v\" maxcount=\"4\" filter=\"v &lt;&gt; 3\"/></metadata>"
                      b"<rowdata><R g=\"a\" v=\"1.004\" t=\"00:30\" ROW=\"1\"/><R g=\"a\" v=\"2\" t=\"01:15\"/>"
                      b"<R g=\"b\" v=\"0\" _colspan=\"*\"/><R g=\"b\" v=\"x\"/><R g=\"c\" v=\"3\"/><R g=\"c\" v=\"9\"/>"
                      b"</rowdata></datapacket>",
            "crosstab": b"<DATAPACKET><METADATA transform=\"1-3\"><FIELDS><FIELD name=\"k\"/><FIELD name=\"*\" "
                        b"total=\"sum\"/></FIELDS></METADATA><ROWDATA><R k=\"a\" FIELD=\"1\" VALUE=\"5\"/>"
                        b"<R k=\"a\" FIELD=\"3\" VALUE=\"7\"/><R k=\"b\" FIELD=\"2\" VALUE_=\"1\"/></ROWDATA></DATAPACKET>"
                        b"<datapacket><metadata transform=\"region,year\"><fields><field name=\"k\"/><field name=\"*\" "
                        b"total=\"sum\" totalcolumn=\"max\" template=\"&lt;b&gt;#&lt;/b&gt;\"/></fields></metadata>"
                        b"<rowdata><R k=\"a\" region=\"n\" year=\"1\" VALUE=\"2\"/><R k=\"a\" region=\"S\" year=\"2\" "
                        b"VALUE=\"4\"/></rowdata></datapacket>",
            "detail": b"<datapacket><metadata header=\"true\"><fields><field name=\"id\" class=\"=iif(rownum &gt; 0, "
                      b"'x', 'y')\"/></fields></metadata><rowdata><R id=\"1\"/><R id=\"2\" class=\"total\"/></rowdata>"
                      b"<detail><metadata><fields><field name=\"n\" value=\"id + 1\"><template-cell>"
                      b"<![CDATA[<td>{{value}}</td>]]></template-cell></field></fields></metadata><rowdata><R n=\"1\"/>"
                      b"</rowdata><template-row custom=\"true\"><tr>{{{_text}}}</tr></template-row></detail></datapacket>",
            "nometa": b"<datapacket><rowdata><R a=\"1\"/></rowdata></datapacket>"}


def t_chartsource():
    def fixture(name):
        with open(os.path.join(ROOT, "tests", "fixtures", "charts", name), "rb") as f:
            return f.read()
    return {"two-series": fixture("frame-two-series.xml"),
            "stacked-rtl": fixture("frame-stacked-rtl.xml"),
            "rows-legend": fixture("frame-rows-legend.xml"),
            "pie-donut": fixture("pie-donut.xml"),
            "vbar-stacked": fixture("vbar-stacked.xml"),
            "map-regions": fixture("map-regions.xml"),
            "line-area": fixture("line-area.xml"),
            "bubble-numeric": fixture("bubble-numeric.xml"),
            "line-log-stacked": b"<chart width=\"300\" height=\"200\" direction=\"rtl\"><series><s type=\"area\" x=\"m\""
                                b" y=\"v\" stack=\"k\" y-log=\"true\" x-reverse=\"true\" hint=\"m\"/></series><rowdata>"
                                b"<r m=\"a\" k=\"x\" v=\"10\"/><r m=\"a\" k=\"y\" v=\"300\"/><r m=\"b\" k=\"x\" v=\"0\"/>"
                                b"</rowdata></chart>",
            "bar-two-series": fixture("bar-two-series.xml"),
            "bar-columns": b"<chart width=\"300\" height=\"200\" direction=\"rtl\"><series><s type=\"bar\" x=\"m\" y=\"a\""
                           b" stack=\"*\" marks=\"true\" error=\"e\" zindex=\"1\" id=\"=m\"/><s y=\"b\"/></series>"
                           b"<rowdata><r m=\"a\" a=\"3\" b=\"-1\" e=\"1\"/><r m=\"b\" a=\"0\" b=\"2\"/></rowdata></chart>",
            "boxplot": b"<chart width=\"300\" height=\"200\"><series><s type=\"vbar\" x=\"m\" y=\"q\" boxplot=\"true\""
                       b" q1=\"a\" q2=\"q\" q3=\"b\" qmin=\"lo\" qmax=\"hi\"/><s type=\"vbar\" x=\"m\" y=\"q\"/></series>"
                       b"<rowdata><r m=\"a\" a=\"2\" q=\"3\" b=\"5\" lo=\"0\" hi=\"9\"/></rowdata></chart>",
            "pie-ccw": b"<chart width=\"300\" height=\"200\"><series><s type=\"pie\" x=\"x\" y=\"v\" direction=\"ccw\""
                       b" startangle=\"-45\" percent3d=\"0\" marks=\"true\"/></series><rowdata><r x=\"a\" v=\"1\"/>"
                       b"<r x=\"b\" v=\"0.001\"/><r x=\"c\" v=\"-2\"/><r v=\"5\"/></rowdata></chart>",
            "folds": b"<chart width=\"auto\" chartwidth=\"300\" height=\"auto\" stretch=\"true\" stackfilter=\"a~#~b\">"
                     b"<colors hue_step=\"40\"><c>#123</c><c>red</c></colors><colors2 start=\"#00f\"/>"
                     b"<series><s name=\"a\" type=\"frame\" x=\"=x*2\" y=\"v\" order=\"-v\" maxcount=\"2\" color=\"#0f0\"/>"
                     b"<s name=\"b\" type=\"frame\" x=\"x\" y=\"v\" stack=\"*\" x-order=\"value\" error=\"e\"/></series>"
                     b"<rowdata><r x=\"1\" v=\"3\" e=\"1\"/><r x=\"2\" v=\"-1e308\"/><r x=\"3\" v=\"NaN\"/>"
                     b"<r class=\"total\" v=\"9\"/></rowdata></chart>",
            "numeric-axes": b"<chart width=\"400\" height=\"300\" active=\"true\" xaxis-align=\"middle\">"
                            b"<legend position=\"top\" x-name=\"x\" y-name=\"y\" x-color=\"red\"/>"
                            b"<series><s name=\"n\" type=\"framelegend\" x=\"x\" y=\"v\" x-type=\"numeric\" percent3d=\"30\""
                            b" boxplot=\"true\" q1=\"v\" q3=\"x\" qmin=\"v\" qmax=\"x\" showlegendsum=\"true\"/></series>"
                            b"<rowdata><r x=\"0.5\" v=\"2\"/><r x=\"1e6\" v=\"-7\"/></rowdata></chart>"}


def t_chartkinds():
    seeds = t_chartsource()
    seeds["active"] = (b"<chart active=\"true\" width=\"300\" height=\"200\"><series><s name=\"a\" x=\"x\" y=\"v\" stack=\"s\""
                       b" z=\"v\"><map><path id=\"p\" x=\"a\"/></map></s><s name=\"b\" x=\"x\" y=\"w\"/></series><rowdata>"
                       b"<r x=\"a\" v=\"3\" w=\"-1\" s=\"--&gt;\"/><r x=\"b\" v=\"0\" w=\"2\" s=\"k\"/></rowdata></chart>")
    return seeds


def t_officechart():
    # A DrawingML chart part, then 0x01 and a theme part.
    with open(os.path.join(ROOT, "tests", "fixtures", "convert", "themes", "pptx-theme1.xml"), "rb") as f:
        theme = b"\x01" + f.read()

    def ser(name, inner=b"", points=3):
        vals = b"".join(b"<c:pt idx=\"%d\"><c:v>%d</c:v></c:pt>" % (i, i + 1) for i in range(points))
        cats = b"".join(b"<c:pt idx=\"%d\"><c:v>c%d</c:v></c:pt>" % (i, i) for i in range(points))
        return (b"<c:ser>" + inner + b"<c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>" + name +
                b"</c:v></c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:strCache>" + cats +
                b"</c:strCache></c:strRef></c:cat><c:val><c:numRef><c:numCache>" + vals +
                b"</c:numCache></c:numRef></c:val></c:ser>")

    def fill(colour, line=False):
        f = b"<a:solidFill>" + colour + b"</a:solidFill>"
        return b"<c:spPr>" + (b"<a:ln>" + f + b"</a:ln>" if line else f) + b"</c:spPr>"

    def chart(plot):
        return (b"<c:chartSpace><c:spPr><a:solidFill><a:srgbClr val=\"FFFFFF\"/></a:solidFill></c:spPr><c:chart>"
                b"<c:plotArea>" + plot + b"<c:catAx><c:title><c:tx><c:rich><a:p><a:pPr><a:defRPr><a:solidFill>"
                b"<a:schemeClr val=\"tx1\"/></a:solidFill></a:defRPr></a:pPr><a:r><a:t>x</a:t></a:r></a:p></c:rich>"
                b"</c:tx></c:title></c:catAx></c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend></c:chart>"
                b"</c:chartSpace>")

    red, scheme = b"<a:srgbClr val=\"FF0000\"/>", b"<a:schemeClr val=\"accent2\"><a:lumMod val=\"75000\"/></a:schemeClr>"
    point = b"<c:dPt><c:idx val=\"1\"/>" + fill(red) + b"</c:dPt>"
    return {
        "clustered": chart(b"<c:barChart><c:grouping val=\"clustered\"/>" + ser(b"Sales", fill(red)) +
                           ser(b"Costs", b"<c:idx val=\"7\"/>") + b"</c:barChart>") + theme,
        "stacked": chart(b"<c:barChart><c:grouping val=\"stacked\"/>" + ser(b"b", fill(scheme)) + ser(b"a") +
                         ser(b"b") + b"</c:barChart>") + theme,
        "pie-points": chart(b"<c:pieChart><c:varyColors val=\"1\"/>" + ser(b"p", point, 4) + b"</c:pieChart>") + theme,
        "line": chart(b"<c:lineChart>" + ser(b"l", fill(red, True) + point) + b"</c:lineChart>"),
        "groups": chart(b"<c:barChart>" + ser(b"s", fill(red)) + b"</c:barChart><c:lineChart>" + ser(b"t") +
                        b"</c:lineChart><c:area3DChart>" + ser(b"u") + b"</c:area3DChart>") + theme,
        # Names with quotes, braces and the characters a stack order joins names with.
        "names": chart(b"<c:lineChart>" + ser(b"it&apos;s|{x}") + ser(b"a~b^c`d") + ser(b"IT&apos;S|{X}") +
                       b"</c:lineChart>") + theme,
    }


def t_chartsourcekeep():
    return {"plain": b"<xchart width=\"300\"><rowdata><r x=\"a--b\" v=\"1\"/></rowdata></xchart>",
            "dashes": b"--> <!-- - \\m \\\\ -",
            "utf8": "\u00fc\u2013\u2014-\\".encode("utf-8")}


def docx_fixture_part(name, part):
    import zipfile
    with zipfile.ZipFile(os.path.join(ROOT, "tests", "fixtures", "docx", name)) as z:
        return z.read(part) if part in z.namelist() else b""


def t_docxdocument():
    # Flag byte, then document, styles, relationships and numbering cut at NULs.
    plain = [docx_fixture_part("plain.docx", p) for p in
             ("word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels", "word/numbering.xml")]
    sections = [docx_fixture_part("sections.docx", p) for p in
                ("word/document.xml", "word/styles.xml", "word/_rels/document.xml.rels")]
    marks = docx_fixture_part("marks.docx", "word/document.xml")
    ns = (b'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
          b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')

    def item(text, num, level, style=b""):
        return (b'<w:p><w:pPr>' + style + b'<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>'
                b'<w:tabs><w:tab w:val="left" w:pos="720"/><w:tab w:val="clear" w:pos="1440"/></w:tabs></w:pPr>'
                b'<w:r><w:rPr><w:b/><w:sz w:val="21"/></w:rPr><w:t>' % (level, num) + text + b'</w:t></w:r></w:p>')
    lists_doc = (b'<w:document ' + ns + b'><w:body>' + item(b"one", 3, 0) + item(b"two", 3, 1) +
                 item(b"three", 4, 0, b'<w:pStyle w:val="Loop"/>') + item(b"four", 3, 25) +
                 b'<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:pBdr><w:top w:val="single" w:sz="4"/></w:pBdr>'
                 b'<w:framePr w:x="100" w:y="200" w:vAnchor="page"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii="Symbol"/>'
                 b'</w:rPr><w:t>abc</w:t><w:sym w:font="Wingdings" w:char="F0FC"/><w:tab/><w:br w:type="page"/>'
                 b'</w:r></w:p><w:sdt><w:sdtPr><w:id w:val="1"/></w:sdtPr><w:sdtContent>' + item(b"five", 5, 2) +
                 b'</w:sdtContent></w:sdt><w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" '
                 b'w:left="1800" w:header="720"/></w:sectPr></w:body></w:document>')
    lists_styles = (b'<w:styles ' + ns + b'><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr>'
                    b'</w:rPrDefault></w:docDefaults><w:style w:styleId="Loop"><w:basedOn w:val="Loop2"/><w:pPr>'
                    b'<w:numPr><w:numId w:val="3"/></w:numPr><w:contextualSpacing/></w:pPr></w:style>'
                    b'<w:style w:styleId="Loop2"><w:basedOn w:val="Loop"/><w:link w:val="Heading1"/></w:style>'
                    b'<w:style w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:pBdr><w:top w:val="single"/>'
                    b'</w:pBdr><w:tabs><w:tab w:val="decimal" w:pos="4800"/></w:tabs></w:pPr></w:style>'
                    b'<w:style w:type="table" w:default="1" w:styleId="T"><w:tblPr><w:tblCellMar><w:left w:w="108"/>'
                    b'</w:tblCellMar></w:tblPr><w:tblStylePr w:type="firstRow"><w:rPr><w:b/></w:rPr></w:tblStylePr>'
                    b'</w:style></w:styles>')
    lists_numbering = (b'<w:numbering ' + ns + b'><w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start '
                       b'w:val="3"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:pPr><w:ind w:left="720" '
                       b'w:hanging="360"/></w:pPr></w:lvl><w:lvl w:ilvl="1"><w:numFmt w:val="lowerLetter"/><w:lvlText '
                       b'w:val="(%2)"/></w:lvl><w:lvl w:ilvl="2"><w:numFmt w:val="upperRoman"/><w:lvlText '
                       b'w:val="%1.%3"/></w:lvl></w:abstractNum><w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0">'
                       b'<w:numFmt w:val="bullet"/></w:lvl></w:abstractNum><w:num w:numId="3"><w:abstractNumId '
                       b'w:val="1"/></w:num><w:num w:numId="4"><w:abstractNumId w:val="2"/></w:num><w:num w:numId="5">'
                       b'<w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="2"><w:lvl w:ilvl="2"><w:numFmt '
                       b'w:val="decimal"/></w:lvl></w:lvlOverride></w:num></w:numbering>')
    # Sections with running parts, fields, links, tables with merges, math, comments
    # and a chart; the relationships name the target's fixed header, footer and chart.
    cell = b'<w:tc><w:tcPr>%s</w:tcPr><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>'
    table = (b'<w:tbl><w:tblPr><w:tblStyle w:val="T"/><w:tblW w:w="5000" w:type="pct"/><w:tblpPr '
             b'w:rightFromText="90"/><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>'
             b'<w:tblGrid><w:gridCol w:w="1500"/><w:gridCol w:w="1500"/></w:tblGrid>' +
             b'<w:tr><w:trPr><w:trHeight w:val="300"/></w:trPr>' + cell % b'<w:vMerge w:val="restart"/>' +
             cell % b'<w:gridSpan w:val="1"/>' + b'</w:tr><w:tr><w:trPr><w:gridBefore w:val="1"/></w:trPr>' +
             cell % b'' + b'</w:tr><w:tr>' + cell % b'<w:vMerge/>' + cell % b'' + b'</w:tr></w:tbl>')
    running = (b'<w:document ' + ns + b' xmlns:m="m" xmlns:c="c"><w:body><w:p><w:pPr><w:sectPr><w:headerReference '
               b'w:type="default" r:id="rId1"/><w:headerReference w:type="first" r:id="rId1"/><w:footerReference '
               b'w:type="default" r:id="rId2"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" '
               b'w:left="1440" w:header="720" w:footer="720"/><w:titlePg/></w:sectPr></w:pPr><w:bookmarkStart '
               b'w:id="1" w:name="b1"/><w:hyperlink w:anchor="b1"><w:r><w:t>go</w:t></w:r></w:hyperlink>'
               b'<w:commentRangeStart w:id="0"/><w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:textInput>'
               b'<w:default w:val="in"/></w:textInput></w:ffData></w:fldChar></w:r><w:r><w:instrText>HYPERLINK '
               b'"x.htm" \\o "Tip"</w:instrText></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>'
               b'<w:commentRangeEnd w:id="0"/><m:oMath><m:f><m:num><m:sSup><m:e><m:r><w:rPr><w:rFonts '
               b'w:ascii="Cambria Math"/></w:rPr><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup>'
               b'</m:sSup></m:num><m:den><m:sSub><m:e><m:r><m:t>y</m:t></m:r></m:e><m:sub><m:r><m:t>i</m:t>'
               b'</m:r></m:sub></m:sSub></m:den></m:f></m:oMath><w:r><w:drawing><c:chart r:id="rId3"/>'
               b'</w:drawing></w:r></w:p>' + table + b'<w:sectPr><w:headerReference w:type="even" r:id="rId1"/>'
               b'<w:pgSz w:w="15840" w:h="12240"/></w:sectPr></w:body></w:document>')
    running_rels = (b'<Relationships><Relationship Id="rId1" Target="header1.xml"/><Relationship Id="rId2" '
                    b'Target="footer1.xml"/><Relationship Id="rId3" Target="charts/chart1.xml"/></Relationships>')
    # Drawings: the writer's shapes with their VML fallbacks, python3-docx pictures,
    # and hand-made anchors, shapes, pictures and VML naming the target's media.
    # Their style parts are left out: large, and the other seeds cover styles.
    drawings = [docx_fixture_part("drawings.docx", p) for p in
                ("word/document.xml", "", "word/_rels/document.xml.rels")]
    pictures = [docx_fixture_part("pictures.docx", p) for p in
                ("word/document.xml", "", "word/_rels/document.xml.rels")]
    vml = docx_fixture_part("vml.docx", "word/document.xml")
    media_rels = (b'<Relationships><Relationship Id="rId1" Target="media/image1.png"/><Relationship Id="rId2" '
                  b'Target="media/image2.emf"/></Relationships>')
    pic = (b'<pic:pic><pic:blipFill><a:blip r:embed="rId%d"><a:alphaModFix amt="50000"/></a:blip><a:srcRect '
           b'l="10000" r="-5000" t="x"/></pic:blipFill><pic:spPr><a:xfrm flipH="1" rot="5400000"><a:off x="0" '
           b'y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom prst="rect"/><a:ln w="12700"><a:solidFill>'
           b'<a:srgbClr val="FF0000"/></a:solidFill></a:ln></pic:spPr></pic:pic>')
    wsp = (b'<wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="952500" cy="476250"/></a:xfrm><a:prstGeom '
           b'prst="%s"><a:avLst><a:gd name="adj" fmla="val 20000"/></a:avLst></a:prstGeom><a:gradFill><a:gsLst>'
           b'<a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs><a:gs pos="100000"><a:schemeClr val="accent1"/></a:gs>'
           b'</a:gsLst><a:lin ang="2700000"/></a:gradFill><a:blipFill><a:blip r:embed="rId1"/></a:blipFill>'
           b'</wps:spPr><wps:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef><a:fillRef idx="3">'
           b'<a:schemeClr val="accent2"/></a:fillRef></wps:style><wps:bodyPr lIns="91440" vert="vert270"/><wps:txbx>'
           b'<w:txbxContent><w:p><w:r><w:t>t</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>')
    anchor = (b'<w:drawing><wp:anchor distL="9525" distT="x"><wp:positionH relativeFrom="page"><wp:align>center'
              b'</wp:align></wp:positionH><wp:positionV relativeFrom="margin"><wp:posOffset>457200</wp:posOffset>'
              b'</wp:positionV><wp:extent cx="914400" cy="457200"/><wp:wrapSquare wrapText="left"/><a:graphic>'
              b'<a:graphicData><wpg:wgp>' + wsp % b"roundRect" + wsp % b"line" + b'<wpg:wgp>' + wsp % b"rect" +
              b'</wpg:wgp></wpg:wgp>' + pic % 1 + b'</a:graphicData></a:graphic></wp:anchor></w:drawing>')
    hand = (b'<w:document ' + ns + b'><w:body><w:p><w:bookmarkStart w:id="1" w:name="m&quot;"/><w:r>' + anchor +
            b'<w:drawing><wp:inline><wp:extent cx="914400" cy="457200"/>' + pic % 2 +
            b'</wp:inline></w:drawing><mc:AlternateContent><mc:Choice Requires="wp14">' + wsp % b"ellipse" +
            b'</mc:Choice><mc:Fallback><w:pict><v:group style="width:100px;height:100px" coordsize="100,0" '
            b'coordorigin="5,5"><v:roundrect arcsize="16384f" style="rotation:30;width:10px" stroke-weight="2%"/>'
            b'<v:line from="0,0" to="10pt,5"/><v:shape fillcolor="red [2]"><v:textpath string="W" style="font-size:'
            b'20pt"/><v:imagedata r:id="rId1"/></v:shape><w10:wrap anchorx="margin" anchory="page"/></v:group>'
            b'</w:pict></mc:Fallback></mc:AlternateContent><w:object><v:shape style="position:absolute">'
            b'<v:imagedata r:id="rId2"/></v:shape></w:object></w:r><w:bookmarkEnd w:id="1"/></w:p></w:body>'
            b'</w:document>')
    return {"plain": b"\0" + b"\0".join(plain), "plain-text": b"\x01" + b"\0".join(plain),
            "drawings": b"\0" + b"\0".join(drawings), "pictures-lazy": b"\x04" + b"\0".join(pictures),
            "vml": b"\0" + vml, "drawings-hand": b"\0" + hand + b"\0\0" + media_rels,
            "drawings-hand-lazy": b"\x04" + hand + b"\0\0" + media_rels,
            "running-parts": b"\0" + running + b"\0" + lists_styles + b"\0" + running_rels,
            "sections-limit": b"\x08" + b"\0".join(sections), "marks-rows": b"\x10" + marks,
            "marks-links": b"\x06" + marks,
            "lists": b"\0" + lists_doc + b"\0" + lists_styles + b"\0\0" + lists_numbering}


def t_docxtext():
    marks = [docx_fixture_part("marks.docx", p) for p in ("word/document.xml", "word/comments.xml")]
    sections = docx_fixture_part("sections.docx", "word/document.xml")
    return {"marks": b"\0" + b"\0".join(marks), "sections-limit": b"\x01" + sections,
            "marks-rows": b"\x02" + marks[0]}


def preset_definition(name):
    text = read(os.path.join(ROOT, "data", "shapes", "presetShapeDefinitions.xml")).decode("ascii")
    start = text.index("<%s>" % name)
    end = text.index("</%s>" % name) + len(name) + 3
    return re.sub(r"\s+", " ", re.sub(r' xmlns="[^"]*"', "", text[start:end]))


def as_custom_geometry(definition):
    # A preset in a document's form: a:custGeom with prefixed element names.
    body = re.sub(r"<(/?)([A-Za-z]+)", r"<\1a:\2", definition)
    body = re.sub(r"^<a:[A-Za-z0-9]+>", "<a:custGeom>", body)
    return re.sub(r"</a:[A-Za-z0-9]+>$", "</a:custGeom>", body)


def t_shapegeometry():
    # Flag byte (bit 0: preset form, 1-3: dash, 4: picture, 5: gradient, 6: zero height), then the XML.
    seeds = {}
    for i, name in enumerate(("roundRect", "cloud", "smileyFace", "leftRightRibbon", "can", "curvedConnector3")):
        definition = preset_definition(name)
        seeds[name] = bytes([1 | (i << 1) & 14]) + definition.encode()
        seeds[name + "-custom"] = bytes([(i << 4) & 112]) + as_custom_geometry(definition).encode()
    seeds["self-reference"] = (b"\0<a:custGeom><a:gdLst><a:gd name=\"x\" fmla=\"+- y 1 0\"/><a:gd name=\"y\" "
                               b"fmla=\"*/ x 2 x\"/></a:gdLst><a:rect l=\"x\" t=\"y\" r=\"r\" b=\"b\"/><a:pathLst>"
                               b"<a:path w=\"100\" h=\"0\" fill=\"darken\"><a:moveTo><a:pt x=\"x\" y=\"y\"/></a:moveTo>"
                               b"<a:arcTo wR=\"x\" hR=\"50\" stAng=\"0\" swAng=\"21600000\"/><a:close/></a:path>"
                               b"</a:pathLst></a:custGeom>")
    return seeds


def oart_rec(ver, inst, typ, body, length=None):
    # An OfficeArt record: version and instance, type, length, body.
    return struct.pack("<HHI", ver | (inst << 4), typ, len(body) if length is None else length) + body


def oart_metafile(typ, inst, uids, payload, size, compressed):
    head = struct.pack("<IiiiiiiIBB", size, 0, 0, 100, 50, 914400, 457200, len(payload), 0 if compressed else 0xFE, 0xFE)
    return oart_rec(0, inst, typ, b"\0" * (16 * uids) + head + payload)


def t_officeartblip():
    # Flag byte (bit 0: image converter, bit 1: picture store entries), then records.
    import zlib
    meta = bytes(range(256)) * 4
    dib = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 0, 0, 0, 0) + bytes(range(16))
    png = b"\x89PNG\r\n\x1a\n" + b"\0" * 8
    records = (oart_metafile(0xF01A, 0x3D5, 2, zlib.compress(meta), len(meta), True)
               + oart_metafile(0xF01B, 0x216, 1, meta[:64], 64, False)
               + oart_metafile(0xF01C, 0x543, 2, zlib.compress(meta), 10, True)
               + oart_rec(0, 0x6E0, 0xF01E, b"\0" * 17 + png)
               + oart_rec(0, 0x46B, 0xF01D, b"\0" * 33 + b"\xff\xd8\xff")
               + oart_rec(0, 0x7A8, 0xF01F, b"\0" * 17 + dib))
    verts = struct.pack("<HHH", 3, 3, 0xFFF0) + struct.pack("<6H", 0, 0, 10, 0, 10, 10)
    props = oart_rec(3, 3, 0xF00B, struct.pack("<HIHIHI", 0x181, 0xFF, 0x8145, 999, 0x8380, 4) + verts + b"a\0b\0")
    lying = oart_rec(3, 4000, 0xF121, struct.pack("<HI", 0x8380, 0x7FFFFFFF) + b"xyz", 5000)
    entry = (bytes([6, 6]) + b"\0" * 16 + struct.pack("<HIII", 0xFF, 40, 1, 0xFFFFFFFF) + bytes([0, 4, 0, 0])
             + b"name" + oart_rec(0, 0x6E0, 0xF01E, b"\0" * 17 + png))
    return {"blips": b"\0" + records, "blips-converter": b"\x01" + records, "properties": b"\0" + props + lying,
            "store-entry": b"\x03" + entry + entry}


def t_officeart():
    # Shape containers one after another; the first heads a group of the rest.
    def container(body):
        return oart_rec(0xF, 0, 0xF004, body)
    props = oart_rec(3, 4, 0xF00B, struct.pack("<HIHIHIHI", 0x181, 0x100000F1, 0x1C0, 0x100000F0, 0x80, 1, 0x8157, 22)
                     + struct.pack("<HHH4i", 1, 1, 16, 1, 2, 90, 80))
    textbox = oart_rec(0xF, 0, 0xF00D, oart_rec(0, 0, 3999, struct.pack("<I", 1))
                       + oart_rec(0, 0, 4000, "Hi".encode("utf-16-le"))
                       + oart_rec(0, 0, 4002, struct.pack("<IH", 2, 1)))
    group = container(oart_rec(0, 0, 0xF009, struct.pack("<4i", 0, 0, 1000, 1000))
                      + oart_rec(2, 0, 0xF00A, struct.pack("<II", 1, 0x205))
                      + oart_rec(0, 0, 0xF010, struct.pack("<4h", 100, 100, 600, 600)))
    child = container(oart_rec(2, 1, 0xF00A, struct.pack("<II", 2, 0xA02)) + props + textbox
                      + oart_rec(0, 0, 0xF00F, struct.pack("<4i", 500, 0, 1000, 500))
                      + oart_rec(0xF, 0, 0xF011, oart_rec(0, 0, 3009, struct.pack("<I", 5))))
    lying = container(oart_rec(0, 0, 0xF010, b"\1\2", 5000))
    return {"group": group + child + child, "lying": group + lying}


def t_pptbinary():
    # Flag byte (bit 0: pictures as links, bit 1: a part limit of 1), then a
    # compound file: the presentations made by tools/gen/ppt_fixtures.py.
    def fixture(name):
        return read(os.path.join(ROOT, "tests", "fixtures", "ppt", name))
    return {"deck": b"\0" + fixture("deck.ppt"), "pictures-linked": b"\1" + fixture("pictures.ppt"),
            "incremental-limited": b"\2" + fixture("deck-incremental.ppt"), "fields": b"\0" + fixture("fields.ppt")}


def t_ppttextprops():
    # Flag byte (bit 0: master style atom; bits 4-7: text type), 16-bit text
    # length, then the atom.
    pf = struct.pack("<IHHHHhIHhhhHH", 0xF | 0x80 | 0x10 | 0x40 | 0x20 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x100
                     | 0x400, 0xF, 8226, 1, 80, 0x000000FF, 1, 100, -576, 50, 576, 288, 0)[:-2]
    cf = struct.pack("<IHHHI", 0x1 | 0x2 | 0x10000 | 0x20000 | 0x40000, 0x3, 1, 24, 0x08000001)
    runs = (struct.pack("<IH", 7, 0) + pf + struct.pack("<IH", 30, 1) + struct.pack("<IH", 0x1, 0x1)
            + struct.pack("<I", 5) + cf + struct.pack("<I", 40) + struct.pack("<IH", 0x80000, 0xFFF0))
    master = struct.pack("<H", 2) + struct.pack("<H", 0) + pf + cf + struct.pack("<H", 1) + pf + cf
    tabs = struct.pack("<IH", 3, 0) + struct.pack("<IH", 0x100000, 3) + struct.pack("<6h", 10, 0, 20, 1, -5, 2)
    return {"runs": b"\0" + struct.pack("<H", 36) + runs, "master-body": b"\x11" + struct.pack("<H", 0) + master,
            "master-centred": b"\x51" + struct.pack("<H", 0) + master, "tabs": b"\0" + struct.pack("<H", 2) + tabs}


def sheets_fixture_part(name, part):
    import zipfile
    with zipfile.ZipFile(os.path.join(ROOT, "tests", "fixtures", "sheets", name)) as z:
        return z.read(part) if part in z.namelist() else b""


def t_xlsxsheet():
    # Flag byte, then worksheet, shared strings and styles cut at NULs.
    formats = [sheets_fixture_part("formats.xlsx", p) for p in
               ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml")]
    strings = [sheets_fixture_part("strings.xlsx", p) for p in ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml")]
    merged = [sheets_fixture_part("workbook.xlsx", p) for p in
              ("xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml")]
    far = (b'<worksheet><dimension ref="A1:XFD1048576"/><sheetData><row r="1048576"><c r="XFD1048576" t="s">'
           b'<v>0</v></c></row></sheetData><mergeCells><mergeCell ref="A1:XFD1048576"/></mergeCells></worksheet>')
    return {"formats": b"\0" + b"\0".join(formats), "formats-comma": b"\x10" + b"\0".join(formats),
            "strings": b"\0" + b"\0".join(strings), "strings-text": b"\x01" + b"\0".join(strings),
            "merged-rows": b"\x08" + b"\0".join(merged),
            "far": b"\0" + far + b"\0<sst uniqueCount=\"99999999\"><si><t>x</t></si></sst>"}


def t_sxc():
    # Flag byte, then content.xml.
    return {"tables": b"\0" + sheets_fixture_part("tables.sxc", "content.xml"),
            "tables-budget": b"\x01" + sheets_fixture_part("tables.sxc", "content.xml"),
            "ods-budget": b"\x01" + sheets_fixture_part("workbook.ods", "content.xml")}


def t_xlsb():
    # Flag byte, 16-bit length and shared strings, 16-bit length and styles,
    # then the worksheet: record streams.
    def rec(rtype, data=b""):
        head = bytes([rtype]) if rtype < 128 else bytes([(rtype & 0x7F) | 0x80, rtype >> 7])
        n, size = len(data), b""
        while True:
            size += bytes([(n & 0x7F) | (0x80 if n > 0x7F else 0)])
            n >>= 7
            if not n:
                break
        return head + size + data

    def wstr(text):
        return struct.pack("<I", len(text)) + text.encode("utf-16-le")

    def color(ctype, index=0, rgb=0):
        return struct.pack("<BBhBBBB", ctype << 1 | 1, index, 0, rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255, 255)

    def part(data):
        return struct.pack("<H", len(data)) + data

    sst = rec(159, struct.pack("<II", 2, 2)) + rec(19, b"\0" + wstr("shared <&>")) + rec(19, b"\1" + wstr("two"))
    styles = (rec(43, struct.pack("<HHHHBBBB", 220, 2, 700, 0, 1, 2, 0, 0) + color(2, 0, 0xC00000) + wstr("Ar'ial<"))
              + rec(44, struct.pack("<H", 164) + wstr("0.0%")) + rec(45, struct.pack("<I", 0))
              + rec(45, struct.pack("<I", 1) + color(1, 10) + color(3, 4))
              + rec(46, b"\0" + b"".join(struct.pack("<BB", dg, 0) + color(2, 0, 0xFF) for dg in (1, 5, 9, 0, 6)))
              + rec(617) + rec(47, struct.pack("<HHHHHBBHH", 0, 164, 0, 1, 0, 0, 0, 2 | 2 << 3 | 64, 0))
              + rec(47, struct.pack("<HHHHHBBHH", 0, 0, 0, 0, 0, 0, 0, 0, 31)))

    def row(r, height=300):
        return rec(0, struct.pack("<IIHBBBI", r, 0, height, 0, 0, 0, 1) + struct.pack("<II", 0, 4))

    def cell(rtype, col, xf, data):
        return rec(rtype, struct.pack("<II", col, xf) + data)

    sheet = (rec(148, struct.pack("<IIII", 0, 2, 0, 4)) + rec(485, struct.pack("<IHHI", 0, 0, 300, 0))
             + rec(60, struct.pack("<IIIIH", 1, 2, 20 * 256, 0, 1)) + row(0)
             + cell(7, 0, 1, struct.pack("<I", 0)) + cell(2, 1, 0, struct.pack("<I", 100 << 2 | 3))
             + cell(5, 2, 0, struct.pack("<d", 1 / 3)) + cell(4, 3, 0, b"\1") + cell(3, 4, 0, b"\x2a")
             + row(1) + cell(6, 0, 0, wstr("inline")) + cell(62, 1, 1, b"\0" + wstr("rich"))
             + cell(8, 2, 0, wstr("f")) + cell(9, 3, 0, struct.pack("<d", -2.5)) + cell(10, 4, 0, b"\0")
             + cell(11, 5, 0, b"\x07") + row(2) + cell(1, 0, 0, b"") + rec(176, struct.pack("<IIII", 1, 2, 1, 2)))
    far = (row(0xFFFFFFFF) + cell(6, 0xFFFFFFF0, 0, wstr("far")) + rec(176, struct.pack("<IIII", 0, 0xFFFFFFFF, 0, 16383))
           + cell(6, 0, 0, struct.pack("<I", 0x7FFFFFFF)))
    return {"cells": b"\0" + part(sst) + part(styles) + sheet,
            "cells-text": b"\1" + part(sst) + part(styles) + sheet,
            "far": b"\0" + part(sst) + part(b"") + far,
            "cut": b"\0" + part(sst[:-3]) + part(styles[:40]) + sheet[:-5] + b"\x85"}


def t_xlsbinary():
    # Flag byte, then a compound file or a bare BIFF record stream.
    def fixture(name):
        with open(os.path.join(ROOT, "tests", "fixtures", "sheets", name), "rb") as f:
            return f.read()

    def rec(rid, data=b""):
        return struct.pack("<HH", rid, len(data)) + data

    def cell(rid, row, col, xf, data):
        return rec(rid, struct.pack("<HHH", row, col, xf) + data)

    bof = rec(0x0809, struct.pack("<HHHH", 0x0600, 0x0010, 0, 0))
    font = rec(0x0031, struct.pack("<HHHHHBBBBB", 200, 2, 10, 700, 1, 1, 0, 0, 0, 5) + b"Arial")
    xfs = (rec(0x00E0, struct.pack("<HHHBBII", 0, 14, 0x10, 0x2B, 0, 13 | 1 << 16 | 2 << 22 | 10 << 25,
                                   1 | 1 << 3 | 8 << 9))
           + rec(0x00E0, struct.pack("<HHHBBII", 5, 10, 0, 0x12, 0, 0, 0)))
    sst = (rec(0x00FC, struct.pack("<IIHB", 2, 2, 6, 0) + b"abc") + rec(0x003C, b"\1" + "\u03b1de".encode("utf-16-le"))
           + rec(0x003C, struct.pack("<HBH", 11, 8, 2) + b"Hello World" + struct.pack("<HHHH", 0, 1, 6, 6)))
    rows = b"".join(rec(0x0208, struct.pack("<HHHHHHHH", r, 0, 6, 300, 0, 0, 0, 15)) for r in range(3))
    cells = (cell(0x00FD, 0, 0, 0, struct.pack("<I", 1)) + cell(0x027E, 0, 1, 1, struct.pack("<I", 1234 << 2 | 3))
             + cell(0x0203, 0, 2, 0, struct.pack("<d", 44562.75)) + cell(0x0205, 1, 0, 0, b"\x07\x01")
             + cell(0x0204, 1, 1, 0, struct.pack("<H", 3) + b"caf")
             + cell(0x0006, 1, 2, 0, b"\0" * 6 + b"\xff\xff" + b"\0" * 6) + rec(0x0207, struct.pack("<H", 3) + b"str")
             + rec(0x00BD, struct.pack("<HHHIHIH", 2, 0, 0, 5 << 2 | 2, 1, 6 << 2 | 2, 1))
             + rec(0x00BE, struct.pack("<HHHHH", 2, 3, 0, 1, 4)) + rec(0x00D7, b"\0" * 4))
    tail = (rec(0x007D, struct.pack("<HHHHH", 0, 3, 20 * 256, 1, 1)) + rec(0x00A1, struct.pack("<HHHHHH", 9, 100, 1, 1, 1, 2))
            + rec(0x00E5, struct.pack("<HHHHH", 1, 0, 1, 0, 1)) + rec(0x0092, struct.pack("<HI", 1, 0x00FF0000))
            + rec(0x000A))
    bare = bof + font + font + xfs + sst + rows + cells + tail
    far = bof + b"".join(rec(0x0208, struct.pack("<HHHHHHHH", r, 0, 0xFFFF, 0, 0, 0, 0, 0)) for r in range(64))
    return {"workbook": b"\0" + fixture("workbook.xls"), "styles": b"\0" + fixture("styles.xls"),
            "workbook-limit": b"\3" + fixture("workbook.xls"), "bare": b"\0" + bare,
            "bare-cut": b"\0" + bare[:-40], "far": b"\2" + far}


def t_excelformats():
    def seed(value, flags, fid, code):
        return struct.pack("<dBB", value, flags, fid) + code.encode("utf-8")
    return {"accounting": seed(-1234.5, 0, 44, '_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)'),
            "date": seed(44562.75, 1, 22, "dddd, mmmm d, yyyy h:mm:ss.000 AM/PM"),
            "elapsed": seed(-2.5, 0, 46, "[h]:mm:ss;[Red][mm]:ss"),
            "currency": seed(0.5, 2, 14, "[$\u20ac-407] #,##0.00;[Color10]-0.00;\"zero\""),
            "scientific": seed(6.02e23, 0, 11, "##0.0E+00"),
            "era": seed(1.0, 1, 27, "[$-404]ggg e/m/d aaaa")}


def t_xlsxdrawing():
    # Flag byte (bit 0: pictures as links), then a drawing part.
    def corner(col, col_off, row, row_off):
        return ("<xdr:col>%d</xdr:col><xdr:colOff>%d</xdr:colOff><xdr:row>%d</xdr:row><xdr:rowOff>%d</xdr:rowOff>"
                % (col, col_off, row, row_off))

    def anchor(content, frm=(1, 95250, 2, 190500), to=(3, 0, 5, 0)):
        return ("<xdr:twoCellAnchor><xdr:from>%s</xdr:from><xdr:to>%s</xdr:to>%s</xdr:twoCellAnchor>"
                % (corner(*frm), corner(*to), content))

    def shape(geom, extra=""):
        return ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="2" name="s"/></xdr:nvSpPr><xdr:spPr><a:xfrm rot="5400000" '
                'flipH="1"><a:off x="914400" y="95250"/><a:ext cx="1905000" cy="952500"/></a:xfrm>%s'
                '<a:ln w="12700"><a:prstDash val="dash"/><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>'
                '<a:effectLst><a:outerShdw dist="38100" dir="br" blurRad="40000"><a:srgbClr val="000000"/>'
                '</a:outerShdw></a:effectLst></xdr:spPr><xdr:style><a:lnRef idx="1"><a:schemeClr val="accent1"/>'
                '</a:lnRef><a:fillRef idx="2"><a:schemeClr val="accent1"/></a:fillRef><a:fontRef idx="minor">'
                '<a:schemeClr val="lt1"/></a:fontRef></xdr:style><xdr:txBody><a:bodyPr lIns="91440" anchor="ctr" '
                'wrap="none"><a:normAutofit fontScale="90000" lnSpcReduction="10000"/></a:bodyPr><a:lstStyle/>'
                '<a:p><a:pPr algn="ctr"><a:buChar char="&amp;"/><a:lnSpc><a:spcPct val="90000"/></a:lnSpc></a:pPr>'
                '<a:r><a:rPr sz="1800" b="1" baseline="30000"><a:latin typeface="+mn-lt"/></a:rPr><a:t>Hi</a:t>'
                '</a:r><a:br/><a:fld type="slidenum"><a:t>1</a:t></a:fld></a:p><a:p><a:pPr><a:buAutoNum '
                'type="arabicPeriod"/><a:tabLst><a:tab pos="914400"/></a:tabLst></a:pPr><a:r><a:t>x</a:t></a:r>'
                '</a:p></xdr:txBody>%s</xdr:sp>' % (geom, extra))

    grad = ('<a:gradFill><a:gsLst><a:gs pos="0"><a:srgbClr val="FF0000"/></a:gs><a:gs pos="100000"><a:schemeClr '
            'val="accent1"><a:lumMod val="75000"/></a:schemeClr></a:gs></a:gsLst><a:lin ang="5400000"/></a:gradFill>')
    custom = ('<a:custGeom><a:avLst/><a:gdLst><a:gd name="x" fmla="*/ w 1 2"/></a:gdLst><a:rect l="0" t="0" r="x" '
              'b="h"/><a:pathLst><a:path w="100" h="100"><a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:arcTo wR="50" '
              'hR="50" stAng="0" swAng="10800000"/><a:close/></a:path></a:pathLst></a:custGeom>')
    pic = '<xdr:pic><xdr:blipFill><a:blip r:embed="%s"/></xdr:blipFill></xdr:pic>'
    chart = ('<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id="rId2"/></a:graphicData></a:graphic>'
             '</xdr:graphicFrame>')
    group = ('<xdr:grpSp><xdr:grpSpPr><a:xfrm><a:chOff x="914400" y="0"/></a:xfrm></xdr:grpSpPr>%s<xdr:grpSp>%s'
             '</xdr:grpSp></xdr:grpSp>' % (shape('<a:prstGeom prst="ellipse"/>' + grad),
                                           shape('<a:prstGeom prst="line"/>')))
    wrap = '<xdr:wsDr>%s</xdr:wsDr>'
    return {
        "shapes": b"\0" + (wrap % (anchor(shape('<a:prstGeom prst="star5"><a:avLst><a:gd name="adj" fmla="val '
                                                  '30000"/></a:avLst></a:prstGeom>' + grad))
                                   + anchor(shape(custom + grad)) + anchor(shape('<a:prstGeom prst="rect"/>'))
                                   + anchor(shape('<a:prstGeom prst="roundRect"/>', '<xdr:blipFill><a:blip '
                                                  'r:embed="rId1"/></xdr:blipFill>')))).encode(),
        "group-chart": b"\0" + (wrap % (anchor(group) + anchor(chart, (4, 0, 4, 0), (9, 0, 9, 0)))).encode(),
        "pictures": b"\0" + (wrap % (anchor(pic % "rId1") + anchor(pic % "rId9", (6, 0, 6, 0), (6, 0, 6, 0))
                                      + '<xdr:oneCellAnchor><xdr:from>%s</xdr:from>%s</xdr:oneCellAnchor>'
                                      % (corner(7, 0, 7, 0), pic % "rId1"))).encode(),
        "pictures-lazy": b"\1" + (wrap % (anchor(pic % "rId1") + anchor(pic % "rId3"))).encode(),
        "deep-groups": b"\0" + (wrap % anchor("<xdr:grpSp>" * 90 + shape('<a:prstGeom prst="rect"/>')
                                               + "</xdr:grpSp>" * 90)).encode(),
        # Style references of the lowest index: counted down, they left the integer's range.
        "style-index-min": b"\0" + (wrap % anchor(shape('<a:prstGeom prst="rect"/>').replace(
            'fillRef idx="2"', 'fillRef idx="-2147483648"').replace('lnRef idx="1"', 'lnRef idx="-2147483648"')))
        .encode(),
    }


def t_pptx():
    # Flag byte (bit 0: pictures as links, bit 1: pictures off), then slide, layout,
    # master and theme parts separated by 0x01.
    def ph(attrs, text, sppr=""):
        return ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="x"/><p:cNvSpPr/><p:nvPr><p:ph %s/></p:nvPr></p:nvSpPr>'
                '<p:spPr>%s</p:spPr><p:style><a:fontRef idx="minor"><a:schemeClr val="tx1"/></a:fontRef></p:style>'
                '<p:txBody><a:bodyPr anchor="ctr"/><a:lstStyle><a:lvl1pPr algn="ctr"><a:defRPr sz="2400"/>'
                '</a:lvl1pPr></a:lstStyle><a:p><a:pPr><a:buFont typeface="Wingdings" charset="2"/>'
                '<a:buChar char="&#xF0A7;"/></a:pPr><a:r><a:rPr b="1"/><a:t>%s</a:t></a:r><a:endParaRPr/></a:p>'
                '<a:p><a:pPr><a:buAutoNum type="arabicPeriod"/></a:pPr><a:r><a:t>n</a:t></a:r></a:p></p:txBody></p:sp>'
                % (attrs, sppr, text))
    xfrm = '<a:xfrm rot="60000"><a:off x="95250" y="95250"/><a:ext cx="952500" cy="952500"/></a:xfrm>'
    fill = ('<a:solidFill><a:schemeClr val="accent1"><a:lumMod val="60000"/><a:lumOff val="40000"/>'
            '<a:alpha val="50000"/></a:schemeClr></a:solidFill>')
    pic = ('<p:pic><p:nvPicPr><p:cNvPr id="3" name="p"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill>'
           '<a:blip r:embed="%s"><a:alphaModFix amt="50000"/></a:blip><a:srcRect l="10000" r="10000"/>'
           '</p:blipFill><p:spPr>' + xfrm + '<a:prstGeom prst="rect"/></p:spPr></p:pic>')
    group = ('<p:grpSp><p:nvGrpSpPr><p:cNvPr id="4" name="g"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>'
             '<a:xfrm flipH="1"><a:off x="0" y="0"/><a:ext cx="1905000" cy="1905000"/><a:chOff x="0" y="0"/>'
             '<a:chExt cx="952500" cy="952500"/></a:xfrm></p:grpSpPr>%s</p:grpSp>')
    bg = ('<p:bg><p:bgRef idx="1002"><a:schemeClr val="accent2"/></p:bgRef></p:bg>')
    bgpic = '<p:bg><p:bgPr><a:blipFill><a:blip r:embed="rId2"/></a:blipFill></p:bgPr></p:bg>'

    def part(root, tree, extra="", attrs="", tail=""):
        return ('<p:%s%s><p:cSld>%s<p:spTree><p:nvGrpSpPr/><p:grpSpPr/>%s</p:spTree></p:cSld>%s</p:%s>'
                % (root, attrs, extra, tree, tail, root))
    master = part("sldMaster", ph('type="title"', "T", xfrm + fill) + ph('type="body" idx="1"', "B") + pic % "rId2",
                  bg, "", '<p:clrMap bg1="lt1" tx1="dk1"/><p:txStyles><p:titleStyle><a:lvl1pPr><a:defRPr sz="4400"/>'
                  '</a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr><a:defRPr sz="2800"/></a:lvl1pPr></p:bodyStyle>'
                  '<p:otherStyle><a:lvl1pPr/></p:otherStyle></p:txStyles>')
    layout = part("sldLayout", ph('type="title"', "L") + ph('idx="1"', "LB"), bgpic)
    slide = part("sld", ph('type="ctrTitle"', "S") + ph('idx="1"', "SB") + pic % "rId2" + pic % "rId3"
                 + group % (ph('type="body"', "G") + group % pic % "rId2")
                 + '<mc:AlternateContent><mc:Choice>' + ph('idx="9"', "A") + '</mc:Choice></mc:AlternateContent>',
                 '<p:bg><p:bgPr><a:gradFill><a:gsLst><a:gs pos="0"><a:schemeClr val="phClr"/></a:gs><a:gs '
                 'pos="100000"><a:srgbClr val="FF0000"/></a:gs></a:gsLst><a:lin ang="5400000"/></a:gradFill>'
                 '</p:bgPr></p:bg>')
    theme = ('<a:theme><a:themeElements><a:clrScheme><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
             '<a:lt1><a:srgbClr val="FFFFFF"/></a:lt1><a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2>'
             '<a:srgbClr val="ED7D31"/></a:accent2></a:clrScheme><a:fontScheme><a:minorFont><a:latin '
             'typeface="Calibri"/></a:minorFont></a:fontScheme><a:fmtScheme><a:fillStyleLst><a:solidFill>'
             '<a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst><a:lnStyleLst><a:ln w="9525"><a:solidFill>'
             '<a:schemeClr val="phClr"><a:shade val="95000"/></a:schemeClr></a:solidFill></a:ln></a:lnStyleLst>'
             '<a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:gradFill><a:gsLst><a:gs '
             'pos="0"><a:schemeClr val="phClr"/></a:gs></a:gsLst></a:gradFill></a:bgFillStyleLst></a:fmtScheme>'
             '</a:themeElements></a:theme>')
    deck = "\x01".join([slide, layout, master, theme])
    deep = part("sld", "<p:grpSp>" * 90 + ph('type="title"', "D") + "</p:grpSp>" * 90)

    def frame(data):
        return ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="5" name="f"/><p:cNvGraphicFramePr/><p:nvPr/>'
                '</p:nvGraphicFramePr><p:xfrm><a:off x="95250" y="95250"/><a:ext cx="1905000" cy="952500"/></p:xfrm>'
                '<a:graphic><a:graphicData>%s</a:graphicData></a:graphic></p:graphicFrame>' % data)
    cell = '<a:tc%s><a:txBody><a:bodyPr/><a:p><a:r><a:t>c</a:t></a:r></a:p><a:p><a:pPr><a:buAutoNum/></a:pPr>' \
           '<a:r><a:t>d</a:t></a:r></a:p></a:txBody><a:tcPr><a:lnL w="12700"><a:solidFill><a:srgbClr val="FF0000"/>' \
           '</a:solidFill></a:lnL><a:solidFill><a:schemeClr val="accent2"/></a:solidFill></a:tcPr></a:tc>'
    table = ('<a:tbl><a:tblPr firstRow="1" bandRow="1"><a:tableStyleId>{S}</a:tableStyleId></a:tblPr><a:tblGrid>'
             '<a:gridCol w="952500"/><a:gridCol w="952500"/></a:tblGrid><a:tr h="476250">%s%s</a:tr>'
             '<a:tr h="476250">%s%s</a:tr></a:tbl>'
             % (cell % ' rowSpan="2"', cell % "", cell % ' vMerge="1"', cell % ' gridSpan="1"'))
    ole = ('<p:oleObj r:id="rId7"><mc:AlternateContent><mc:Fallback><p:oleObj><p:pic><p:blipFill>'
           '<a:blip r:embed="rId2"/></p:blipFill><p:spPr><a:solidFill><a:srgbClr val="00FF00"/></a:solidFill>'
           '</p:spPr></p:pic></p:oleObj></mc:Fallback></mc:AlternateContent></p:oleObj>')
    frames = part("sld", frame(table) + frame('<c:chart r:id="rId4"/>') + frame('<dgm:relIds r:dm="rId5"/>')
                  + frame('<mc:AlternateContent><mc:Fallback><p:oleObj><p:pic><p:blipFill><a:blip r:embed="rId2">'
                          '<a:clrChange><a:clrFrom><a:srgbClr val="FFFFFF"/></a:clrFrom><a:clrTo><a:srgbClr '
                          'val="FFFFFF"><a:alpha val="0"/></a:srgbClr></a:clrTo></a:clrChange></a:blip></p:blipFill>'
                          '</p:pic></p:oleObj></mc:Fallback></mc:AlternateContent>') + frame(ole)
                  + frame('<p:oleObj r:id="rId7"/>') + frame("<x:other/>"))
    return {
        "deck": b"\0" + deck.encode(),
        "deck-lazy": b"\1" + deck.encode(),
        "deck-no-pictures": b"\2" + deck.encode(),
        "deep-groups": b"\0" + "\x01".join([deep, layout, master, theme]).encode(),
        "empty-parts": b"\0\x01\x01\x01",
        "frames": b"\0" + "\x01".join([frames, layout, master, theme]).encode(),
        # A group whose offset plus size passes 2^31 in both directions.
        "group-overflow": b"\0" + "\x01".join([part("sld", (group % ph('type="body"', "G")).replace(
            '<a:off x="0" y="0"/><a:ext cx="1905000" cy="1905000"/><a:chOff x="0" y="0"/><a:chExt cx="952500" '
            'cy="952500"/>', '<a:off x="2147483000" y="-2147483000"/><a:ext cx="2147483000" cy="-2147483000"/>'
            '<a:chOff x="2147483647" y="2147483647"/><a:chExt cx="2147483647" cy="1"/>')), layout, master, theme])
        .encode(),
    }


def t_worddoc():
    """Flag byte (1 text only, 2 "0Table", 4 a Data stream follows), the WordDocument
    and table streams each after a 32-bit length, then the Data bytes."""
    import olefile
    folder = os.path.join(ROOT, "tests", "fixtures", "doc")
    seeds = {}
    for name in ("scripts", "table", "body", "headers", "word6", "shapes"):
        ole = olefile.OleFileIO(os.path.join(folder, name + ".doc"))
        main = ole.openstream("WordDocument").read()
        table = ole.openstream("1Table").read() if ole.exists("1Table") else b""
        ole.close()
        packed = struct.pack("<I", len(main)) + main + struct.pack("<I", len(table)) + table
        seeds[name] = b"\0" + packed
        seeds[name + "-text"] = b"\1" + packed
        if name == "scripts":
            # A WordDocument stream past 64 KB (zeros after the text) needs a compound
            # file of more than one FAT sector.
            big = main + bytes(80000 - len(main))
            seeds["large"] = b"\0" + struct.pack("<I", len(big)) + big + struct.pack("<I", len(table)) + table
    # Drawings: pictures, a text box and shapes; inline keeps a picture in the Data stream.
    # (shapes.doc above: rectangle, ellipse, arrow, line and group, no Data stream.)
    for name in ("drawings", "inline"):
        ole = olefile.OleFileIO(os.path.join(folder, name + ".doc"))
        streams = [ole.openstream(s).read() for s in ("WordDocument", "1Table", "Data")]
        ole.close()
        seeds[name] = (b"\4" + struct.pack("<I", len(streams[0])) + streams[0] + struct.pack("<I", len(streams[1])) +
                       streams[1] + streams[2])
    return seeds


def t_wordgrpprl():
    """Flag byte (1: an istd first, 2: in a table cell), then a grpprl."""
    return {"chars": b"\0" + bytes([0x35, 0x08, 0x81, 0x30, 0x4A, 2, 0, 0x4F, 0x4A, 1, 0, 0x65, 0x68, 1, 1, 2, 12,
                                    0x71, 0xCA, 10] + [0xFF] * 4 + [1, 2, 3, 0, 1, 0]),
            "paras": b"\3" + bytes([5, 0, 0x12, 0x64, 0x68, 1, 1, 0, 0x0F, 0x84, 0x38, 0xFF, 0x0D, 0xC6, 5, 0, 1,
                                    0xA0, 5, 2, 0x18, 0x84, 0xF8, 0xFF, 0x19, 0x84, 100, 0]),
            "rows": b"\0" + bytes([0x08, 0xD6, 5, 0, 1, 2, 3, 4, 0x05, 0xD6, 24] + [4, 1, 1, 0] * 6 +
                                   [0x15, 0xC6, 255, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0x49, 0x66, 0xFF, 0xFF])}


TARGETS = {name[2:]: fn for name, fn in globals().items() if name.startswith("t_")}


def write(target, seeds):
    folder = os.path.join(SEEDS, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        path = os.path.join(folder, name)
        if os.path.exists(path) and read(path) == data:
            continue
        with open(path, "wb") as f:
            f.write(data)
        print("%s/%s: %d bytes" % (target, name, len(data)))


def main():
    names = sys.argv[1:] or sorted(TARGETS)
    for name in names:
        write(name, TARGETS[name]())


if __name__ == "__main__":
    main()
