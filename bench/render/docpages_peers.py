#!/usr/bin/python3
"""The peers of BM_HtmlToPdfCh09 (docpages_bench.cpp): chromium's print to PDF and
weasyprint of the same page, each run three times; prints the median seconds.

  /usr/bin/python3 bench/render/docpages_peers.py [page.html]
"""
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def median_seconds(cmd):
    times = []
    for _ in range(3):
        t = time.perf_counter()
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/debian-reference/ch09.en.html"
    with tempfile.TemporaryDirectory() as tmp:
        out = tmp + "/out.pdf"
        chromium = ["chromium-headless-shell", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    "--print-to-pdf=" + out, "file://" + page]
        print("chromium print to PDF: %.3f s" % median_seconds(chromium))
        if shutil.which("weasyprint"):
            print("weasyprint: %.3f s" % median_seconds(["weasyprint", page, out]))
        else:
            print("weasyprint: not installed")


if __name__ == "__main__":
    main()
