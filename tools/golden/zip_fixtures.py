#!/usr/bin/python3
"""Writes the zip reader's fixtures under tests/fixtures/zip/: archives made by
python3's zipfile (stored, deflated, data descriptors from an unseekable output,
a cp437 name, the deflated one in the 64-bit form of tools/gen/zip_bombs.py) and
by zip (Debian's zip package), and entries.tsv listing each entry's size and
CRC-32 as python computes them from the data written.

    tools/golden/zip_fixtures.py
"""
import io
import os
import subprocess
import tempfile
import zipfile
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "zip")
sys.path.insert(0, os.path.join(ROOT, "tools", "gen"))
from zip_bombs import zip64_form  # noqa: E402


def payloads():
    text = b"".join(b"line %d of a generated page, with words to compress\n" % i for i in range(400))
    noise = bytes((i * 2654435761) >> 13 & 0xFF for i in range(3000))
    return {"word/document.xml": b"<?xml version='1.0'?><w:document/>", "media/noise.bin": noise,
            "text/page.txt": text, "empty.txt": b"", "caf\u00e9/\u65e5\u672c.txt": "utf-8 name".encode()}


class Unseekable(io.RawIOBase):
    def __init__(self):
        self.out = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.out += b
        return len(b)


def main():
    os.makedirs(OUT, exist_ok=True)
    entries = []
    data = payloads()
    for fname, method in (("python-deflated.zip", zipfile.ZIP_DEFLATED), ("python-stored.zip", zipfile.ZIP_STORED)):
        with zipfile.ZipFile(os.path.join(OUT, fname), "w", method) as z:
            for name, b in data.items():
                z.writestr(name, b)
                entries.append((fname, name, b))
    with open(os.path.join(OUT, "python-deflated.zip"), "rb") as f:
        wide = zip64_form(f.read())
    with open(os.path.join(OUT, "python-zip64.zip"), "wb") as f:
        f.write(wide)
    with zipfile.ZipFile(io.BytesIO(wide)) as z:
        for info in z.infolist():
            entries.append(("python-zip64.zip", info.filename, z.read(info)))
    u = Unseekable()
    with zipfile.ZipFile(u, "w", zipfile.ZIP_DEFLATED) as z:
        for name, b in data.items():
            z.writestr(name, b)
            entries.append(("python-descriptors.zip", name, b))
    with open(os.path.join(OUT, "python-descriptors.zip"), "wb") as f:
        f.write(u.out)
    # A name in code page 437 (no UTF-8 flag), made by patching a same-length name.
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("olX.txt", b"cp437 name")
    raw = buf.getvalue().replace(b"olX.txt", "ol\u00e9.txt".encode("cp437"))
    with open(os.path.join(OUT, "python-cp437.zip"), "wb") as f:
        f.write(raw)
    with zipfile.ZipFile(io.BytesIO(raw)) as z:
        for info in z.infolist():
            entries.append(("python-cp437.zip", info.filename, z.read(info)))
    with tempfile.TemporaryDirectory() as tmp:
        for name, b in data.items():
            path = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(path) or tmp, exist_ok=True)
            with open(path, "wb") as f:
                f.write(b)
        target = os.path.join(OUT, "zip-tool.zip")
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["zip", "-q", "-X", "-r", target] + sorted(os.listdir(tmp)), cwd=tmp, check=True)
        with zipfile.ZipFile(target) as z:
            for info in z.infolist():
                if not info.is_dir():
                    entries.append(("zip-tool.zip", info.filename, z.read(info)))
    with open(os.path.join(OUT, "entries.tsv"), "w", encoding="utf-8") as f:
        f.write("# archive\tentry\tsize\tcrc32 (tools/golden/zip_fixtures.py)\n")
        for archive, name, b in entries:
            f.write("%s\t%s\t%d\t%d\n" % (archive, name, len(b), zlib.crc32(b)))


if __name__ == "__main__":
    main()
