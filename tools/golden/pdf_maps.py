#!/usr/bin/python3
"""Writes tests/pdf/golden/maps.txt: what other tools read from the PDF fixtures'
character maps and colour spaces, for PDFMaps.FixturesMatchTheReferenceTools.

  tounicode FILE OBJ CODEBYTES   a ToUnicode stream; CODEBYTES from its first codespace range
  c CODE TEXT                    one code of it as python3-pdfminer's cid2unichr (hex, UTF-16BE)
  encoding FILE OBJ V0 ... V255  an Encoding dictionary: pdfminer's EncodingDB for its base and
                                 Differences (Unicode value of each code, 0 for none)
  agl NAME VALUE                 fontTools.agl.toUnicode of a "uni"/"u" glyph name (UTF-16BE hex, - for none)
  image FILE OBJ COLOR COMP      pdfimages -list of an image XObject
  palette FILE OBJ HEX           the lookup bytes of an Indexed image space (qpdf)
  tint FILE OBJ T ARGB           a Separation space at tint T/255: the tint transform evaluated by
                                 ghostscript (type 4) or by python (types 0 and 2), its outputs
                                 through the device space of their count

Needs python3-pdfminer, python3-fonttools, poppler-utils, qpdf, ghostscript.
"""
import io
import json
import math
import re
import subprocess
import sys
import zlib
from pathlib import Path

from fontTools import agl
from pdfminer.cmapdb import CMapParser, FileUnicodeMap
from pdfminer.encodingdb import EncodingDB
from pdfminer.psparser import PSLiteral

ROOT = Path(__file__).resolve().parents[2]
FIX = ROOT / "tests/fixtures/pdf"
FILES = ["groff-flat.pdf", "pango-dejavu-flat.pdf", "pango-cantarell-flat.pdf", "rsvg-flat.pdf",
         "ps2pdf-encoding.pdf", "ps2pdf-colors.pdf", "script-separations.pdf", "img2pdf-palette.pdf",
         "img2pdf-gray.pdf", "img2pdf-icc.pdf", "img2pdf-cmyk.pdf", "tiff2pdf-palette.pdf",
         "img2pdf-flat.pdf", "tiff2pdf-flat.pdf"]


def qpdf_objects(path):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                          "--decode-level=generalized", str(path)], capture_output=True, check=True).stdout
    objs = {}
    for key, v in json.loads(out)["qpdf"][1].items():
        m = re.match(r"obj:(\d+) 0 R", key)
        if m:
            objs[int(m.group(1))] = v
    return objs


def ref(v):
    return int(v.split()[0]) if isinstance(v, str) and v.endswith(" R") else None


def deref(objs, v):
    n = ref(v)
    while n is not None:
        o = objs.get(n, {})
        v = o.get("value", o.get("stream"))
        n = ref(v)
    return v


def stream_data(objs, n):
    import base64
    return base64.b64decode(objs[n]["stream"]["data"])


def utf16hex(s):
    return s.encode("utf-16-be").hex().upper() if s else "-"


def cmyk_formula(c_, m_, y_, k_):
    c, m, y, k = 255 - c_, 255 - m_, 255 - y_, 1 - k_ / 255
    r = math.trunc((80 + 0.5882 * c - 0.3529 * m - 0.1373 * y + 0.00185 * c * m + 0.00046 * y * c) * k)
    g = math.trunc((66 - 0.1961 * c + 0.2745 * m - 0.0627 * y + 0.00215 * c * m + 0.00008 * y * c + 0.00062 * y * m) * k)
    b = math.trunc((86 - 0.3255 * c - 0.1569 * m + 0.1647 * y + 0.00046 * c * m + 0.00123 * y * c + 0.00215 * y * m) * k)
    cl = lambda v: max(0, min(255, v))
    return 0xFF000000 | cl(r) << 16 | cl(g) << 8 | cl(b)


def to_byte(v):
    return int(round(max(0.0, min(1.0, v)) * 255))


def outputs_to_argb(out):
    q = [to_byte(v) for v in out]
    if len(q) == 1:
        return 0xFF000000 + q[0] * 0x010101
    if len(q) == 3:
        return 0xFF000000 | q[0] << 16 | q[1] << 8 | q[2]
    if len(q) == 4:
        return cmyk_formula(*q)
    return None


def gs_calculator(program, x):
    r = subprocess.run(["gs", "-q", "-dNODISPLAY", "-dNOSAFER", "-c",
                        "%r %s exec count array astore {==} forall quit" % (x, program)],
                       capture_output=True, text=True, check=True).stdout.split()
    return [float(v) for v in r]


def evaluate(objs, fn, x):
    n = ref(fn)
    if n is not None and "stream" in objs[n]:
        d = objs[n]["stream"]["dict"]
        kind = d.get("/FunctionType")
        if kind == 4:
            return gs_calculator(stream_data(objs, n).decode("latin-1"), x)
        if kind == 0:
            size, bps = d["/Size"][0], d.get("/BitsPerSample", 8)
            rng = d["/Range"]
            nout = len(rng) // 2
            enc = d.get("/Encode", [0, size - 1])
            dec = d.get("/Decode", rng)
            data = stream_data(objs, n)
            dom = d.get("/Domain", [0, 1])
            e = enc[0] + (x - dom[0]) * (enc[1] - enc[0]) / (dom[1] - dom[0])
            e = max(0, min(size - 1, e))
            i0 = int(math.floor(e))
            i1 = min(i0 + 1, size - 1)
            f = e - i0
            assert bps == 8
            res = []
            for j in range(nout):
                s = data[i0 * nout + j] * (1 - f) + data[i1 * nout + j] * f
                v = dec[2 * j] + s * (dec[2 * j + 1] - dec[2 * j]) / 255
                res.append(max(rng[2 * j], min(rng[2 * j + 1], v)))
            return res
        return None
    d = deref(objs, fn)
    if isinstance(d, dict) and d.get("/FunctionType") == 2:
        c0, c1, nexp = d.get("/C0", [0]), d.get("/C1", [1]), d.get("/N", 1)
        return [a + x ** nexp * (b - a) for a, b in zip(c0, c1)]
    return None


def images(path):
    lines = subprocess.run(["pdfimages", "-list", str(path)], capture_output=True, text=True,
                           check=True).stdout.splitlines()[2:]
    for ln in lines:
        f = ln.split()
        if f[2] == "image" and f[10] != "[inline]":
            yield int(f[10]), f[5], int(f[6])


def main():
    out = []
    names = set()
    for name in FILES:
        path = FIX / name
        objs = qpdf_objects(path)
        # ToUnicode maps and Encoding dictionaries.
        for n, o in sorted(objs.items()):
            v = o.get("value")
            if not isinstance(v, dict) or v.get("/Type") != "/Font":
                continue
            tu = ref(v.get("/ToUnicode"))
            if tu is not None:
                data = stream_data(objs, tu)
                m = re.search(rb"begincodespacerange\s*<([0-9A-Fa-f]*)>\s*<([0-9A-Fa-f]*)>", data)
                cb = 1 if m and len(m.group(2)) <= 2 else 2
                cmap = FileUnicodeMap()
                CMapParser(cmap, io.BytesIO(data)).run()
                out.append("tounicode %s %d %d" % (name, tu, cb))
                for code, text in sorted(cmap.cid2unichr.items()):
                    out.append("c %X %s" % (code, utf16hex(text)))
            enc = deref(objs, v.get("/Encoding"))
            if isinstance(enc, dict) and "/Differences" in enc:
                en = ref(v.get("/Encoding"))
                base = enc.get("/BaseEncoding", "/StandardEncoding")[1:]
                diff = []
                for e in enc["/Differences"]:
                    if isinstance(e, str) and e.startswith("/"):
                        diff.append(PSLiteral(e[1:]))
                        names.add(e[1:])
                    else:
                        diff.append(e)
                # Without a BaseEncoding the map has only the Differences.
                table = EncodingDB.get_encoding(base if "/BaseEncoding" in enc else "", diff)
                vals = []
                for code in range(256):
                    t = table.get(code, "")
                    vals.append("%X" % ord(t[0]) if t else "0")
                out.append("encoding %s %d %s" % (name, en, " ".join(vals)))
        # Images.
        for n, color, comp in images(path):
            out.append("image %s %d %s %d" % (name, n, color, comp))
            cs = deref(objs, objs[n]["stream"]["dict"].get("/ColorSpace"))
            if isinstance(cs, list) and cs and cs[0] == "/Indexed":
                look = cs[3]
                if ref(look) is not None and "stream" in objs[ref(look)]:
                    lb = stream_data(objs, ref(look))
                elif isinstance(look, str) and look.startswith("b:"):
                    lb = bytes.fromhex(look[2:])
                else:
                    lb = deref(objs, look).encode("latin-1") if isinstance(deref(objs, look), str) else b""
                    if isinstance(deref(objs, look), str) and deref(objs, look).startswith("u:"):
                        lb = deref(objs, look)[2:].encode("latin-1")
                out.append("palette %s %d %s" % (name, n, lb.hex().upper()))
        # Separation spaces, wherever an indirect array holds one.
        for n, o in sorted(objs.items()):
            v = o.get("value")
            if isinstance(v, list) and len(v) == 4 and v[0] == "/Separation":
                for t in range(0, 256, 15):
                    res = evaluate(objs, v[3], t / 255)
                    argb = outputs_to_argb(res) if res is not None else None
                    if argb is not None:
                        out.append("tint %s %d %d %08X" % (name, n, t, argb))
    for nm in sorted(names | {"uni20AC", "uni20ac", "u2010", "u1F600", "uD800", "uni0416", "u10FFFF", "u110000",
                              "uni004100420043", "u12345678"}):
        if nm.startswith("u"):
            out.append("agl %s %s" % (nm, utf16hex(agl.toUnicode(nm))))
    (ROOT / "tests/pdf/golden/maps.txt").write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
