#!/usr/bin/python3
"""Binary presentations for the presentation reader's tests, made by LibreOffice
from flat OpenDocument sources written here, with what other tools read of them.

Writes under tests/fixtures/ppt/:
  pictures.ppt         one slide holding a PNG, a JPEG and a WMF picture
  source.png, source.jpg, source.wmf   the pictures of pictures.ppt as written
  pictures.json        md5 and size of each source picture, and the blips that
                       python3-olefile finds in the "Pictures" stream (type, offset)
  shapes.ppt           one slide of preset shapes, a polygon, a curved path and a line
  deck.ppt             five slides: titles, bullets, shapes and two pictures
  deck.text.txt        the texts of each slide's text atoms in file order, read with
                       python3-olefile, one slide per section ended by a form feed
                       as catppt writes them (catppt itself prints nothing for these
                       files: their text lives in the shapes' text boxes)
  deck.json            md5 of deck's two source pictures, and its slide titles
  deck-incremental.ppt deck.ppt saved again incrementally: a second user edit whose
                       persist directory gives slide 1 a new container titled
                       "Slide 1 TITLE"
  deck-encrypted.ppt   deck.ppt with the current user's header token patched to
                       the value of an encrypted file
  deck-encrypted-edit.ppt  deck.ppt with a newest user edit that names an
                       encryption session (its 32-byte form)
  fields.ppt           three slides, each with a text box holding a slide-number
                       field; the second also a 24 x 12 PNG in a 6 cm square frame,
                       the third the PNG in a 6 x 3 cm frame turned a quarter
  drawing.doc          a text document with an inline PNG of 1 x 0.5 in, a text
                       box and a floating rectangle (for the word reader)
With --big DIR it writes DIR/deck200.ppt, a 200-slide deck for the benchmark.
Names of fixtures on the command line write only those (fields.ppt so far).

Run from the repository root with Debian's python3 (python3-olefile),
ImageMagick and libreoffice installed:  /usr/bin/python3 tools/gen/ppt_fixtures.py
"""
import base64
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import olefile

OUT = "tests/fixtures/ppt"


def png(width, height, rgb):
    """A truecolour PNG of one colour with a diagonal stripe."""
    rows = b""
    for y in range(height):
        row = b"\0"
        for x in range(width):
            row += bytes((255 - rgb[0], 255 - rgb[1], 255 - rgb[2])) if x == y * width // height else bytes(rgb)
        rows += row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def jpeg(tmp):
    path = os.path.join(tmp, "pic.jpg")
    subprocess.run(["/usr/bin/convert", "-size", "32x16", "gradient:#c04000-#0040c0", "-strip", "-quality", "85",
                    path], check=True)
    with open(path, "rb") as f:
        return f.read()


def wmf():
    """A placeable metafile: a red rectangle on a 1000 x 500 window."""
    def rec(func, *words):
        return struct.pack("<IH", 3 + len(words), func) + struct.pack("<%dh" % len(words), *words)

    body = (rec(0x020B, 0, 0) + rec(0x020C, 500, 1000) +
            rec(0x02FC, 0, 0x00FF, 0x0000, 0) +  # solid brush, colour 0x000000FF (red)
            rec(0x012D, 0) + rec(0x041B, 450, 950, 50, 50) + rec(0x0000))
    words = (18 + len(body)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 1, 7, 0)
    place = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 1000, 500, 1440, 0)
    check = 0
    for (w,) in struct.iter_unpack("<H", place):
        check ^= w
    return place + struct.pack("<H", check) + header + body


NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
      'office:version="1.3"')


def image(data, x, y, w, h):
    return ('<draw:frame svg:x="%s" svg:y="%s" svg:width="%s" svg:height="%s"><draw:image>'
            '<office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
            % (x, y, w, h, base64.b64encode(data).decode()))


def title(text):
    return ('<draw:frame presentation:class="title" svg:x="1cm" svg:y="0.8cm" svg:width="23.4cm" svg:height="2.6cm">'
            '<draw:text-box><text:p>%s</text:p></draw:text-box></draw:frame>' % text)


def bullets(items, y="4cm", h="6cm"):
    li = "".join("<text:list-item><text:p>%s</text:p></text:list-item>" % t for t in items)
    return ('<draw:frame presentation:class="outline" svg:x="1cm" svg:y="%s" svg:width="14cm" svg:height="%s">'
            '<draw:text-box><text:list>%s</text:list></draw:text-box></draw:frame>' % (y, h, li))


def shape(kind, style, x, y, w, h, text=""):
    p = "<text:p>%s</text:p>" % text if text else ""
    return ('<draw:custom-shape draw:style-name="%s" svg:x="%s" svg:y="%s" svg:width="%s" svg:height="%s">%s'
            '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="%s"/></draw:custom-shape>'
            % (style, x, y, w, h, p, kind))


def fodp(pages):
    body = "".join('<draw:page draw:name="page%d" draw:master-page-name="Default">%s</draw:page>' % (i + 1, p)
                   for i, p in enumerate(pages))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s '
            'office:mimetype="application/vnd.oasis.opendocument.presentation">'
            '<office:automatic-styles>'
            '<style:page-layout style:name="PM1"><style:page-layout-properties fo:page-width="25.4cm" '
            'fo:page-height="19.05cm" style:print-orientation="landscape"/></style:page-layout>'
            '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" '
            'draw:fill-color="#3465a4" draw:stroke="solid" svg:stroke-color="#000000"/></style:style>'
            '<style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="solid" '
            'draw:fill-color="#ff8000" draw:stroke="none"/></style:style>'
            '</office:automatic-styles><office:master-styles>'
            '<style:master-page style:name="Default" style:page-layout-name="PM1"/>'
            '</office:master-styles><office:body><office:presentation>%s</office:presentation></office:body>'
            '</office:document>' % (NS, body))


def fodt(png_data):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s '
            'office:mimetype="application/vnd.oasis.opendocument.text">'
            '<office:automatic-styles>'
            '<style:style style:name="fr1" style:family="graphic"><style:graphic-properties '
            'style:wrap="none" style:vertical-pos="top" style:horizontal-pos="left" '
            'style:vertical-rel="paragraph" style:horizontal-rel="paragraph"/></style:style>'
            '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" '
            'draw:fill-color="#3465a4" style:wrap="run-through" style:run-through="foreground"/></style:style>'
            '</office:automatic-styles><office:body><office:text>'
            '<text:p>Before the picture <draw:frame draw:style-name="fr1" text:anchor-type="as-char" '
            'svg:width="1in" svg:height="0.5in"><draw:image><office:binary-data>%s</office:binary-data>'
            '</draw:image></draw:frame> after the picture.</text:p>'
            '<text:p><draw:frame text:anchor-type="paragraph" svg:x="1in" svg:y="0.2in" svg:width="2in" '
            'svg:height="0.6in"><draw:text-box><text:p>Text in a box</text:p></draw:text-box></draw:frame>'
            'A paragraph with a text box.</text:p>'
            '<text:p><draw:rect draw:style-name="gr1" text:anchor-type="paragraph" svg:x="3in" svg:y="0.1in" '
            'svg:width="1in" svg:height="0.5in"/>A paragraph with a rectangle.</text:p>'
            '</office:text></office:body></office:document>' % (NS, base64.b64encode(png_data).decode()))


def convert(tmp, name, text, ext):
    src = os.path.join(tmp, name)
    with open(src, "w", encoding="utf-8") as f:
        f.write(text)
    profile = "file://" + os.path.join(tmp, "profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", ext,
                    "--outdir", tmp, src], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(tmp, os.path.splitext(name)[0] + "." + ext)


def write_cfb(path, streams):
    """A compound file of top-level streams (name -> bytes), version 3: streams
    below 4096 bytes in the mini stream, the rest in 512-byte sectors."""
    SEC, MINI, END, FREE, FATSECT = 512, 64, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    names = sorted(streams, key=lambda n: (len(n), n.upper()))
    mini_data, mini_fat, big = b"", [], []
    starts = {}
    for n in names:
        d = streams[n]
        if len(d) < 4096:
            first = len(mini_data) // MINI
            count = max(1, -(-len(d) // MINI)) if d else 0
            starts[n] = first if d else END
            mini_fat += [first + i + 1 for i in range(count - 1)] + ([END] if count else [])
            mini_data += d.ljust(count * MINI, b"\0")
        else:
            big.append(n)
    # Sector plan: directory, mini stream, big streams, mini FAT, FAT.
    entries = 1 + len(names)
    dir_secs = -(-entries * 128 // SEC)
    mini_secs = -(-len(mini_data) // SEC)
    big_secs = [-(-len(streams[n]) // SEC) for n in big]
    minifat_secs = -(-len(mini_fat) * 4 // SEC)
    used = dir_secs + mini_secs + sum(big_secs) + minifat_secs
    fat_secs = 1
    while (used + fat_secs) * 4 > fat_secs * SEC:
        fat_secs += 1
    assert fat_secs <= 109
    fat, chain_start = [], {}

    def chain(count):
        first = len(fat)
        fat.extend([first + i + 1 for i in range(count - 1)] + [END])
        return first

    dir_start = chain(dir_secs)
    mini_start = chain(mini_secs) if mini_secs else END
    for n, c in zip(big, big_secs):
        chain_start[n] = chain(c)
    minifat_start = chain(minifat_secs) if minifat_secs else END
    fat_start = len(fat)
    fat.extend([FATSECT] * fat_secs)
    fat.extend([FREE] * (fat_secs * SEC // 4 - len(fat)))

    def entry(name, kind, start, size, child=FREE, right=FREE):
        raw = name.encode("utf-16le") + b"\0\0" if name else b""
        return (raw.ljust(64, b"\0") + struct.pack("<HBBIII", len(raw), kind, 1, FREE, right, child) +
                b"\0" * 16 + b"\0" * 4 + b"\0" * 16 + struct.pack("<IIi", start, size, 0))

    d = entry("Root Entry", 5, mini_start, len(mini_data), child=1 if names else FREE)
    for i, n in enumerate(names):
        start = chain_start.get(n, starts.get(n))
        d += entry(n, 2, start, len(streams[n]), right=i + 2 if i + 1 < len(names) else FREE)
    d = d.ljust(dir_secs * SEC, b"\0")
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
              b"\0" * 6 + struct.pack("<IIIIIIIII", 0, fat_secs, dir_start, 0, 4096, minifat_start, minifat_secs,
                                      END, 0))
    header += b"".join(struct.pack("<I", fat_start + i) for i in range(fat_secs))
    header += struct.pack("<I", FREE) * (109 - fat_secs)
    body = d + mini_data.ljust(mini_secs * SEC, b"\0")
    for n, c in zip(big, big_secs):
        body += streams[n].ljust(c * SEC, b"\0")
    body += b"".join(struct.pack("<I", v) for v in mini_fat).ljust(minifat_secs * SEC, b"\xff")
    body += b"".join(struct.pack("<I", v) for v in fat)
    with open(path, "wb") as f:
        f.write(header + body)


def compact(src, dest, patch=None):
    """src rewritten without its summary streams (LibreOffice puts a large preview
    picture there); patch may change the streams first."""
    with olefile.OleFileIO(src) as ole:
        streams = {e[0]: ole.openstream(e).read() for e in ole.listdir() if len(e) == 1}
    for n in ("\x05SummaryInformation", "\x05DocumentSummaryInformation"):
        streams.pop(n, None)
    if patch:
        patch(streams)
    write_cfb(dest, streams)


def incremental_edit(streams):
    """Appends a changed copy of slide 1, a persist directory naming it and a user
    edit that points back at the first, as an incremental save does."""
    user = bytearray(streams["Current User"])
    main = bytearray(streams["PowerPoint Document"])
    (edit,) = struct.unpack_from("<I", user, 16)
    fields = list(struct.unpack_from("<IHBBIIIIHH", main, edit + 8))
    directory, persist_doc = fields[5], fields[6]
    offsets = {}
    p, end = directory + 8, directory + 8 + struct.unpack_from("<I", main, directory + 4)[0]
    while p < end:
        (w,) = struct.unpack_from("<I", main, p)
        for i in range(w >> 20):
            offsets[(w & 0xFFFFF) + i] = struct.unpack_from("<I", main, p + 4 + 4 * i)[0]
        p += 4 + 4 * (w >> 20)
    # The first slide persist atom of the slide list (instance 0).
    p = offsets[persist_doc] + 8
    while True:
        vi, kind, length = struct.unpack_from("<HHI", main, p)
        if kind == 4080 and vi == 0x000F:
            slide_id = struct.unpack_from("<I", main, p + 16)[0]
            break
        p += 8 + length
    at = offsets[slide_id]
    length = struct.unpack_from("<I", main, at + 4)[0]
    slide = bytes(main[at:at + 8 + length]).replace("Slide 1 title".encode("utf-16le"),
                                                    "Slide 1 TITLE".encode("utf-16le"))
    new_slide = len(main)
    main += slide
    new_dir = len(main)
    main += struct.pack("<HHII", 0, 6002, 8, slide_id | (1 << 20)) + struct.pack("<I", new_slide)
    new_edit = len(main)
    fields[4], fields[5] = edit, new_dir
    main += struct.pack("<HHI", 0, 4085, 28) + struct.pack("<IHBBIIIIHH", *fields)
    struct.pack_into("<I", user, 16, new_edit)
    streams["Current User"] = bytes(user)
    streams["PowerPoint Document"] = bytes(main)


def encrypted_edit(streams):
    """Appends a user edit in its 32-byte form, the last word naming the persist
    object of an encryption session, and makes it the current one."""
    user = bytearray(streams["Current User"])
    main = bytearray(streams["PowerPoint Document"])
    (edit,) = struct.unpack_from("<I", user, 16)
    fields = list(struct.unpack_from("<IHBBIIIIHH", main, edit + 8))
    fields[4] = edit
    new_edit = len(main)
    main += struct.pack("<HHI", 0, 4085, 32) + struct.pack("<IHBBIIIIHHI", *fields, 99)
    struct.pack_into("<I", user, 16, new_edit)
    streams["Current User"] = bytes(user)
    streams["PowerPoint Document"] = bytes(main)


def blips(path):
    """Type and offset of each blip record of the "Pictures" stream."""
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream("Pictures").read()
    out, p = [], 0
    while p + 8 <= len(data):
        ver, kind, length = struct.unpack_from("<HHI", data, p)
        out.append({"type": kind, "offset": p, "length": length})
        p += 8 + length
    return out


def slide_texts(path):
    """Per slide container (type 1006) of the main stream, its UTF-16 and byte text atoms."""
    with olefile.OleFileIO(path) as ole:
        data = ole.openstream("PowerPoint Document").read()

    def atoms(p, end, out):
        while p + 8 <= end:
            vi, kind, length = struct.unpack_from("<HHI", data, p)
            if kind == 4000:
                out.append(data[p + 8:p + 8 + length].decode("utf-16le"))
            elif kind == 4008:
                out.append(data[p + 8:p + 8 + length].decode("latin-1"))
            elif vi & 0xF == 0xF:
                atoms(p + 8, p + 8 + length, out)
            p += 8 + length

    slides, p = [], 0
    while p + 8 <= len(data):
        vi, kind, length = struct.unpack_from("<HHI", data, p)
        if kind == 1006:
            texts = []
            atoms(p + 8, p + 8 + length, texts)
            slides.append(texts)
        p += 8 + length
    return slides


def md5(b):
    return hashlib.md5(b).hexdigest()


def deck_pages(count, png_a, jpg):
    pages = []
    for i in range(count):
        n = i + 1
        body = title("Slide %d title" % n)
        if n % 5 == 1:
            body += bullets(["First point %d" % n, "Second point %d" % n, "Third point %d" % n])
        elif n % 5 == 2:
            body += shape("rectangle", "gr1", "2cm", "5cm", "8cm", "4cm", "Box %d" % n)
            body += shape("ellipse", "gr2", "12cm", "5cm", "8cm", "6cm")
        elif n % 5 == 3:
            body += bullets(["Picture follows %d" % n], h="2cm") + image(png_a, "4cm", "7cm", "8cm", "4cm")
        elif n % 5 == 4:
            body += image(jpg, "4cm", "5cm", "12cm", "6cm") + shape("diamond", "gr2", "17cm", "5cm", "6cm", "6cm")
        else:
            body += bullets(["Last point %d" % n, "Closing %d" % n])
        pages.append(body)
    return pages


def field_pages(png_a):
    box = ('<draw:frame svg:x="2cm" svg:y="14cm" svg:width="12cm" svg:height="2cm"><draw:text-box>'
           '<text:p>Slide <text:page-number>1</text:page-number> of three</text:p></draw:text-box></draw:frame>')
    turned = ('<draw:frame draw:transform="rotate (1.5707963267949) translate (4cm 11cm)" svg:width="6cm" '
              'svg:height="3cm"><draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
              % base64.b64encode(png_a).decode())
    pictures = ["", image(png_a, "2cm", "4cm", "6cm", "6cm"), turned]
    return [title("Numbered %d" % (i + 1)) + box + pictures[i] for i in range(3)]


def main():
    big = sys.argv[sys.argv.index("--big") + 1] if "--big" in sys.argv else None
    only = [a for a in sys.argv[1:] if not a.startswith("--") and a != big]
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        png_a = png(24, 12, (0x20, 0x90, 0x40))
        if not only or "fields.ppt" in only:
            path = convert(tmp, "fields.fodp", fodp(field_pages(png_a)), "ppt")
            compact(path, os.path.join(OUT, "fields.ppt"))
        if only:
            return
        jpg = jpeg(tmp)
        meta = wmf()
        if big:
            path = convert(tmp, "deck200.fodp", fodp(deck_pages(200, png_a, jpg)), "ppt")
            compact(path, os.path.join(big, "deck200.ppt"))
            return
        pics = [image(png_a, "1cm", "1cm", "6cm", "3cm"), image(jpg, "8cm", "1cm", "8cm", "4cm"),
                image(meta, "1cm", "8cm", "10cm", "5cm")]
        for name, data in (("source.png", png_a), ("source.jpg", jpg), ("source.wmf", meta)):
            with open(os.path.join(OUT, name), "wb") as f:
                f.write(data)
        path = convert(tmp, "pictures.fodp", fodp(["".join(pics)]), "ppt")
        compact(path, os.path.join(OUT, "pictures.ppt"))
        with open(os.path.join(OUT, "pictures.json"), "w") as f:
            json.dump({"png": {"md5": md5(png_a), "size": len(png_a)}, "jpeg": {"md5": md5(jpg), "size": len(jpg)},
                       "wmf": {"md5": md5(meta), "size": len(meta)}, "blips": blips(path)}, f, indent=1)

        kinds = ["right-arrow", "star5", "can", "smiley", "forbidden", "heart", "cloud", "sun"]
        page = "".join(shape(k, "gr1" if i % 2 else "gr2", "%dcm" % (1 + 3 * (i % 8)), "1cm", "2.5cm", "2.5cm")
                       for i, k in enumerate(kinds))
        page += ('<draw:polygon draw:style-name="gr1" svg:x="1cm" svg:y="5cm" svg:width="6cm" svg:height="5cm" '
                 'svg:viewBox="0 0 6000 5000" draw:points="0,5000 3000,0 6000,5000 3000,3500"/>'
                 '<draw:path draw:style-name="gr2" svg:x="9cm" svg:y="5cm" svg:width="6cm" svg:height="5cm" '
                 'svg:viewBox="0 0 6000 5000" svg:d="M0 2500 C 1000 0 2000 0 3000 2500 S 5000 5000 6000 2500 '
                 'L 6000 5000 L 0 5000 Z"/>'
                 '<draw:line draw:style-name="gr1" svg:x1="17cm" svg:y1="5cm" svg:x2="24cm" svg:y2="10cm"/>')
        path = convert(tmp, "shapes.fodp", fodp([page]), "ppt")
        compact(path, os.path.join(OUT, "shapes.ppt"))

        path = convert(tmp, "deck.fodp", fodp(deck_pages(5, png_a, jpg)), "ppt")
        compact(path, os.path.join(OUT, "deck.ppt"))
        with open(os.path.join(OUT, "deck.text.txt"), "w", encoding="utf-8", newline="") as f:
            f.write("".join("\n".join(t.replace("\r", "\n") for t in texts) + "\n\f" for texts in slide_texts(path)))
        with open(os.path.join(OUT, "deck.json"), "w") as f:
            json.dump({"png": md5(png_a), "jpeg": md5(jpg), "titles": ["Slide %d title" % (i + 1) for i in range(5)]},
                      f, indent=1)

        compact(path, os.path.join(OUT, "deck-incremental.ppt"), incremental_edit)
        compact(path, os.path.join(OUT, "deck-encrypted-edit.ppt"), encrypted_edit)

        enc = os.path.join(OUT, "deck-encrypted.ppt")
        shutil.copy(os.path.join(OUT, "deck.ppt"), enc)
        with olefile.OleFileIO(enc, write_mode=True) as ole:
            user = bytearray(ole.openstream("Current User").read())
            user[12:16] = struct.pack("<I", 0xF3D1C4DF)
            ole.write_stream("Current User", bytes(user))

        path = convert(tmp, "drawing.fodt", fodt(png(96, 48, (0xC0, 0x30, 0x30))), "doc")
        compact(path, os.path.join(OUT, "drawing.doc"))


if __name__ == "__main__":
    main()
