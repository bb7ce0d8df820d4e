#!/usr/bin/python3
"""Glyphwick's toolbar and glyph-table pages for a font, painted by docprobe png
beside chromium-headless-shell's screenshot of the same page at the panel's size:
prints compare -metric RMSE (normalised) and the pixels off by more than 8 %.

The panel documents have no doctype and the engine's default sheet gives the body
no margin, so chromium gets a doctype and body{margin:0}; hover and active rules
are dropped (chromium's pointer rests on the first cell) and the text field is
hidden (Glyphwick hosts a native edit control over it; the page does not paint it).

Run from the source root after building glyphpage and docprobe:
  /usr/bin/python3 tools/check/glyphpage_chromium.py [FONT] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import tempfile

PAGES = [("toolbar", 1130, 33), ("table", 903, 362)]
BUILD = "build"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("font", nargs="?", default="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
    ap.add_argument("--keep", help="keep the pictures in this folder")
    args = ap.parse_args()
    tmp = args.keep or tempfile.mkdtemp()
    os.makedirs(tmp, exist_ok=True)
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    for name, w, h in PAGES:
        base = os.path.join(tmp, name)
        subprocess.run([BUILD + "/bin/glyphpage", args.font, name, base], check=True)
        ours = base + "-ours.png"
        subprocess.run([BUILD + "/bin/docprobe", "png", "--width", str(w), "--height", str(h),
                        "--css", base + ".css", base + ".html", ours], check=True, capture_output=True)
        subprocess.run(["/usr/bin/convert", ours, "-alpha", "off", ours], check=True)
        with open(base + ".css", encoding="utf-8") as f:
            css = re.sub(r":(hover|active)", ":not(*)", f.read())
        with open(base + ".html", encoding="utf-8-sig") as f:
            html = f.read()
        page = base + "-chromium.html"
        with open(page, "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><style>body{margin:0}" + css + "input{visibility:hidden}</style>" + html)
        ref = base + "-chromium.png"
        subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                        "--force-device-scale-factor=1", "--window-size=%d,%d" % (w, h),
                        "--screenshot=" + ref, "file://" + os.path.abspath(page)], check=True, capture_output=True)
        figures = []
        for metric, extra in (("RMSE", []), ("AE", ["-fuzz", "8%"])):
            r = subprocess.run(["/usr/bin/compare", "-metric", metric, *extra, ref, ours, "null:"],
                               capture_output=True, text=True)
            figures.append(r.stderr.strip())
        rmse = float(figures[0].split("(")[1].rstrip(")"))
        print("%-8s %dx%d  RMSE %.4f  AE>8%% %.2f %%" % (name, w, h, rmse, 100 * float(figures[1]) / (w * h)))


if __name__ == "__main__":
    main()
