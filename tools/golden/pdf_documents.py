#!/usr/bin/python3
"""Golden tables of the opened PDF fixtures, from qpdf and pdfinfo.

For every tests/fixtures/pdf/*.pdf this writes tests/pdf/golden/<name>.document,
which tests/pdf/pdfopen_test.cpp compares with what the engine opens:
  pages <count>                       qpdf --show-npages
  page <object number>                one per page, in qpdf --json=2 --json-key=pages order
  title <UTF-8 text>                  pdfinfo's Title
  toc <level> <page index or -> <UTF-8 title>
                                      qpdf --json=2 --json-key=outlines, depth first; the
                                      index is destpageposfrom1 - 1 ("-" when none)
  stream <object number> <md5> <length>
                                      qpdf --show-object=N --filtered-stream-data, for the
                                      streams whose filters the engine decodes itself
                                      (Flate, LZW, ASCII85, no filter); 16-bit predictors
                                      and image codecs are left out
  error                               damaged-*.pdf that qpdf cannot reconstruct: opening
                                      must fail with an error (the others are rebuilt as
                                      qpdf rebuilds them)
Needs: qpdf, poppler-utils.
"""
import glob
import hashlib
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DECODED = {"/FlateDecode", "/LZWDecode", "/ASCII85Decode"}


def run(*args):
    r = subprocess.run(args, capture_output=True)
    if r.returncode not in (0, 3):
        raise RuntimeError(" ".join(args) + ": " + r.stderr.decode())
    return r.stdout


def toc(items, level, out):
    for it in items:
        pos = it.get("destpageposfrom1")
        idx = str(pos - 1) if isinstance(pos, int) else "-"
        title = it.get("title", "").replace("\n", " ")
        out.append(f"toc {level} {idx} {title}")
        toc(it.get("kids", []), level + 1, out)


def streams(path, pw=()):
    objs = json.loads(run("qpdf", *pw, "--json=2", "--json-key=qpdf", "--json-stream-data=none", path))["qpdf"][1]
    out = []
    for key, entry in objs.items():
        if not key.startswith("obj:") or "stream" not in entry:
            continue
        d = entry["stream"]["dict"]
        f = d.get("/Filter", [])
        filters = f if isinstance(f, list) else [f]
        if any(x not in DECODED for x in filters):
            continue
        parms = d.get("/DecodeParms")
        plist = parms if isinstance(parms, list) else [parms]
        if any(isinstance(p, dict) and p.get("/BitsPerComponent") == 16 for p in plist):
            continue
        if d.get("/Type") == "/ObjStm" or d.get("/Type") == "/XRef":
            continue  # expanded or read as structure, not kept as data
        n = key[4:].split()[0]
        data = run("qpdf", *pw, f"--show-object={n}", "--filtered-stream-data", path)
        out.append((int(n), f"stream {n} {hashlib.md5(data).hexdigest()} {len(data)}"))
    return [line for _, line in sorted(out)]


def document_lines(path, password=None):
    """The pages, page, title, toc and stream lines of one file (opened with the
    user password when given)."""
    pw = (f"--password={password}",) if password else ()
    lines = ["pages " + run("qpdf", *pw, "--show-npages", path).decode().strip()]
    for p in json.loads(run("qpdf", *pw, "--json=2", "--json-key=pages", path))["pages"]:
        lines.append("page " + p["object"].split()[0])
    info = run("pdfinfo", *(("-upw", password) if password else ()), path).decode("utf-8", "replace")
    title = next((l.split(":", 1)[1].strip() for l in info.splitlines() if l.startswith("Title:")), "")
    lines.append("title " + title)
    out = []
    toc(json.loads(run("qpdf", *pw, "--json=2", "--json-key=outlines", path))["outlines"], 1, out)
    return lines + out + streams(path, pw)


def main():
    gold = os.path.join(ROOT, "tests/pdf/golden")
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/fixtures/pdf/*.pdf"))):
        name = os.path.basename(path)[:-4]
        lines = [f"# {name}.pdf: qpdf and pdfinfo, by tools/golden/pdf_documents.py"]
        if name.startswith("damaged-") and subprocess.run(["qpdf", "--check", path],
                                                          capture_output=True).returncode == 2:
            lines.append("error")
        else:
            lines += document_lines(path)
        with open(os.path.join(gold, name + ".document"), "w") as f:
            f.write("\n".join(lines) + "\n")
        print(name, len(lines))


if __name__ == "__main__":
    main()
