#!/usr/bin/python3
"""Sphinx documentation pages on this machine against chromium
(chromium-headless-shell), through docprobe:

  boxes  the border boxes of the page's frame (div.document, the wrappers, the
         sidebar, div.body) at 1024 x 768, ours beside chromium's, with the
         largest difference of x, y and width (heights follow the text);
  print  the words of the page printed to PDF (docprobe pdf, through the default
         exporter and the PDF engine's writer, with and without --fit 1)
         against chromium's printout: how many of chromium's printed
         words ours holds on its pages (pdftotext, poppler-utils).

Pages default to python3-doc's (pydoctheme's flex body around classic.css's
floats) and debian-policy's (the nature theme's floats); each is opened in
place, its folder's style sheets linked as the page links them.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/check/sphinx_pages_chromium.py [boxes|print] [page.html ...]
"""
import collections
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
import docprobe_chromium  # noqa: E402

PROBE = "build/bin/docprobe"
PY = "/usr/share/doc/python3.11-doc/html/"
PAGES = [PY + "library/json.html", PY + "library/os.html", PY + "howto/logging.html",
         "/usr/share/doc/debian-policy/policy.html/ch-source.html"]
FRAME = [".document", ".documentwrapper", ".bodywrapper", ".sphinxsidebar", ".body"]
WORD = re.compile(r"\w+")


def ours_box(page, sel):
    out = subprocess.run([PROBE, "boxes", "--select", sel, page], capture_output=True, text=True, check=True).stdout
    els = json.loads(out)["elements"]
    return els[0] if els else None


def boxes(pages):
    worst = 0
    for page in pages:
        print(page)
        for sel in FRAME:
            theirs = docprobe_chromium.probe("boxes", page, select=sel, base=True)["elements"]
            mine = ours_box(page, sel)
            if not theirs or not mine:
                print("  %-18s chromium %s ours %s" % (sel, bool(theirs), bool(mine)))
                continue
            t = theirs[0]
            d = max(abs(t[k] - mine[k]) for k in ("x", "y", "w"))
            worst = max(worst, d)
            print("  %-18s chromium %7.1f %7.1f %7.1f %9.1f   ours %7.1f %7.1f %7.1f %9.1f   |dx,dy,dw| %.1f" %
                  (sel, t["x"], t["y"], t["w"], t["h"], mine["x"], mine["y"], mine["w"], mine["h"], d))
    print("largest difference of x, y or width: %.1f px" % worst)


def words(pdf):
    text = subprocess.run(["pdftotext", "-raw", pdf, "-"], capture_output=True, text=True, check=True).stdout
    return collections.Counter(WORD.findall(text))


def printed(pages):
    browser = docprobe_chromium.browser()
    with tempfile.TemporaryDirectory() as tmp:
        theirs_pdf, ours_pdf = os.path.join(tmp, "c.pdf"), os.path.join(tmp, "o.pdf")
        for page in pages:
            subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                            "--print-to-pdf=" + theirs_pdf, "file://" + os.path.abspath(page)],
                           capture_output=True, check=True)
            theirs = words(theirs_pdf)
            for writer in ([], ["--writer", "engine"]):
                for fit in ([], ["--fit", "1"]):
                    subprocess.run([PROBE, "pdf", "--out", ours_pdf] + writer + fit + [page], capture_output=True,
                                   check=True)
                    ours = words(ours_pdf)
                    share = 100.0 * sum((theirs & ours).values()) / max(1, sum(theirs.values()))
                    print("%-50s %-6s %-3s chromium %5d words, ours %5d: %5.1f %% of chromium's on our pages" %
                          (page[-50:], "engine" if writer else "cairo", "fit" if fit else "", sum(theirs.values()),
                           sum(ours.values()), share))


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("boxes", "print") else "boxes"
    pages = args or [p for p in PAGES if os.path.exists(p)]
    (boxes if mode == "boxes" else printed)(pages)


if __name__ == "__main__":
    main()
