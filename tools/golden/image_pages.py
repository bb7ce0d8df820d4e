#!/usr/bin/python3
"""Writes tests/fixtures/images/pages/pages.golden: pages of pictures, background
pictures and box shadows (tests/fixtures/images/pages/*.html) as
chromium-headless-shell paints them, beside docprobe png of the same size.

Per page one line: name, width, height, PSNR (dB) of ours against chromium's,
the share of pixels off by more than 10 % (compare -metric AE -fuzz 10%), then
chromium's colour every STEP pixels (rows top to bottom, "RRGGBB" each,
comma-separated). The test (tests/render/imagepages_test.cpp) paints the pages
again and compares its pixels at those points.

--pictures re-makes the small pictures the pages show (ImageMagick).

Run from the source root after building docprobe:
  /usr/bin/python3 tools/golden/image_pages.py [--keep DIR] [--pictures]
"""
import argparse
import os
import shutil
import subprocess
import tempfile

from PIL import Image

DIR = "tests/fixtures/images/pages"
PAGES = [("pictures", 560, 240), ("backgrounds", 400, 300), ("shadows", 520, 300)]
STEP = 8
OUT = DIR + "/pages.golden"
PROBE = "build/bin/docprobe"


def make_pictures():
    def run(*args):
        subprocess.run(["/usr/bin/convert", *args], check=True)
    run("-size", "64x48", "gradient:#e03020-#2040d0", "(", "-size", "64x48",
        "gradient:white-rgba(255,255,255,0.3)", "-alpha", "extract", ")", "-alpha", "off",
        "-compose", "CopyOpacity", "-composite", "PNG32:" + DIR + "/grad.png")
    run("-size", "64x48", "-define", "gradient:angle=45", "gradient:#f0c040-#306030", "-quality", "90",
        DIR + "/photo.jpg")
    run("-size", "32x32", "xc:#4080c0", "-fill", "#f0f0f0", "-draw", "rectangle 8,8 23,23", "-fill", "#c03030",
        "-draw", "rectangle 12,12 19,19", DIR + "/pal.gif")
    run("-size", "16x16", "xc:#ffffff", "-fill", "#3070b0", "-draw", "rectangle 0,0 7,7", "-fill", "#d08020",
        "-draw", "rectangle 8,8 15,15", DIR + "/tile.png")


def compare(metric, a, b, extra=()):
    r = subprocess.run(["/usr/bin/compare", "-metric", metric, *extra, a, b, "null:"],
                       capture_output=True, text=True)
    return r.stderr.split()[0]


def chromium_png(page, width, height, out):
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--force-device-scale-factor=1", "--window-size=%d,%d" % (width, height),
                    "--screenshot=" + out, "file://" + os.path.abspath(page)],
                   capture_output=True, check=True)
    Image.open(out).convert("RGB").save(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--keep", help="keep the pictures in this folder")
    ap.add_argument("--pictures", action="store_true", help="re-make the pictures the pages show")
    args = ap.parse_args()
    if args.pictures:
        make_pictures()
    tmp = args.keep or tempfile.mkdtemp()
    os.makedirs(tmp, exist_ok=True)
    lines = []
    for name, width, height in PAGES:
        page = "%s/%s.html" % (DIR, name)
        ref = os.path.join(tmp, name + "-chromium.png")
        ours = os.path.join(tmp, name + "-ours.png")
        chromium_png(page, width, height, ref)
        subprocess.run([PROBE, "png", "--width", str(width), "--height", str(height), page, ours],
                       capture_output=True, check=True)
        Image.open(ours).convert("RGB").save(ours)
        psnr = compare("PSNR", ref, ours)
        ae = int(float(compare("AE", ref, ours, ("-fuzz", "10%"))))
        im = Image.open(ref)
        samples = ["%02X%02X%02X" % im.getpixel((x, y))
                   for y in range(STEP // 2, height, STEP) for x in range(STEP // 2, width, STEP)]
        lines.append("%s\t%d\t%d\t%s\t%.4f\t%s" % (name, width, height, psnr, ae / (width * height),
                                                   ",".join(samples)))
        print("%-12s PSNR %6s dB  AE>10%% %5.2f %%" % (name, psnr, 100.0 * ae / (width * height)))
    with open(OUT, "w") as f:
        f.write("# name\twidth\theight\tpsnr\tae share\tchromium every %d px from (%d, %d)\n" %
                (STEP, STEP // 2, STEP // 2))
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
