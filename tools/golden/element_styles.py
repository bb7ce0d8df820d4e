#!/usr/bin/python3
"""Writes tests/fixtures/render/debref_styles.txt: the computed display, color,
font-size, margin-top and margin-bottom that chromium (Debian package
chromium-headless-shell) gives every element under <body> of debian-reference-en
pages (index, ch01 to ch03), read as the XHTML they are, with their own
debian-reference.css, at a window width
of 1200 and of 800 px (the sheet's two max-width/min-width branches). An inline
script appended to the page collects getComputedStyle in document order and
writes the records into the page; the page is read back with --dump-dom.

Lines: page, width, index in document order (body is 0), tag, display, colour as
AARRGGBB hex, font-size, margin-top and margin-bottom in px (as chromium writes
them), tab-separated.

Run from the source root: /usr/bin/python3 tools/golden/element_styles.py
"""
import json
import os
import re
import shutil
import subprocess
import tempfile

OUT = "tests/fixtures/render/debref_styles.txt"
SRC = "/usr/share/debian-reference"
PAGES = ["index.en.html", "ch01.en.html", "ch02.en.html", "ch03.en.html"]
WIDTHS = [1200, 800]

SCRIPT = """<script>//<![CDATA[
(function () {
  const out = [];
  for (const e of [document.body, ...document.body.querySelectorAll('*')]) {
    if (e.tagName === 'SCRIPT' && e.id === 'cs-probe') continue;
    const s = getComputedStyle(e);
    out.push([e.tagName.toLowerCase(), s.display, s.color, s.fontSize, s.marginTop, s.marginBottom]);
  }
  const p = document.createElementNS('http://www.w3.org/1999/xhtml', 'pre');
  p.id = 'cs-out';
  p.textContent = JSON.stringify(out);
  document.documentElement.appendChild(p);
})();
//]]></script>"""


def argb(css):
    m = re.match(r"rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)", css)
    if not m:
        return "00000000"
    r, g, b = (int(float(x)) for x in m.group(1, 2, 3))
    a = round(float(m.group(4)) * 255) if m.group(4) else 255
    return "%02X%02X%02X%02X" % (a, r, g, b)


def px(v):
    return v[:-2] if v.endswith("px") else v


def main():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(SRC, "debian-reference.css"), tmp)
        for page in PAGES:
            with open(os.path.join(SRC, page), encoding="utf-8") as f:
                text = f.read()
            probe = text.replace("</body>", SCRIPT.replace("<script>", "<script id='cs-probe'>") + "</body>")
            # Read as XHTML, as the pages are written: "<a id=x/>" is an empty element
            # (as the markup tree builds it), not an anchor left open, and no table
            # section is implied.
            path = os.path.join(tmp, page.replace(".html", ".xhtml"))
            with open(path, "w", encoding="utf-8") as f:
                f.write(probe)
            for width in WIDTHS:
                dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                                      "--window-size=%d,900" % width, "--dump-dom", "file://" + path],
                                     capture_output=True, text=True, check=True).stdout
                m = re.search(r'<pre[^>]*id="cs-out"[^>]*>(.*?)</pre>', dom, re.S)
                data = json.loads(m.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
                                  .replace("&amp;", "&"))
                for i, (tag, display, color, size, mt, mb) in enumerate(data):
                    rows.append("\t".join([page, str(width), str(i), tag, display, argb(color), px(size), px(mt),
                                           px(mb)]))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
