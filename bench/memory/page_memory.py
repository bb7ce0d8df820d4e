#!/usr/bin/python3
"""Peak resident memory and time of one big page, ours beside chromium
(chromium-headless-shell), in the same run: docprobe "title" (parse and first
style pass) and "size" (parse, style and layout at 1024 x 768), then chromium's
--dump-dom of the same file in one process (--single-process, so that the
renderer's memory is in the figure; it loads, styles and lays the page out).
Each is run under /usr/bin/time; the figures are max RSS, user + sys CPU and
wall time, with the RSS over the file's size.

Run from the source root after building docprobe:
  /usr/bin/python3 bench/memory/page_memory.py [page] [build]
The page defaults to the nodejs API's all.html (nodejs-doc: 5.9 MB in Debian 12;
other node packages ship other sizes, so the first line gives the size measured).
"""
import os
import shutil
import subprocess
import sys
import tempfile

PAGE = "/usr/share/doc/nodejs/api/all.html"


def timed(cmd):
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        subprocess.run(["/usr/bin/time", "-o", t.name, "-f", "%M %U %S %e"] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        kb, user, sys_, real = t.read().split()[-4:]
    return int(kb) / 1024.0, float(user) + float(sys_), float(real)


def main():
    page = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else PAGE)
    build = sys.argv[2] if len(sys.argv) > 2 else "build"
    size_mb = os.path.getsize(page) / 1024.0 / 1024.0
    probe = os.path.join(build, "bin", "docprobe")
    rows = [("ours, parse + style", [probe, "title", page]), ("ours, parse + style + layout", [probe, "size", page])]
    browser = shutil.which("chromium-headless-shell")
    if browser:
        rows.append(("chromium, load to layout", [browser, "--no-sandbox", "--single-process", "--headless",
                                                 "--dump-dom", "file://" + page]))
    print("%s: %.1f MiB" % (page, size_mb))
    for label, cmd in rows:
        mb, cpu, real = timed(cmd)
        print("%-30s %7.0f MiB (%4.1fx the input)  %6.2f s CPU  %6.2f s wall" % (label, mb, mb / size_mb, cpu, real))


if __name__ == "__main__":
    main()
