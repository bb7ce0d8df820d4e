#!/usr/bin/python3
"""Makes the GIF codec's fixtures and golden table.

Fixtures (tests/fixtures/images/gif/*.gif): small animations made by ImageMagick's
convert and gifsicle, each disposal, interlaced frames, transparency, local colour
tables, comments and looping blocks. The golden table (gif_codec.golden) describes
those and every GIF that Debian packages install under /usr/share (the
documentation pictures of cmake-data, libxslt1-dev and the rest), as other tools
read them:

  file <path> <screen w> <h> <frames> <loop>     frames and loop after gifsicle -I
                                                 (loop: 1 without a looping block,
                                                 0 endless, else count + 1)
  frame <i> <left> <top> <w> <h> <delay> <disposal> <transparent> <interlaced> <crc>
      geometry, delay (hundredths), disposal and transparent index (-1: none) after
      gifsicle -I; crc: zlib crc32 of convert 'f.gif[i]' -depth 8 rgba:- with every
      transparent pixel as four zero bytes
  indices0 <crc>      crc32 of frame 0's palette indices inside its rectangle (PIL)
  coalesce <i> <crc>  convert f.gif -coalesce, frame i, transparent pixels zeroed;
                      "skip" where the codec composes otherwise on purpose: when
                      frame 0 leaves part of the screen uncovered (ImageMagick
                      shows the background colour there, the codec transparent
                      black), and from a frame disposed to the previous picture
                      (filled with transparent black) or to the background with no
                      global table (filled with white) on

Needs imagemagick, gifsicle and python3-pil.

    tools/golden/gif_codec.py
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIX = os.path.join(ROOT, "tests", "fixtures", "images", "gif")
TMP = tempfile.mkdtemp(prefix="gifgolden")


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout


def make_fixtures():
    os.makedirs(FIX, exist_ok=True)
    t = lambda n: os.path.join(TMP, n)
    run("convert", "-size", "16x12", "xc:red", t("red.gif"))
    run("convert", "-size", "16x12", "gradient:blue-yellow", t("grad.gif"))
    run("convert", "-size", "6x5", "xc:green", t("small.gif"))
    run("convert", "-size", "7x4", "pattern:checkerboard", "-transparent", "white", t("holes.gif"))
    run("convert", "-size", "9x9", "plasma:fractal", "-seed", "4", "-colors", "40", t("plasma.gif"))
    fixtures = {
        # each disposal, with delays and a looping count
        "disposals.gif": ["--loopcount=3", "--delay", "4", t("red.gif"), "--disposal", "background", "-d", "9",
                          t("grad.gif"), "--disposal", "previous", t("small.gif"), "--disposal", "none",
                          t("holes.gif"), "--disposal", "asis", t("small.gif")],
        # interlaced frames, local colour tables and an endless loop
        "interlaced.gif": ["--loopcount=forever", "--interlace", t("grad.gif"), t("plasma.gif"), t("holes.gif")],
        # transparency over an opaque first frame, placed frames, a comment
        "transparent.gif": ["--comment", "made for the codec", t("grad.gif"), "--transparent", "#FF0000",
                            "--position", "3,4", t("red.gif"), "--position", "8,2", t("holes.gif")],
        # background disposal under opaque frames, no loop block
        "background.gif": ["--disposal", "background", t("plasma.gif"), "--position", "2,2", t("small.gif"),
                           t("red.gif")],
    }
    for name, args in fixtures.items():
        run("gifsicle", "--no-warnings", *args, "-o", os.path.join(FIX, name))
    # convert's own animation: -delay, -loop and -dispose
    run("convert", "-delay", "12", "-loop", "2", "-dispose", "Background", t("red.gif"), "-page", "+4+3",
        t("small.gif"), "-page", "+0+0", t("plasma.gif"), os.path.join(FIX, "convert_anim.gif"))


DISPOSAL = {"none": 0, "asis": 1, "background": 2, "previous": 3}


def gifsicle_info(path):
    out = run("gifsicle", "-I", path).decode()
    screen = re.search(r"logical screen (\d+)x(\d+)", out)
    loop = 1
    m = re.search(r"loop (forever|count (\d+))", out)
    if m:
        loop = 0 if m.group(1) == "forever" or int(m.group(2)) == 0 else int(m.group(2)) + 1
    frames = []
    for block in re.split(r"\n  \+ image #\d+ ", out)[1:]:
        head = block.split("\n")[0]
        w, h = map(int, re.match(r"(\d+)x(\d+)", head).groups())
        at = re.search(r" at (\d+),(\d+)", head)
        tr = re.search(r"transparent (\d+)", head)
        d = re.search(r"disposal (\w+)", block)
        delay = re.search(r"delay ([\d.]+)s", block)
        frames.append({
            "left": int(at.group(1)) if at else 0, "top": int(at.group(2)) if at else 0, "w": w, "h": h,
            "delay": round(float(delay.group(1)) * 100) if delay else 0,
            "disposal": DISPOSAL[d.group(1)] if d else 0,
            "transparent": int(tr.group(1)) if tr else -1,
            "interlaced": 1 if "interlaced" in head else 0,
        })
    return int(screen.group(1)), int(screen.group(2)), loop, frames, "global color table" in out


def rgba_crc(raw):
    b = bytearray(raw)
    for i in range(0, len(b), 4):
        if b[i + 3] == 0:
            b[i:i + 4] = b"\0\0\0\0"
    return "%08x" % zlib.crc32(bytes(b))


def describe(path):
    w, h, loop, frames, has_global = gifsicle_info(path)
    lines = ["file %s %d %d %d %d" % (path, w, h, len(frames), loop)]
    for i, f in enumerate(frames):
        raw = run("convert", "%s[%d]" % (path, i), "-depth", "8", "rgba:-")
        lines.append("frame %d %d %d %d %d %d %d %d %d %s" % (
            i, f["left"], f["top"], f["w"], f["h"], f["delay"], f["disposal"], f["transparent"], f["interlaced"],
            rgba_crc(raw)))
    im = Image.open(path)
    f0 = frames[0]
    box = (f0["left"], f0["top"], f0["left"] + f0["w"], f0["top"] + f0["h"])
    lines.append("indices0 %08x" % zlib.crc32(bytes(im.crop(box).getdata())))
    if len(frames) > 1:
        raw = run("convert", path, "-coalesce", "-depth", "8", "rgba:-")
        size = w * h * 4
        # ImageMagick starts from the background colour where frame 0 leaves the
        # screen uncovered; the codec starts from transparent black.
        skipping = (f0["left"], f0["top"], f0["w"], f0["h"]) != (0, 0, w, h)
        for i in range(len(frames)):
            if i > 0:
                d = frames[i - 1]["disposal"]
                if d == 3 or (d == 2 and not has_global and frames[i]["transparent"] < 0):
                    skipping = True
            crc = "skip" if skipping else rgba_crc(raw[i * size:(i + 1) * size])
            lines.append("coalesce %d %s" % (i, crc))
    return lines


def main():
    make_fixtures()
    files = sorted(glob.glob(os.path.join(FIX, "*.gif")))
    files = [os.path.relpath(f, ROOT) for f in files]
    files += sorted(subprocess.run(["find", "/usr/share", "-name", "*.gif"], capture_output=True,
                                   text=True).stdout.split())
    out = []
    for f in files:
        out += describe(f if f.startswith("/") else os.path.join(ROOT, f))
    text = "\n".join(l.replace(ROOT + "/", "") for l in out) + "\n"
    with open(os.path.join(FIX, "gif_codec.golden"), "w") as g:
        g.write(text)
    print("%d files" % len(files), file=sys.stderr)


if __name__ == "__main__":
    main()
