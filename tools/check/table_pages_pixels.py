#!/usr/bin/python3
"""The printed pages of the long-table page of tools/golden/table_pages.py
(tests/fixtures/render/table_pages.html: A4, 15 px margins, a 300-row table with
a repeated header, an avoid table, a row taller than a page) as docprobe pdf
writes them and as chromium's --print-to-pdf does, both rasterised by pdftoppm
at the same resolution and compared page by page with ImageMagick: the share of
pixels off by more than 8 % (compare -metric AE -fuzz 8%) and the PSNR. The PNGs
and a side-by-side picture per page are kept in the output folder (default
/tmp/table_pages_pixels).

    /usr/bin/python3 tools/check/table_pages_pixels.py [build/bin/docprobe] [outdir] [--dpi N]
"""
import glob
import os
import re
import subprocess
import sys

PAGE = "tests/fixtures/render/table_pages.html"


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True)


def rasterise(pdf, prefix, dpi):
    for old in glob.glob(prefix + "-*.png"):
        os.remove(old)
    subprocess.run(["pdftoppm", "-r", str(dpi), "-png", pdf, prefix], check=True)
    return sorted(glob.glob(prefix + "-*.png"), key=lambda p: int(re.search(r"-(\d+)\.png$", p).group(1)))


def compare(a, b, metric):
    out = run(["/usr/bin/compare", "-metric", metric] + (["-fuzz", "8%"] if metric == "AE" else []) +
              [a, b, "null:"]).stderr.strip()
    return out.split()[0] if out else "?"


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    dpi = 48
    if "--dpi" in sys.argv:
        dpi = int(sys.argv[sys.argv.index("--dpi") + 1])
        args = [a for a in args if a != str(dpi)]
    exe = args[0] if args else "build/bin/docprobe"
    out = args[1] if len(args) > 1 else "/tmp/table_pages_pixels"
    os.makedirs(out, exist_ok=True)
    ours_pdf, theirs_pdf = os.path.join(out, "ours.pdf"), os.path.join(out, "chromium.pdf")
    subprocess.run([exe, "pdf", "--out", ours_pdf, PAGE], check=True, capture_output=True)
    subprocess.run(["chromium-headless-shell", "--no-sandbox", "--headless", "--disable-gpu",
                    "--no-pdf-header-footer", "--print-to-pdf=" + theirs_pdf, "file://" + os.path.abspath(PAGE)],
                   check=True, capture_output=True)
    ours = rasterise(ours_pdf, os.path.join(out, "ours"), dpi)
    theirs = rasterise(theirs_pdf, os.path.join(out, "chromium"), dpi)
    print("pages: ours %d, chromium %d (%d dpi)" % (len(ours), len(theirs), dpi))
    for i, (a, b) in enumerate(zip(ours, theirs)):
        size = run(["/usr/bin/identify", "-format", "%w %h", a]).stdout.split()
        total = int(size[0]) * int(size[1])
        ae = compare(a, b, "AE")
        psnr = compare(a, b, "PSNR")
        share = 100.0 * float(ae) / total if re.match(r"^[\d.e+]+$", ae) else float("nan")
        print("page %d: %.2f %% of pixels off by more than 8 %%, PSNR %s dB" % (i + 1, share, psnr))
        subprocess.run(["/usr/bin/convert", a, b, "+append", os.path.join(out, "side-%d.png" % (i + 1))])


if __name__ == "__main__":
    main()
