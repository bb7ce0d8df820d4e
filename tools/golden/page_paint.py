#!/usr/bin/python3
"""Writes tests/fixtures/render/page_paint.txt: how pages painted by docprobe png
compare with chromium-headless-shell's screenshots of the same size.

Per page (the painting fixtures under tests/fixtures/render/paint and chapters
of debian-reference-en, some scrolled):
  - chromium's ink rows: the runs of pixel rows holding a dark pixel (luma below
    128), one run per text line or dark rule, as "top-bottom" (inclusive);
  - the share of those runs that our picture has within 2 px (top and bottom);
  - compare -metric PSNR (dB) and the share of pixels off by more than 8 %
    (compare -metric AE -fuzz 8%) between the two pictures.
The test (tests/render/pagepaint_test.cpp) paints each page again and checks its
ink rows against chromium's here; the other figures are for the issue notes.

Lines: name, page, width, height, scroll, psnr, ae share, match share, runs;
tab-separated. Pages named "...-notables" have their tables taken out of both
inputs (each "<table" up to the first "</table>" after it; the navigation header
is a table), by the test as well. A scrolled page is screenshot taller and cut, since chromium has
no scroll switch.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/golden/page_paint.py [--keep DIR]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(__file__))
from debref_layout import tables_out  # noqa: E402

DEBREF = "/usr/share/doc/debian-reference-en/docs"
FIX = "tests/fixtures/render/paint"
PAGES = [
    ("lists", FIX + "/lists.html", 600, 500, 0),
    ("boxes", FIX + "/boxes.html", 640, 360, 0),
    ("text", FIX + "/text.html", 640, 360, 0),
    ("tables", "tests/fixtures/render/table_rows.html", 800, 600, 0),
    ("tables-scrolled", "tests/fixtures/render/table_rows.html", 800, 600, 500),
    ("debref-ch03", DEBREF + "/ch03.en.html", 1024, 768, 0),
    ("debref-ch03-scrolled", DEBREF + "/ch03.en.html", 1024, 768, 2000),
    ("debref-ch08", DEBREF + "/ch08.en.html", 1024, 768, 0),
    ("debref-index", DEBREF + "/index.en.html", 1024, 768, 0),
    ("debref-ch03-notables", DEBREF + "/ch03.en.html", 1024, 768, 0),
    ("debref-ch03-scrolled-notables", DEBREF + "/ch03.en.html", 1024, 768, 2000),
    ("debref-ch08-notables", DEBREF + "/ch08.en.html", 1024, 768, 0),
    ("debref-index-notables", DEBREF + "/index.en.html", 1024, 768, 0),
]
OUT = "tests/fixtures/render/page_paint.txt"
PROBE = "build/bin/docprobe"


def ink_runs(path):
    a = np.asarray(Image.open(path).convert("RGB"), dtype=np.float32)
    luma = a[:, :, 0] * 0.299 + a[:, :, 1] * 0.587 + a[:, :, 2] * 0.114
    rows = (luma < 128).any(axis=1)
    runs, start = [], None
    for y, ink in enumerate(list(rows) + [False]):
        if ink and start is None:
            start = y
        elif not ink and start is not None:
            runs.append((start, y - 1))
            start = None
    return runs


def match_share(ref, ours, tol=2):
    if not ref:
        return 1.0
    hit = sum(1 for t, b in ref if any(abs(t - t2) <= tol and abs(b - b2) <= tol for t2, b2 in ours))
    return hit / len(ref)


def compare(metric, a, b, extra=()):
    r = subprocess.run(["/usr/bin/compare", "-metric", metric, *extra, a, b, "null:"],
                       capture_output=True, text=True)
    return r.stderr.split()[0]


def chromium_png(page, width, height, scroll, out):
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    full = out + ".full.png"
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height + scroll),
                    "--screenshot=" + full, "file://" + os.path.abspath(page)],
                   capture_output=True, check=True)
    Image.open(full).convert("RGB").crop((0, scroll, width, scroll + height)).save(out)


def picture_dir():
    """The folder given by --keep (made if missing), else a fresh temporary one."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--keep", help="keep the pictures in this folder")
    tmp = ap.parse_args().keep or tempfile.mkdtemp()
    os.makedirs(tmp, exist_ok=True)
    return tmp


def main():
    tmp = picture_dir()
    lines = []
    for name, page, width, height, scroll in PAGES:
        if not os.path.exists(page):
            print("skipped (missing): " + page, file=sys.stderr)
            continue
        source = page
        if name.endswith("-notables"):
            copy = os.path.join(tmp, os.path.basename(page))
            with open(page, encoding="utf-8") as f, open(copy, "w", encoding="utf-8") as out:
                out.write(tables_out(f.read()))
            for css in os.listdir(os.path.dirname(page)):
                if css.endswith(".css"):
                    shutil.copy(os.path.join(os.path.dirname(page), css), tmp)
            page = copy
        ref = os.path.join(tmp, name + "-chromium.png")
        ours = os.path.join(tmp, name + "-ours.png")
        chromium_png(page, width, height, scroll, ref)
        subprocess.run([PROBE, "png", "--width", str(width), "--height", str(height), "--scroll", str(scroll),
                        page, ours], capture_output=True, check=True)
        # Both opaque RGB, so that compare sees the same channels.
        Image.open(ours).convert("RGB").save(ours)
        runs = ink_runs(ref)
        share = match_share(runs, ink_runs(ours))
        psnr = compare("PSNR", ref, ours)
        ae = int(float(compare("AE", ref, ours, ("-fuzz", "8%"))))
        lines.append("%s\t%s\t%d\t%d\t%d\t%s\t%.4f\t%.4f\t%s" % (
            name, source, width, height, scroll, psnr, ae / (width * height), share,
            ",".join("%d-%d" % r for r in runs)))
        print("%-22s PSNR %6s dB  AE>8%% %5.1f %%  ink rows %3d of %3d" % (
            name, psnr, 100.0 * ae / (width * height), round(share * len(runs)), len(runs)))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
