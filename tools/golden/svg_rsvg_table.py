#!/usr/bin/python3
"""The SVG fixtures of tests/fixtures/svg/rsvg as we paint them in a page
(`docprobe png`, the svg alone in a body without margin) against rsvg-convert
(librsvg2-bin) of the same file, on white.

For each fixture: the pixels differing by more than 10 % in some channel (the
count of the test SvgRsvg), by more than 15 % RGB distance (ImageMagick's
`compare -metric AE -fuzz 15%`), and the PSNR. Where the design answers
differently from SVG (NAME.expect.svg exists), both are listed: against rsvg's
picture of the design's answer, and against rsvg's picture of the fixture
itself (how far the design's difference reaches).

Writes tests/fixtures/svg/rsvg_table.txt. With --dump DIR our pictures and
rsvg's are left side by side in DIR.

Run from the source root after building: /usr/bin/python3 tools/golden/svg_rsvg_table.py [--build build]
"""
import argparse
import glob
import io
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from svg_glyphtable_rsvg import compare  # noqa: E402

DIR = "tests/fixtures/svg/rsvg"
OUT = "tests/fixtures/svg/rsvg_table.txt"


def rsvg(path):
    png = subprocess.run(["rsvg-convert", "-b", "white", path], capture_output=True, check=True).stdout
    return np.asarray(Image.open(io.BytesIO(png)).convert("RGB"), dtype=np.float64)


def per_channel(ours, theirs):
    return int((np.abs(ours - theirs) > 25).any(axis=2).sum())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--dump")
    args = ap.parse_args()
    probe = os.path.join(args.build, "bin", "docprobe")
    lines = ["# fixture, reference, pixels beyond 10 % in a channel, beyond 15 % RGB distance, psnr",
             "# (tools/golden/svg_rsvg_table.py; ours: docprobe png of the svg alone in a page)"]
    with tempfile.TemporaryDirectory() as tmp:
        for path in sorted(glob.glob(os.path.join(DIR, "*.svg"))):
            if path.endswith(".expect.svg"):
                continue
            name = os.path.basename(path)[:-4]
            with open(path, encoding="utf-8") as f:
                svg = f.read()
            refs = [("svg", rsvg(path))]
            expect = os.path.join(DIR, name + ".expect.svg")
            if os.path.exists(expect):
                refs.insert(0, ("design", rsvg(expect)))
            h, w = refs[0][1].shape[:2]
            page = os.path.join(tmp, "page.html")
            with open(page, "w", encoding="utf-8") as f:
                f.write('<!DOCTYPE html><html><body style="margin:0">%s</body></html>' % svg)
            png = os.path.join(tmp, "ours.png")
            subprocess.run([probe, "png", "--width", str(w), "--height", str(h), page, png], capture_output=True,
                           check=True)
            ours = np.asarray(Image.open(png).convert("RGB"), dtype=np.float64)
            for label, ref in refs:
                ae, psnr = compare(ours, ref)
                lines.append("%s %s %d %d %.1f" % (name, label, per_channel(ours, ref), ae, psnr))
            if args.dump:
                os.makedirs(args.dump, exist_ok=True)
                pair = np.concatenate([ours] + [r for _, r in refs], axis=1).astype(np.uint8)
                Image.fromarray(pair).resize((pair.shape[1] * 3, pair.shape[0] * 3), Image.NEAREST).save(
                    os.path.join(args.dump, name + ".png"))
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
