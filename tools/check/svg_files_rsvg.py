#!/usr/bin/python3
"""Draws SVG files inline in a page through docprobe png and through rsvg-convert
(librsvg2-bin) at the file's own size, on white, and counts the pixels that
differ (ImageMagick compare -metric AE -fuzz 10%). Text elements are left out of
both drawings.

Usage (from the source root, after building docprobe):
  /usr/bin/python3 tools/check/svg_files_rsvg.py [FILE.svg ...]
Without files: every scalable SVG of the hicolor icon theme and of the
documentation folders (/usr/share/icons/hicolor, /usr/share/doc). Prints each
file's share of differing pixels and how many files stay within 1 %.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

PROBE = "build/tests/render/docprobe"


def strip_text(svg):
    svg = re.sub(r"<\?xml[^>]*\?>", "", svg)
    svg = re.sub(r"<!DOCTYPE[^>]*>", "", svg)
    svg = re.sub(r"<text\b.*?</text>", "", svg, flags=re.S)
    svg = re.sub(r"<flowRoot\b.*?</flowRoot>", "", svg, flags=re.S)
    return svg


def share(path, tmp):
    svg = strip_text(open(path, encoding="utf-8", errors="replace").read())
    base = os.path.join(tmp, os.path.basename(path))
    with open(base + ".svg", "w", encoding="utf-8") as f:
        f.write(svg)
    ref = base + ".rsvg.png"
    subprocess.run(["rsvg-convert", "-b", "white", "-o", ref, base + ".svg"], check=True, capture_output=True)
    w, h = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", ref], capture_output=True,
                                           text=True, check=True).stdout.split())
    with open(base + ".html", "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body style='margin:0;background:#fff'>%s</body></html>" % svg)
    ours = base + ".ours.png"
    subprocess.run([PROBE, "png", "--width", str(w), "--height", str(h), base + ".html", ours], check=True,
                   capture_output=True, timeout=120)
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", ref, ours, base + ".diff.png"],
                       capture_output=True, text=True)
    return float(r.stderr.split()[0]) / (w * h)


def main():
    files = sys.argv[1:] or sorted(glob.glob("/usr/share/icons/hicolor/scalable/**/*.svg", recursive=True) +
                                   glob.glob("/usr/share/doc/**/*.svg", recursive=True))
    tmp = tempfile.mkdtemp()
    within = 0
    for path in files:
        try:
            s = share(path, tmp)
        except (subprocess.SubprocessError, ValueError, IndexError) as e:
            print("%-70s failed: %s" % (path, e))
            continue
        within += s <= 0.01
        print("%-70s %6.2f %%" % (path, 100 * s))
    print("%d of %d files within 1 %% of pixels (pictures in %s)" % (within, len(files), tmp))


if __name__ == "__main__":
    main()
