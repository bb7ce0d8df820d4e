#!/usr/bin/python3
"""Golden object tables of the PDF fixtures, from the reference tool's JSON.

For every tests/fixtures/pdf/*-flat.pdf this writes tests/pdf/golden/<name>.objects:
one line per indirect object, "N G <value>", in a token form the C++ test prints
too (tests/pdf/pdfreal_test.cpp):
  null true false | #<number> | /<hex of the name's bytes> | S:<hex>[|<hex>...]
  (the byte forms a "u:" text may have had) | R:<n>:<g> | [ ... ] |
  << /<hexkey> <value> ... >> (keys sorted, null values left out) |
  STREAM << ... >> D:<md5 of the raw data>:<length>

With --probe PATH (the built tools/pdfprobe) it also checks the engine against the
tool directly: the probe's JSON against qpdf's, and every object written back by
the probe: "qpdf --check" without warnings, qpdf's JSON of the result equal to the
original's (stream data compared filtered), and pdftotext giving the same text.
Needs: qpdf, poppler-utils.
"""
import argparse
import base64
import glob
import hashlib
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def pdfdoc_table():
    enc = {}
    with open(os.path.join(ROOT, "data/fonts/pdfdocencoding.txt")) as f:
        for line in f:
            code, uni = line.split()
            if int(uni, 16):
                enc[chr(int(uni, 16))] = int(code)
    return enc


PDFDOC = pdfdoc_table()


def string_forms(text):
    """The byte forms a qpdf "u:" text can stand for."""
    forms = []
    try:
        forms.append(bytes(PDFDOC[c] if c in PDFDOC else ord(c) for c in text if True))
        if any(ord(c) > 255 and c not in PDFDOC for c in text):
            forms.pop()
    except ValueError:
        pass
    try:
        forms.append(text.encode("latin-1"))
    except UnicodeEncodeError:
        pass
    forms.append(b"\xfe\xff" + text.encode("utf-16-be"))
    forms.append(b"\xef\xbb\xbf" + text.encode("utf-8"))
    seen = []
    for f in forms:
        if f not in seen:
            seen.append(f)
    return seen


def name_bytes(name):
    assert name.startswith("/")
    s, out, i = name[1:], bytearray(), 0
    raw = s.encode("utf-8")
    while i < len(raw):
        if raw[i] == ord("#") and i + 2 < len(raw) + 1 and i + 2 <= len(raw) - 1:
            try:
                out.append(int(raw[i + 1:i + 3], 16))
                i += 3
                continue
            except ValueError:
                pass
        out.append(raw[i])
        i += 1
    return bytes(out)


def number(v):
    if isinstance(v, bool):
        raise TypeError
    return "#" + (str(v) if isinstance(v, int) else repr(float(v)))


def canon(v, out, data=None):
    if v is None:
        out.append("null")
    elif v is True:
        out.append("true")
    elif v is False:
        out.append("false")
    elif isinstance(v, (int, float)):
        out.append(number(v))
    elif isinstance(v, str):
        if v.startswith("/"):
            out.append("/" + name_bytes(v).hex())
        elif v.startswith("u:"):
            out.append("S:" + "|".join(f.hex() for f in string_forms(v[2:])))
        elif v.startswith("b:"):
            out.append("S:" + v[2:].lower())
        elif v.endswith(" R"):
            n, g, _ = v.split()
            out.append(f"R:{n}:{g}")
        else:
            # a number qpdf keeps as text
            out.append(number(float(v)))
    elif isinstance(v, list):
        out.append("[")
        for e in v:
            canon(e, out)
        out.append("]")
    elif isinstance(v, dict):
        out.append("<<")
        for k in sorted(v, key=name_bytes):
            if v[k] is None:
                continue
            out.append("/" + name_bytes(k).hex())
            canon(v[k], out)
        out.append(">>")
    else:
        raise TypeError(repr(v))


def canon_object(entry, drop=("/Length",)):
    out = []
    if "stream" in entry:
        st = entry["stream"]
        raw = base64.b64decode(st.get("data", ""))
        out.append("STREAM")
        # qpdf leaves Length out of a stream's dictionary.
        canon({k: v for k, v in st["dict"].items() if k not in drop}, out)
        out.append(f"D:{hashlib.md5(raw).hexdigest()}:{len(raw)}")
    else:
        canon(entry["value"], out)
    return out


def qpdf_objects(path, decode="none", data="inline"):
    r = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", f"--json-stream-data={data}",
                        f"--decode-level={decode}", path], capture_output=True)
    if r.returncode not in (0, 3):
        raise RuntimeError(r.stderr.decode())
    return json.loads(r.stdout)["qpdf"][1]


def table(objs, drop=("/Length",)):
    lines = {}
    for key, entry in objs.items():
        if not key.startswith("obj:"):
            continue
        n, g, _ = key[4:].split()
        lines[(int(n), int(g))] = " ".join(canon_object(entry, drop))
    return lines


def tokens_equal(a, b, eps):
    ta, tb = a.split(" "), b.split(" ")
    if len(ta) != len(tb):
        return False
    for x, y in zip(ta, tb):
        if x.startswith("#") and y.startswith("#"):
            if abs(float(x[1:]) - float(y[1:])) > eps:
                return False
        elif x.startswith("S:") and y.startswith("S:"):
            if not set(x[2:].split("|")) & set(y[2:].split("|")):
                return False
        elif x != y:
            return False
    return True


def compare(want, got, eps, label):
    bad = 0
    for k in sorted(set(want) | set(got)):
        if k not in want or k not in got or not tokens_equal(want[k], got[k], eps):
            bad += 1
            if bad <= 3:
                print(f"  {label} {k}: want {want.get(k, '-')[:200]}\n  {' ' * len(label)} got  {got.get(k, '-')[:200]}")
    return bad


def check_probe(probe, pdf):
    name = os.path.basename(pdf)
    want = table(qpdf_objects(pdf))
    r = subprocess.run([probe, "json", pdf], capture_output=True, check=True)
    got = table(json.loads(r.stdout)["qpdf"][1])
    bad = compare(want, got, 1e-6, "read")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.pdf")
        subprocess.run([probe, "write", pdf, out], check=True)
        chk = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
        warn = chk.returncode != 0 or "WARNING" in chk.stdout + chk.stderr
        if warn:
            print("  qpdf --check:", (chk.stdout + chk.stderr).strip().splitlines()[-3:])
        # Written streams may be compressed anew: compare their dictionaries
        # without the filter keys, and their filtered data.
        filt = {"/Filter", "/DecodeParms", "/DL", "/Length"}
        a2 = table(qpdf_objects(pdf, "generalized"), filt)
        b2 = table(qpdf_objects(out, "generalized"), filt)
        rbad = compare(a2, b2, 1e-5, "rewrite")
        t1 = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout
        t2 = subprocess.run(["pdftotext", out, "-"], capture_output=True).stdout
    print(f"{name}: {len(want)} objects, read mismatches {bad}, rewrite mismatches {rbad}, "
          f"check {'WARN' if warn else 'clean'}, text {'same' if t1 == t2 else 'DIFFERENT'}")
    return bad + rbad + warn + (t1 != t2)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--probe")
    args = ap.parse_args()
    gold = os.path.join(ROOT, "tests/pdf/golden")
    os.makedirs(gold, exist_ok=True)
    failures = 0
    for pdf in sorted(glob.glob(os.path.join(ROOT, "tests/fixtures/pdf/*-flat.pdf"))):
        name = os.path.basename(pdf)[:-len(".pdf")]
        t = table(qpdf_objects(pdf))
        with open(os.path.join(gold, name + ".objects"), "w") as f:
            f.write(f"# {name}.pdf: qpdf --json=2 --json-key=qpdf --json-stream-data=inline "
                    f"--decode-level=none, by tools/golden/pdf_objects.py\n")
            for (n, g), line in sorted(t.items()):
                f.write(f"{n} {g} {line}\n")
        if args.probe:
            failures += check_probe(args.probe, pdf)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
