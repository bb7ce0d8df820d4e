#!/usr/bin/python3
"""Writes tests/fixtures/css/chromium_cascade.txt: computed values chromium
(Debian package chromium-headless-shell) gives the elements with an id of the
small documents in tests/fixtures/css/cascade/ (cascade, specificity,
inheritance, !important, built-in sheets, the panel sheets). An inline script
appended to each document writes getComputedStyle's values into a data
attribute of each element; the page is read back with --dump-dom.

Underline is the element's or an ancestor's text-decoration-line (decorations
are drawn through descendants; the computed value itself is not inherited).

One line per value: document, a tab, element id, a tab, property, a tab, value.

Run from the source root: /usr/bin/python3 tools/golden/css_cascade.py
"""
import glob
import html.parser
import json
import os
import shutil
import subprocess
import tempfile

DIR = "tests/fixtures/css/cascade"
OUT = "tests/fixtures/css/chromium_cascade.txt"
PROPS = ["display", "position", "color", "visibility", "z-index", "white-space", "font-style", "font-weight",
         "margin-top", "margin-right", "margin-bottom", "margin-left",
         "padding-top", "padding-right", "padding-bottom", "padding-left"]

SCRIPT = """<script>
for (const e of document.querySelectorAll('[id]')) {
  const cs = getComputedStyle(e), r = {};
  for (const p of %s) r[p] = cs.getPropertyValue(p);
  let u = false;
  for (let a = e; a && a.nodeType == 1; a = a.parentElement)
    if (getComputedStyle(a).textDecorationLine.includes('underline')) u = true;
  r['underline'] = u ? 'yes' : 'no';
  e.setAttribute('data-cs', JSON.stringify(r));
}
</script>""" % json.dumps(PROPS)


class Reader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.values = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a and "data-cs" in a:
            self.values.append((a["id"], json.loads(a["data-cs"])))


def main():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    lines = []
    for doc in sorted(glob.glob(os.path.join(DIR, "*.html"))):
        with open(doc, encoding="utf-8") as f:
            text = f.read()
        with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
            f.write(text + SCRIPT)
            path = f.name
        dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--window-size=800,600",
                              "--dump-dom", "file://" + path], capture_output=True, text=True, check=True).stdout
        os.unlink(path)
        r = Reader()
        r.feed(dom)
        for ident, values in r.values:
            for p in PROPS + ["underline"]:
                lines.append("%s\t%s\t%s\t%s\n" % (os.path.basename(doc), ident, p, values[p]))
    with open(OUT, "w", encoding="utf-8") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
