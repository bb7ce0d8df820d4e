#!/usr/bin/python3
"""Writes zip packages made to hurt: parts that inflate a thousand times past
what they hold, and archives in the 64-bit form (zip64).

    tools/gen/zip_bombs.py                the small fuzz seeds (a few KB each)
    tools/gen/zip_bombs.py --full DIR     the full-size files for checks by hand

The seeds go to fuzz/seeds/<target>/ of the targets that read whole packages:
  bomb-ratio  an 8 MiB part at about 1,010:1 (the package limits refuse it unread;
              the bare zip reader inflates it)
  zip64       a small package with every size, offset and count in the 64-bit
              form, as writers lay out entries past 4 GB
The tests make their larger bombs themselves (tests/zip/zipbomb.h).

--full writes, with python's zipfile (streaming, deflate level 9):
  bomb.docx, bomb.xlsx, bomb.pptx, bomb.epub, bomb.ods
              about 0.97 MB each, the main part inflating to 950 MB
  big.docx    an honest document whose text runs to 5 GiB (zip64, about 60 MB;
              a minute to write), too large to read
"""
import io
import os
import struct
import sys
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SEEDS = os.path.join(ROOT, "fuzz", "seeds")
MIB = 1 << 20

# The smallest parts each format needs to reach its main part.
PACKAGES = {
    "docx": ("word/document.xml",
             '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
             "<w:body><w:p><w:r><w:t>", "</w:t></w:r></w:p></w:body></w:document>",
             {"[Content_Types].xml": '<Types><Default Extension="xml" ContentType="application/xml"/></Types>',
              "_rels/.rels": '<Relationships><Relationship Id="rId1" Type="officeDocument" '
                             'Target="word/document.xml"/></Relationships>'}),
    "xlsx": ("xl/sharedStrings.xml", "<sst><si><t>", "</t></si></sst>",
             {"[Content_Types].xml": '<Types><Default Extension="xml" ContentType="application/xml"/></Types>',
              "xl/workbook.xml": '<workbook><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
              "xl/_rels/workbook.xml.rels": '<Relationships><Relationship Id="rId1" Type="worksheet" '
                                            'Target="worksheets/sheet1.xml"/></Relationships>',
              "xl/worksheets/sheet1.xml": '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row>'
                                          "</sheetData></worksheet>"}),
    "pptx": ("ppt/slides/slide1.xml", "<p:sld><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>",
             "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>",
             {"ppt/presentation.xml": '<p:presentation><p:sldMasterIdLst/><p:sldIdLst><p:sldId r:id="rId2"/>'
                                      '</p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/></p:presentation>',
              "ppt/_rels/presentation.xml.rels": '<Relationships><Relationship Id="rId2" Type="slide" '
                                                 'Target="slides/slide1.xml"/></Relationships>'}),
    "epub": ("OEBPS/ch1.xhtml", "<html><body><p>", "</p></body></html>",
             {"mimetype": "application/epub+zip",
              "META-INF/container.xml": '<container><rootfiles><rootfile full-path="OEBPS/content.opf"/>'
                                        "</rootfiles></container>",
              "OEBPS/content.opf": '<package><manifest><item id="c1" href="ch1.xhtml" '
                                   'media-type="application/xhtml+xml"/></manifest>'
                                   '<spine><itemref idref="c1"/></spine></package>'}),
    "ods": ("content.xml", "<office:document-content><office:body><office:spreadsheet><table:table>"
                           "<table:table-row><table:table-cell><text:p>",
            "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet>"
            "</office:body></office:document-content>",
            {"mimetype": "application/vnd.oasis.opendocument.spreadsheet"}),
}


def block(noise):
    """1 MiB of "a" with `noise` letters spread through it: 0 packs at about
    1,010:1, 16 at about 980:1."""
    b = bytearray(b"a" * MIB)
    for i in range(noise):
        b[(i * 2654435761) % MIB] = ord("b") + i % 24
    return bytes(b)


def write_package(target, kind, blocks, chunk, zip64=False, level=9):
    """A package of `kind` whose main part holds `blocks` copies of `chunk`."""
    main, head, tail, others = PACKAGES[kind]
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
        for name, text in others.items():
            z.writestr(name, text)
        with z.open(main, "w", force_zip64=zip64) as f:
            f.write(head.encode())
            for _ in range(blocks):
                f.write(chunk)
            f.write(tail.encode())


def zip64_form(data):
    """The archive `data` rewritten with every size and offset of its central
    directory in the 64-bit extension, and the 64-bit end records."""
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        infos = z.infolist()
    out, central = bytearray(), bytearray()
    for info in infos:
        start = info.header_offset
        name_len, extra_len = struct.unpack_from("<HH", data, start + 26)
        body = data[start + 30 + name_len + extra_len:start + 30 + name_len + extra_len + info.compress_size]
        offset = len(out)
        name = info.filename.encode()
        local_extra = struct.pack("<HHQQ", 1, 16, info.file_size, info.compress_size)
        utf8 = info.flag_bits & 0x800
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, utf8, info.compress_type, 0, 0x5821, info.CRC,
                           0xFFFFFFFF, 0xFFFFFFFF, len(name), len(local_extra)) + name + local_extra + body
        extra = struct.pack("<HHQQQ", 1, 24, info.file_size, info.compress_size, offset)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 45, utf8, info.compress_type, 0, 0x5821,
                               info.CRC, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0o100644 << 16,
                               0xFFFFFFFF) + name + extra
    cd_offset = len(out)
    out += central
    end64 = len(out)
    out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, len(infos), len(infos), len(central), cd_offset)
    out += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    # Python's own reader is the check that the form is the standard's.
    with zipfile.ZipFile(io.BytesIO(bytes(out))) as z:
        assert z.testzip() is None
        assert [i.file_size for i in z.infolist()] == [i.file_size for i in infos]
    return bytes(out)


def package_bytes(kind, blocks, noise, zip64=False):
    buf = io.BytesIO()
    write_package(buf, kind, blocks, block(noise))
    data = buf.getvalue()
    return zip64_form(data) if zip64 else data


def write_seed(target, name, data, folder=SEEDS):
    path = os.path.join(folder, target, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def seeds():
    ratio_bomb = package_bytes("docx", 8, 0)
    small = package_bytes("docx", 0, 0, zip64=True)
    for target in ("zipfile", "zippackage"):
        write_seed(target, "bomb-ratio", ratio_bomb)
        write_seed(target, "zip64", small)
    write_seed("formatqualifier", "zip64", small)
    # The book target reads a flag byte first.
    write_seed("epub", "bomb-ratio", b"\0" + package_bytes("epub", 8, 0))
    write_seed("epub", "zip64", b"\0" + package_bytes("epub", 0, 0, zip64=True))


def full(folder):
    os.makedirs(folder, exist_ok=True)
    for kind in PACKAGES:
        path = os.path.join(folder, "bomb." + kind)
        # 906 MiB (950 MB) at about 980:1, the file about 0.97 MB.
        write_package(path, kind, 906, block(16))
        print(path, os.path.getsize(path))
    path = os.path.join(folder, "big.docx")
    # Lines of prose, repeating within deflate's window as long documents do.
    lines = b"".join(b"Line %d of a long report, with words that repeat from page to page.\n" % i
                     for i in range(60))
    write_package(path, "docx", 5 * 1024, lines * (MIB // len(lines)), zip64=True, level=1)
    print(path, os.path.getsize(path))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--full":
        full(sys.argv[2])
    elif len(sys.argv) == 1:
        seeds()
    else:
        sys.exit(__doc__)
