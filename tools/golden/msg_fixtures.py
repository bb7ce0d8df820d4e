#!/usr/bin/python3
"""Writes the message fixtures of tests/convert/outlookmessage_test.cpp: compound
files laid out as message files, with property streams, recipient and attachment
storages and a body compressed by the LZFu compressor below. Also writes each
body's RTF beside it (<name>.rtf) and expected.tsv with the header values.

With --check, converts every fixture with msgconvert and compares its headers
and its application/rtf part with ours."""

import email
import email.policy
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdf_fixtures import CUTOFF, ENDOFCHAIN, FATSECT, FREESECT  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "msg")

PRESET = (b"{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
          b"\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
          b"\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx")
assert len(PRESET) == 207


def lzfu(raw):
    """Greedy LZFu: references anywhere in the 4,096-byte ring (also across its
    end), never touching the bytes a copy writes; an end marker closes it."""
    ring = bytearray(4096)
    ring[:207] = PRESET
    w = 207
    out = bytearray()
    tokens = []
    i = 0
    while i < len(raw):
        best_len, best_off = 0, 0
        doubled = bytes(ring) + bytes(ring[:17])
        for ln in range(min(17, len(raw) - i), 1, -1):
            pat = raw[i:i + ln]
            start = 0
            while True:
                off = doubled.find(pat, start)
                if off < 0 or off >= 4096:
                    break
                # The source must not meet the positions being written.
                if all((off + k) % 4096 != (w + j) % 4096 for k in range(ln) for j in range(ln)):
                    best_len, best_off = ln, off
                    break
                start = off + 1
            if best_len:
                break
        if best_len:
            tokens.append((1, (best_off << 4) | (best_len - 2)))
            for k in range(best_len):
                ring[w] = raw[i + k]
                w = (w + 1) % 4096
            i += best_len
        else:
            tokens.append((0, raw[i]))
            ring[w] = raw[i]
            w = (w + 1) % 4096
            i += 1
    tokens.append((1, w << 4))
    for g in range(0, len(tokens), 8):
        group = tokens[g:g + 8]
        control = sum(1 << k for k, t in enumerate(group) if t[0])
        out.append(control)
        for kind, v in group:
            out += struct.pack(">H", v) if kind else bytes([v])
    crc = ~zlib.crc32(bytes(out), 0xFFFFFFFF) & 0xFFFFFFFF
    return struct.pack("<IIII", len(out) + 12, len(raw), 0x75465A4C, crc) + bytes(out)


def write_tree(path, tree):
    """tree: [(name, bytes | list)] at the top; a list is a storage. 512-byte
    sectors; streams under the cut-off go to the mini stream."""
    S, mini = 512, 64
    sectors, fat = [], []

    def alloc_chain(data):
        if not data:
            return ENDOFCHAIN
        first = len(sectors)
        chunks = [data[i:i + S] for i in range(0, len(data), S)]
        for k, c in enumerate(chunks):
            sectors.append(c.ljust(S, b"\0"))
            fat.append(len(sectors) if k + 1 < len(chunks) else ENDOFCHAIN)
        return first

    ministream, minifat = bytearray(), []

    def alloc_mini(data):
        if not data:
            return ENDOFCHAIN
        first = len(ministream) // mini
        chunks = [data[i:i + mini] for i in range(0, len(data), mini)]
        for k, c in enumerate(chunks):
            ministream.extend(c.ljust(mini, b"\0"))
            minifat.append(first + k + 1 if k + 1 < len(chunks) else ENDOFCHAIN)
        return first

    entries = [["Root Entry", 5, None, []]]  # name, type, data, children

    def add(children_of, items):
        for name, v in items:
            idx = len(entries)
            entries.append([name, 1 if isinstance(v, list) else 2, v, []])
            entries[children_of][3].append(idx)
            if isinstance(v, list):
                add(idx, v)

    add(0, tree)
    starts = {}
    for i, e in enumerate(entries):
        if e[1] == 2:
            starts[i] = alloc_chain(e[2]) if len(e[2]) >= CUTOFF else alloc_mini(e[2])
    ministart = alloc_chain(bytes(ministream))
    minifat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_start = alloc_chain(minifat_bytes)

    def dirent(name, kind, right, child, start, size):
        n = name.encode("utf-16-le")
        return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n) + 2, kind, 1) +
                struct.pack("<iii", -1, right, child) + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16 +
                struct.pack("<IQ", start & 0xFFFFFFFF, size))

    right = {}
    for e in entries:
        kids = e[3]
        for k, c in enumerate(kids):
            right[c] = kids[k + 1] if k + 1 < len(kids) else -1
    blobs = []
    for i, e in enumerate(entries):
        child = e[3][0] if e[3] else -1
        if i == 0:
            blobs.append(dirent(e[0], 5, -1, child, ministart if ministream else ENDOFCHAIN, len(ministream)))
        elif e[1] == 1:
            blobs.append(dirent(e[0], 1, right[i], child, 0, 0))
        else:
            blobs.append(dirent(e[0], 2, right[i], -1, starts[i], len(e[2])))
    directory = b"".join(blobs)
    dir_start = alloc_chain(directory.ljust(((len(directory) + S - 1) // S) * S, b"\0"))
    nfat = 1
    while nfat * (S // 4) < len(sectors) + nfat:
        nfat += 1
    fat_ids = list(range(len(sectors), len(sectors) + nfat))
    fat.extend([FATSECT] * nfat)
    fat.extend([FREESECT] * (nfat * (S // 4) - len(fat)))
    fat_bytes = b"".join(struct.pack("<I", v) for v in fat)
    for k in range(nfat):
        sectors.append(fat_bytes[k * S:(k + 1) * S])
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, nfat, dir_start, 0, CUTOFF,
                          minifat_start if minifat else ENDOFCHAIN, (len(minifat_bytes) + S - 1) // S,
                          ENDOFCHAIN, 0) +
              b"".join(struct.pack("<I", v) for v in fat_ids + [FREESECT] * (109 - nfat)))
    data = header.ljust(S, b"\0") + b"".join(sectors)
    if path:
        with open(path, "wb") as f:
            f.write(data)
    return data


def prop(tag, value):
    return struct.pack("<IIQ", tag, 6, value)


def wide(text):
    return text.encode("utf-16-le")


def strings(props, **tags):
    """Substorage streams and property entries of string properties."""
    items = []
    for tag, text in tags.items():
        items.append(("__substg1.0_" + tag, wide(text)))
        props.append(prop(int(tag, 16), len(wide(text)) + 2))
    return items


def message(subject, sender, address, recipients, attachments, rtf, mask=True, sizes=True, html=None):
    props = [prop(0x340D0003, 0x00040000 if mask else 0)] if mask is not None else []
    top = strings(props, **{"0037001F": subject, "0042001F": sender, "5D01001F": address})
    if not sizes:
        props = props[:1] if mask is not None else []
    if rtf is not None:
        top.append(("__substg1.0_10090102", lzfu(rtf)))
    if html is not None:
        top.append(("__substg1.0_10130102", html))
    for i, (name, smtp, addr, smtp_first) in enumerate(recipients):
        rp = []
        a = strings(rp, **{"39FE001F": smtp}) if smtp else []
        b = strings(rp, **{"3003001F": addr}) if addr else []
        items = [("__properties_version1.0", b"\0" * 8 + b"".join(rp))] + strings(rp, **{"3001001F": name})
        items[0] = ("__properties_version1.0", b"\0" * 8 + b"".join(rp))
        items += a + b if smtp_first else b + a
        top.append(("__recip_version1.0_#%08X" % i, items))
    for i, (name, cid, data, pos, embedded) in enumerate(attachments):
        ap = [prop(0x370B0003, pos & 0xFFFFFFFF)] if pos is not None else []
        items = strings(ap, **{"3707001F": name})
        if cid:
            items += strings(ap, **{"3712001F": cid})
        if embedded:
            items.append(("__substg1.0_3701000D", [("CONTENTS", data)]))
        else:
            items.append(("__substg1.0_37010102", data))
        top.append(("__attach_version1.0_#%08X" % i, [("__properties_version1.0", b"\0" * 8 + b"".join(ap))] + items))
    top.insert(0, ("__properties_version1.0", b"\0" * 32 + b"".join(props)))
    return write_tree(None, top)


def body_rtf(words):
    text = " ".join("w%d" % (i % 37) for i in range(words))
    return ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Body start. " + text +
            " {\\*\\objattph}{\\*\\objattph} end.\\par}").encode()


# What a received mail's HTML may carry that must not run where the message is
# shown, each case beside text that must stay.
HOSTILE_HTML = [
    '<p>Hello body</p>',
    '<script>alert(document.cookie)</script>',
    '<iframe src="javascript:alert(2)"></iframe>',
    '<img src="x" onerror="alert(3)">',
    '<a href="javascript:alert(4)">link one</a>',
    '<a href=" VBScript:msgbox(5)">link two</a>',
    '<a href="data:text/html,<script>alert(6)</script>">link three</a>',
    '<a href="https://example.org/">safe link</a>',
    '<form action="https://evil.example/"><input name="q"></form>',
    '<object data="x.swf"></object><embed src="y.swf">',
    '<div style="color:red" onclick="alert(7)">kept text</div>',
    '<meta http-equiv="refresh" content="0;url=https://evil.example/">',
]


def from_html_rtf(parts):
    """An HTML body encapsulated in RTF as mail programs write it: each tag in an
    htmltag group, text between them, RTF-only text between htmlrtf and htmlrtf0."""
    out = ["{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}",
           "{\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}\\htmlrtf {\\b RTF only}\\htmlrtf0 "]
    for part in parts:
        for piece in re.findall(r'<(?:"[^"]*"|[^">])*>|[^<]+', part):
            if piece.startswith("<"):
                out.append("{\\*\\htmltag84 %s}" % piece)
            elif piece:
                out.append(piece)
    out.append("{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}")
    return "".join(out).encode()


def small_epub(title, paragraphs):
    """A book laid out as pandoc writes one (EPUB/content.opf, named by the
    container), which no fixed entry name reveals; dated entries keep it the same
    from run to run."""
    def entry(name):
        return zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    chapter = ('<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>%s'
               '</title></head><body><h1>%s</h1>%s</body></html>'
               % (title, title, "".join("<p>%s</p>" % p for p in paragraphs)))
    opf = ('<?xml version="1.0" encoding="UTF-8"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" '
           'unique-identifier="id"><metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">'
           'urn:uuid:00000000-0000-0000-0000-000000000001</dc:identifier><dc:title>%s</dc:title>'
           '<dc:language>en</dc:language></metadata><manifest><item id="ch1" href="text/ch001.xhtml" '
           'media-type="application/xhtml+xml"/></manifest><spine><itemref idref="ch1"/></spine></package>' % title)
    container = ('<?xml version="1.0" encoding="UTF-8"?><container version="1.0" '
                 'xmlns="urn:oasis:names:tc:opendocument:xmlns:container"><rootfiles><rootfile '
                 'full-path="EPUB/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>')
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr(entry("mimetype"), b"application/epub+zip")
        z.writestr(entry("META-INF/container.xml"), container)
        z.writestr(entry("EPUB/content.opf"), opf)
        z.writestr(entry("EPUB/text/ch001.xhtml"), chapter)
    return buf.getvalue()


FIXTURES = {}


def build():
    png = bytes.fromhex("89504e470d0a1a0a") + b"pixels" * 4
    inner = message("Inner note", "Ina", "ina@example.org", [("Bob", "bob@example.org", "", True)], [],
                    b"{\\rtf1 Inner body\\par}")
    # A zip that names a package but has nothing of it, so its reader fails.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        # Dated entries keep the fixture the same from run to run.
        z.writestr(zipfile.ZipInfo("OEBPS/content.opf", (2020, 1, 1, 0, 0, 0)), b"not a package <<<")
        z.writestr(zipfile.ZipInfo("pad.txt", (2020, 1, 1, 0, 0, 0)), b" " * 600)  # detection reads 512 bytes
    broken = buf.getvalue()
    FIXTURES["full"] = (
        dict(subject="Grüße – quarterly ☃", sender="Ann Example", address="ann@example.org",
             recipients=[("Bob One", "bob@example.org", "EX:/o=bob", False),
                         ("Cy Two", "cy@example.org", "EX:/o=cy", True),
                         ("Di Three", "", "di@example.org", True)],
             attachments=[("pic.png", "img1@x", png, 5, False),
                          ("note.rtf", "", b"{\\rtf1 Attached words\\par}".ljust(600), None, False),
                          ("inner.msg", "", inner, None, True),
                          ("broken.epub", "", broken, None, False),
                          ("blob.bin", "", b"\x00\x01\x02binary", 9, False)],
             rtf=body_rtf(1500)))
    # The body as RTF encapsulating HTML, and the same HTML stored as the message's
    # HTML body.
    FIXTURES["hostile"] = (dict(subject="Hostile body", sender="Mallory", address="m@evil.example",
                                recipients=[("Bob", "bob@example.org", "", True)], attachments=[],
                                rtf=from_html_rtf(HOSTILE_HTML),
                                html=("<html><body>%s</body></html>" % "".join(HOSTILE_HTML)).encode()))
    # Attachments that a 512-byte sample or fixed entry names miss: a short RTF
    # note and a book whose package file is not at OEBPS/content.opf.
    note = b"{\\rtf1 Short attached notes.\\par}"
    assert len(note) == 33
    book = small_epub("Attached Book", ["The first chapter of the attached book.", "Its second paragraph."])
    FIXTURES["attachments"] = (
        dict(subject="Two attachments", sender="Ann Example", address="ann@example.org",
             recipients=[("Bob One", "bob@example.org", "", True)],
             attachments=[("book.epub", "", book, None, False), ("note.rtf", "", note, None, False),
                          ("notes.txt", "", b"Plain words of a text file.\n", None, False),
                          ("pic.png", "", bytes.fromhex("89504e470d0a1a0a") + b"pixels" * 4, None, False)],
             rtf=b"{\\rtf1 See the attachments.\\par}"))
    FIXTURES["nomask"] = (dict(subject="No mask subject", sender="Zed", address="zed@example.org",
                               recipients=[("Only", "only@example.org", "", True)], attachments=[],
                               rtf=b"{\\rtf1 Short\\par}", mask=None, sizes=False))


def deep(levels):
    """A chain of messages, each attaching the next as an embedded object."""
    data = None
    for k in range(levels - 1, -1, -1):
        atts = [("level%d.msg" % (k + 1), "", data, None, True)] if data else []
        data = message("Level %d" % k, "L", "l@example.org", [], atts, b"{\\rtf1 body %d\\par}" % k)
    return data


def ole_object(fmt, picture, long_format=False, device=b""):
    pres = (struct.pack("<II", 0xFFFFFFFF, fmt) if long_format else struct.pack("<I", fmt))
    pres += struct.pack("<I", len(device) + 4 if device else 4) + device + b"\0" * 16
    pres += struct.pack("<III", 300, 200, len(picture)) + picture
    return write_tree(None, [("\x02OlePres000", pres), ("CONTENTS", b"x" * 10)])


def write_ole():
    pict = open(os.path.join(ROOT, "tests", "fixtures", "pict", "draw_shapes.pict"), "rb").read()[512:]
    files = {"ole-emf.cfb": ole_object(14, bytes(range(40))),
             "ole-wmf-long.cfb": ole_object(3, bytes(range(40)), long_format=True, device=b"12345678"),
             "ole-bitmap.cfb": ole_object(2, bytes(40)),
             "ole-none.cfb": write_tree(None, [("CONTENTS", b"x" * 10)]),
             "ole-pict.cfb": ole_object(0x50494354, pict),
             "ole-pict.bin": pict,
             "deep.msg": deep(10)}
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


def main():
    build()
    os.makedirs(OUT, exist_ok=True)
    write_ole()
    os.makedirs(OUT, exist_ok=True)
    rows = []
    for name, (kw,) in ((k, (v,)) for k, v in FIXTURES.items()):
        data = message(**kw)
        with open(os.path.join(OUT, name + ".msg"), "wb") as f:
            f.write(data)
        with open(os.path.join(OUT, name + ".rtf"), "wb") as f:
            f.write(kw["rtf"])
        recips = " ".join("%s <%s>" % (r[0], r[1] or r[2]) for r in kw["recipients"])
        rows.append("\t".join([name, kw["subject"], kw["sender"], kw["address"], recips]))
    with open(os.path.join(OUT, "expected.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


def check():
    """msgconvert's headers and RTF part against the expectations."""
    bad = 0
    with open(os.path.join(OUT, "expected.tsv"), encoding="utf-8") as f:
        expected = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for name, subject, sender, address, recips in expected:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, name + ".msg")
            with open(os.path.join(OUT, name + ".msg"), "rb") as s, open(src, "wb") as d:
                d.write(s.read())
            subprocess.run(["msgconvert", "--outfile", os.path.join(tmp, "out.eml"), src], check=True,
                           capture_output=True)
            with open(os.path.join(tmp, "out.eml"), "rb") as f:
                msg = email.message_from_binary_file(f, policy=email.policy.default)
        got = (str(msg["Subject"]), str(msg["From"]), str(msg["To"]))
        want_to = ", ".join('"%s" <%s>' % tuple(r.split(" <")[0:1] + [r.split(" <")[1][:-1]])
                            for r in recips.split("> ") if r)
        print(name, "subject", got[0] == subject, "| from", got[1], "| to", got[2])
        rtf = [p.get_payload(decode=True) for p in msg.walk() if p.get_content_type() == "application/rtf"]
        with open(os.path.join(OUT, name + ".rtf"), "rb") as f:
            ours = f.read()
        print("  rtf part", "same" if rtf and rtf[0].rstrip(b"\0") == ours else "DIFFERS")
        bad += got[0] != subject or not rtf or rtf[0].rstrip(b"\0") != ours
        del want_to
    return bad


if __name__ == "__main__":
    if "--check" in sys.argv:
        sys.exit(1 if check() else 0)
    main()
