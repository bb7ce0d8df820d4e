#!/usr/bin/python3
"""Writes tests/fixtures/css/chromium_lengths.txt: the used widths, in CSS pixels,
that chromium (Debian package chromium-headless-shell) computes for width values
of a block inside a 300 px wide container: absolute units, percentages and calc()
with + - * / and parentheses. An inline script writes getComputedStyle's width
into each element; the page is read back with --dump-dom.

One line per value: the value text, a tab, the width in px as chromium reports it.

Run from the source root: /usr/bin/python3 tools/golden/css_lengths.py
"""
import html
import re
import shutil
import subprocess
import tempfile

OUT = "tests/fixtures/css/chromium_lengths.txt"

VALUES = [
    "10px", "12.5px", "1in", "0.5in", "2.54cm", "1cm", "25.4mm", "7.5mm", "12pt", "9pt", "1pc", "2.5pc",
    "50%", "33.3%", "12.5%", "calc(100% - 20px)", "calc(2px * 3 + 4px)", "calc((100% - 10px) / 3)",
    "calc(1in + 10%)", "calc(50% + 2pc - 1cm)", "calc(100px / 3)", "calc(2 * (10px + 5%))",
    "calc(100% / 7)", "calc(1in - 1pt * 3)", "calc(10mm + 1cm)", "calc(-10px + 40%)",
]


def main():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    divs = "".join('<div id="d%d" style="width: %s"></div>' % (i, html.escape(v)) for i, v in enumerate(VALUES))
    page = ("<!DOCTYPE html><html><body style='margin:0'><div style='width:300px'>%s</div><script>"
            "for (const d of document.querySelectorAll('div[id]')) d.setAttribute('data-w', getComputedStyle(d).width);"
            "</script></body></html>" % divs)
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
        f.write(page)
        path = f.name
    dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom", "file://" + path],
                         capture_output=True, text=True, check=True).stdout
    widths = dict(re.findall(r'id="d(\d+)"[^>]*data-w="([0-9.\-e]+)px"', dom))
    with open(OUT, "w", encoding="utf-8") as f:
        for i, v in enumerate(VALUES):
            f.write("%s\t%s\n" % (v, widths[str(i)]))


if __name__ == "__main__":
    main()
