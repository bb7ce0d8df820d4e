#!/usr/bin/python3
"""Draws SVG files inline in a page through docprobe png and through rsvg-convert
(librsvg2-bin) at the file's own size, on white, and counts the pixels that
differ (ImageMagick compare -metric AE -fuzz 10%). Text elements are left out of
both drawings.

Usage (from the source root, after building docprobe):
  /usr/bin/python3 tools/check/svg_files_rsvg.py [FILE.svg ...]
Without files: every scalable SVG of the installed icon themes, of
/usr/share/pixmaps and of the documentation folders (/usr/share/icons/*/scalable,
/usr/share/doc), each file once however many links lead to it. Prints each
file's share of differing pixels, the files within 1 % per folder and overall,
and the worst files. -j N draws N files at a time (default 4).
"""
import collections
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile

PROBE = "build/bin/docprobe"


def strip_text(svg, keep_text=False):
    svg = re.sub(r"<\?xml[^>]*\?>", "", svg)
    svg = re.sub(r"<!DOCTYPE[^>]*>", "", svg, flags=re.S)
    if keep_text:
        return svg
    svg = re.sub(r"<text\b.*?</text>", "", svg, flags=re.S)
    svg = re.sub(r"<flowRoot\b.*?</flowRoot>", "", svg, flags=re.S)
    return svg


def share(path, tmp, keep_text=False):
    svg = strip_text(open(path, encoding="utf-8", errors="replace").read(), keep_text)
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


def installed():
    found = {}
    for pattern in ("/usr/share/icons/*/scalable/**/*.svg", "/usr/share/pixmaps/**/*.svg", "/usr/share/doc/**/*.svg"):
        for path in sorted(glob.glob(pattern, recursive=True)):
            found.setdefault(os.path.realpath(path), path)
    return sorted(found.values())


def folder(path):
    parts = path.split("/")
    return "/".join(parts[:5]) if parts[3] == "icons" else "/".join(parts[:4])


def main():
    args = sys.argv[1:]
    jobs = 4
    if args[:1] == ["-j"]:
        jobs, args = int(args[1]), args[2:]
    files = args or installed()
    tmp = tempfile.mkdtemp()
    # Files of one name in several folders are drawn in folders of their own.
    dirs = {path: os.path.join(tmp, str(i)) for i, path in enumerate(files)}
    for d in dirs.values():
        os.makedirs(d)
    results = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        todo = {pool.submit(share, path, dirs[path]): path for path in files}
        for f in concurrent.futures.as_completed(todo):
            path = todo[f]
            try:
                results[path] = f.result()
            except (subprocess.SubprocessError, ValueError, IndexError) as e:
                print("%-70s failed: %s" % (path, e))
    per = collections.defaultdict(lambda: [0, 0])
    for path in files:
        if path not in results:
            continue
        s = results[path]
        print("%-70s %6.2f %%" % (path, 100 * s))
        per[folder(path)][0] += s <= 0.01
        per[folder(path)][1] += 1
    for name, (within, drawn) in sorted(per.items()):
        print("%-40s %4d of %4d within 1 %%" % (name, within, drawn))
    worst = sorted(results.items(), key=lambda kv: -kv[1])[:15]
    print("worst: " + ", ".join("%s %.2f %%" % (os.path.basename(p), 100 * s) for p, s in worst))
    within = sum(s <= 0.01 for s in results.values())
    print("%d of %d files within 1 %% of pixels, %d failed (pictures in %s)" %
          (within, len(results), len(files) - len(results), tmp))


if __name__ == "__main__":
    main()
