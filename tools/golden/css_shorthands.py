#!/usr/bin/python3
"""Writes tests/fixtures/css/chromium_shorthands.txt: the longhands chromium
(Debian package chromium-headless-shell) makes of shorthand declarations.
Each case is set as an element's style text; an inline script lists the
element's declared longhands (element.style) with their values, and the page is
read back with --dump-dom.

One line per longhand: case number, a tab, the declaration, a tab, the
longhand, a tab, chromium's value ("initial" for an omitted part it resets).

Run from the source root: /usr/bin/python3 tools/golden/css_shorthands.py
"""
import html
import json
import shutil
import subprocess
import tempfile

OUT = "tests/fixtures/css/chromium_shorthands.txt"

CASES = [
    "margin: 1px",
    "margin: 1px 2px",
    "margin: 1px 2px 3px",
    "margin: 1px 2px 3px 4px",
    "margin: 0 auto",
    "margin: -1em 5% 2pt 0.5in",
    "padding: 4px",
    "padding: 1px 2px",
    "padding: 10% 2em 3px",
    "padding: 1px 2px 3px 4px",
    "border: 1px solid red",
    "border: thick solid",
    "border: medium dashed #00ff00",
    "border: 2px rgb(1, 2, 3)",
    "border: dotted",
    "border: none",
    "border-top: 3px double blue",
    "border-left: 4px solid",
    "border-bottom: thin dotted",
    "border-right: red",
    "border-width: 1px 2px 3px 4px",
    "border-style: solid dashed",
    "border-color: red green blue",
    "border-radius: 4px",
    "border-radius: 1px 2px / 3px",
    "background: red",
    "background: none",
    "background: url(a.png)",
    "background: url(a.png) no-repeat left top",
    "background: #fff url(x.png) repeat-y 10px 20px fixed",
    "background: rgba(0, 0, 0, 0.5) url(x.png)",
    "background: url(b.png) repeat-x right bottom #123456",
    "background: url(c.png) center",
    "background: url(d.png) 50% 25% no-repeat",
    "background: transparent",
    "font: 12px serif",
    "font: italic bold 12px/1.5 Arial",
    "font: 12px Times New Roman",
    "font: 14px Arial, sans-serif",
    "font: bold 1em 'Lucida Grande', serif",
    "font: italic 10pt/20px Georgia",
    "font: 700 16px/1 monospace",
    "font: oblique small-caps 9px cursive",
    "text-decoration: underline",
    "text-decoration: underline dotted #f00",
    "text-decoration: line-through wavy blue",
    "outline: 2px dotted blue",
    "outline: solid red 1px",
    "list-style: inside square",
    "list-style: decimal",
    "overflow: hidden",
    "flex: 1 0 10px",
]


def main():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    page = ("<!DOCTYPE html><html><body><div id=d></div><pre id=out></pre><script>"
            "const cases = %s; const out = []; const d = document.getElementById('d');"
            "cases.forEach((c, i) => { d.style.cssText = c;"
            " for (let k = 0; k < d.style.length; k++) { const n = d.style.item(k);"
            " out.push([i, n, d.style.getPropertyValue(n)]); } });"
            "document.getElementById('out').textContent = JSON.stringify(out);"
            "</script></body></html>" % json.dumps(CASES))
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
        f.write(page)
        path = f.name
    dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom", "file://" + path],
                         capture_output=True, text=True, check=True).stdout
    start = dom.index('<pre id="out">') + len('<pre id="out">')
    values = json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))
    with open(OUT, "w", encoding="utf-8") as f:
        for i, n, v in values:
            f.write("%d\t%s\t%s\t%s\n" % (i, CASES[i], n, v))


if __name__ == "__main__":
    main()
