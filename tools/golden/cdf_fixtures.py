#!/usr/bin/python3
"""Writes the compound-file reader's fixtures under tests/fixtures/cdf/: files from
a small compound-file writer here (512- and 4,096-byte sectors, a storage with a
stream inside, a free entry in the middle of the directory, streams just under
and at the mini-stream cut-off) and, when soffice is there, a .doc
saved by LibreOffice (its CSV import fails headless here, so no .xls); then entries.tsv with every stream python3-olefile lists
(path, size, CRC-32 of olefile's bytes).

    tools/golden/cdf_fixtures.py
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

import olefile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "cdf")
FREESECT, ENDOFCHAIN, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC
CUTOFF = 4096


def payload(n, seed):
    return bytes((i * 131 + seed * 17 + (i >> 7)) & 0xFF for i in range(n))


def write_cdf(path, shift, streams, storage_streams):
    """streams: [(name, bytes)] at the top; storage_streams: [(name, bytes)] inside
    the storage "Sub". A free directory entry stands between the top streams."""
    S = 1 << shift
    mini = 64
    sectors = []  # sector contents
    fat = []

    def alloc_chain(data):
        if not data:
            return ENDOFCHAIN
        first = len(sectors)
        chunks = [data[i:i + S] for i in range(0, len(data), S)]
        for k, c in enumerate(chunks):
            sectors.append(c.ljust(S, b"\0"))
            fat.append(len(sectors) if k + 1 < len(chunks) else ENDOFCHAIN)
        return first

    ministream = bytearray()
    minifat = []

    def alloc_mini(data):
        if not data:
            return ENDOFCHAIN
        first = len(ministream) // mini
        chunks = [data[i:i + mini] for i in range(0, len(data), mini)]
        for k, c in enumerate(chunks):
            ministream.extend(c.ljust(mini, b"\0"))
            minifat.append(first + k + 1 if k + 1 < len(chunks) else ENDOFCHAIN)
        return first

    # Directory: 0 root, then the top streams with a free entry after the first,
    # then the storage and its streams.
    entries = [None]
    top = []
    for i, (name, data) in enumerate(streams):
        top.append(len(entries))
        entries.append([name, 2, data])
        if i == 0:
            entries.append(None)  # free entry
    sub = len(entries)
    entries.append(["Sub", 1, b""])
    inner = []
    for name, data in storage_streams:
        inner.append(len(entries))
        entries.append([name, 2, data])
    starts = {}
    for i, e in enumerate(entries):
        if e and e[1] == 2:
            starts[i] = alloc_chain(e[2]) if len(e[2]) >= CUTOFF else alloc_mini(e[2])
    ministart = alloc_chain(bytes(ministream))
    minifat_bytes = b"".join(struct.pack("<I", v) for v in minifat)
    minifat_start = alloc_chain(minifat_bytes)
    minifat_count = (len(minifat_bytes) + S - 1) // S

    def dirent(name, kind, left, right, child, start, size):
        n = name.encode("utf-16-le")
        return (n.ljust(64, b"\0") + struct.pack("<HBB", len(n) + 2 if name else 0, kind, 1) +
                struct.pack("<iii", left, right, child) + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16 +
                struct.pack("<IQ", start & 0xFFFFFFFF, size))

    def chain_links(ids):
        # A right-sibling chain: each entry's right sibling is the next.
        return {ids[k]: (ids[k + 1] if k + 1 < len(ids) else -1) for k in range(len(ids))}

    tops = top + [sub]
    right = chain_links(tops)
    right.update(chain_links(inner))
    blobs = []
    for i, e in enumerate(entries):
        if i == 0:
            blobs.append(dirent("Root Entry", 5, -1, -1, tops[0], ministart if ministream else ENDOFCHAIN,
                                len(ministream)))
        elif e is None:
            blobs.append(b"\0" * 64 + struct.pack("<HBB", 0, 0, 0) + struct.pack("<iii", -1, -1, -1) + b"\0" * 36 +
                         struct.pack("<iQ", 0, 0))
        elif e[1] == 1:
            blobs.append(dirent(e[0], 1, -1, right[i], inner[0] if inner else -1, 0, 0))
        else:
            blobs.append(dirent(e[0], 2, -1, right.get(i, -1), -1, starts[i], len(e[2])))
    directory = b"".join(blobs)
    dir_start = alloc_chain(directory.ljust(((len(directory) + S - 1) // S) * S, b"\0"))
    # FAT sectors at the end, enough to map every sector including themselves,
    # then the DIFAT sectors listing the FAT sectors past the header's 109.
    per = S // 4
    nfat = 1
    while True:
        ndif = max(0, -(-(nfat - 109) // (per - 1)))
        if nfat * per >= len(sectors) + nfat + ndif:
            break
        nfat += 1
    fat_ids = list(range(len(sectors), len(sectors) + nfat))
    dif_ids = list(range(len(sectors) + nfat, len(sectors) + nfat + ndif))
    fat.extend([FATSECT] * nfat + [DIFSECT] * ndif)
    fat.extend([FREESECT] * (nfat * per - len(fat)))
    fat_bytes = b"".join(struct.pack("<I", v) for v in fat)
    for k in range(nfat):
        sectors.append(fat_bytes[k * S:(k + 1) * S])
    for k in range(ndif):
        ids = fat_ids[109 + k * (per - 1):109 + (k + 1) * (per - 1)]
        ids += [FREESECT] * (per - 1 - len(ids)) + [dif_ids[k + 1] if k + 1 < ndif else ENDOFCHAIN]
        sectors.append(b"".join(struct.pack("<I", v) for v in ids))
    difat = fat_ids[:109] + [FREESECT] * (109 - min(nfat, 109))
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3 if shift == 9 else 4, 0xFFFE, shift, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, nfat, dir_start, 0, CUTOFF,
                          minifat_start if minifat else ENDOFCHAIN, minifat_count,
                          dif_ids[0] if ndif else ENDOFCHAIN, ndif) +
              b"".join(struct.pack("<I", v) for v in difat))
    with open(path, "wb") as f:
        f.write(header.ljust(S, b"\0"))
        for s in sectors:
            f.write(s)


def main():
    os.makedirs(OUT, exist_ok=True)
    streams = [("Workbook", payload(9000, 1)), ("small", payload(10, 2)), ("under", payload(CUTOFF - 1, 3)),
               ("at", payload(CUTOFF, 4)), ("empty", b"")]
    inner = [("Book", payload(300, 5)), ("Big", payload(5000, 6))]
    write_cdf(os.path.join(OUT, "writer-512.cfb"), 9, streams, inner)
    write_cdf(os.path.join(OUT, "writer-4096.cfb"), 12, streams, inner)
    if shutil.which("soffice"):
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "page.html"), "w") as f:
                f.write("<html><body><h1>Compound</h1>" + "<p>Paragraph of text.</p>" * 50 + "</body></html>")
            subprocess.run(["soffice", "--headless", "--convert-to", "doc:MS Word 97", "--outdir", OUT,
                            os.path.join(tmp, "page.html")], check=True, capture_output=True)
    with open(os.path.join(OUT, "entries.tsv"), "w") as out:
        out.write("# file\tpath\tsize\tcrc32 (python3-olefile, tools/golden/cdf_fixtures.py)\n")
        for name in sorted(os.listdir(OUT)):
            if name.endswith(".tsv"):
                continue
            with olefile.OleFileIO(os.path.join(OUT, name)) as ole:
                for path in ole.listdir(streams=True, storages=False):
                    data = ole.openstream(path).read()
                    out.write("%s\t%s\t%d\t%d\n" % (name, "/".join(path), len(data), zlib.crc32(data)))


if __name__ == "__main__":
    main()
