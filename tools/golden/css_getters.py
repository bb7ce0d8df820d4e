#!/usr/bin/python3
"""Writes tests/fixtures/css/chromium_getters.txt: computed values that chromium
(Debian package chromium-headless-shell) gives for author-declared border widths,
corner radii, paddings and margins (%, em, rem), font sizes, box and text shadows
and transforms. Every case is a block inside a 300 px wide box of font size 20 px;
the root's font size is 20 px. An inline script writes getComputedStyle's values
into the page, which is read back with --dump-dom.

One line per value: case number, a tab, the declarations, a tab, the property,
a tab, chromium's computed value.

Run from the source root: /usr/bin/python3 tools/golden/css_getters.py
"""
import html
import json
import shutil
import subprocess
import tempfile

OUT = "tests/fixtures/css/chromium_getters.txt"

SIDES = ["top", "right", "bottom", "left"]
WIDTHS = ["border-%s-width" % s for s in SIDES]
CORNERS = ["border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
           "border-bottom-left-radius"]
PADS = ["padding-%s" % s for s in SIDES]
MARGINS = ["margin-%s" % s for s in SIDES]

CASES = [
    ("border: 2px solid red", WIDTHS),
    ("border: thick solid", WIDTHS),
    ("border: medium dashed", WIDTHS),
    ("border: thin solid blue", WIDTHS),
    ("border: none", WIDTHS),
    ("border: 5px hidden", WIDTHS),
    ("border: 4px", WIDTHS),
    ("border-left: 4px solid; border-top: 2px dotted red", WIDTHS),
    ("border-style: solid; border-width: 1px 2px 3px 4px", WIDTHS),
    # chromium floors border widths to whole device pixels, so fractions are not compared
    ("border-style: solid dashed; border-width: 1px 6px", WIDTHS),
    ("border: 3px solid; border-right-style: none; border-bottom-width: 7px", WIDTHS),
    ("border-bottom: 0.5em double", WIDTHS),
    ("border-radius: 10px", CORNERS),
    ("border-radius: 10px / 20px", CORNERS),
    ("border-radius: 10px 20px", CORNERS),
    ("border-radius: 1px 2px 3px", CORNERS),
    ("border-radius: 1px 2px 3px 4px", CORNERS),
    ("border-radius: 1px 2px 3px 4px / 5px 6px", CORNERS),
    ("border-radius: 4px / 1px 2px 3px", CORNERS),
    ("border-radius: 2px; border-bottom-right-radius: 9px", CORNERS),
    ("border-radius: 1em / 0.5em", CORNERS),
    ("border-top-left-radius: 8px 4px; border-bottom-right-radius: 3px", CORNERS),
    ("padding: 10%", PADS),
    ("padding: 1px 2px", PADS),
    ("padding: 1px 2px 3px", PADS),
    ("padding: 1px 2px 3px 4px", PADS),
    ("padding: 5% 1em 2rem 3px; font-size: 15px", PADS),
    ("padding-left: 2em; padding-top: 1.5rem", PADS),
    ("margin: 10% 5%", MARGINS),
    ("margin: 1em 2rem 3px 4%; font-size: 10px", MARGINS),
    ("margin-left: -2em; margin-top: 0.25in", MARGINS),
    ("font-size: 12px", ["font-size"]),
    ("font-size: 1.5em", ["font-size"]),
    ("font-size: 150%", ["font-size"]),
    ("font-size: 2rem", ["font-size"]),
    ("font-size: 0.5em", ["font-size"]),
    ("font: italic bold 14px/20px serif", ["font-size"]),
    ("box-shadow: 2px 2px red", ["box-shadow"]),
    ("box-shadow: inset 2px 3px 4px blue", ["box-shadow"]),
    ("box-shadow: 1px 2px 3px 4px rgba(0, 0, 0, 0.5)", ["box-shadow"]),
    ("box-shadow: 3px 4px 5px #00ff00", ["box-shadow"]),
    ("box-shadow: -1px -2px 0px 0px black", ["box-shadow"]),
    ("box-shadow: 1em 0.5em 2px red", ["box-shadow"]),
    ("text-shadow: red 1px 1px 2px", ["text-shadow"]),
    ("text-shadow: 1px 2px 3px blue", ["text-shadow"]),
    ("text-shadow: 2px 2px red", ["text-shadow"]),
    ("text-shadow: 2px 4px 6px #123456", ["text-shadow"]),
    ("transform: rotate(45deg)", ["transform"]),
    ("transform: translate(10px, 20px) scale(2)", ["transform"]),
    ("transform: scale(2, 3) rotate(30deg)", ["transform"]),
    ("transform: translateX(5px) translateY(-3px) skew(10deg)", ["transform"]),
    ("transform: matrix(1, 2, 3, 4, 5, 6)", ["transform"]),
    ("transform: translate(10%, 5px) rotate(-90deg)", ["transform"]),
    ("transform: scaleX(0.5) scaleY(1.5) translate(4px)", ["transform"]),
    ("transform: rotate(30deg) translate(10px) rotate(15deg) scale(1.25)", ["transform"]),
    ("transform: translate(1em, 2px)", ["transform"]),
]


def main():
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    if not browser:
        raise SystemExit("chromium-headless-shell is not installed")
    divs = "".join('<div id="c%d" style="%s">x</div>' % (i, html.escape(c[0])) for i, c in enumerate(CASES))
    props = json.dumps([c[1] for c in CASES])
    page = ("<!DOCTYPE html><html style='font-size:20px'><body style='margin:0'>"
            "<div style='width:300px; font-size:20px'>%s</div><pre id=out></pre><script>"
            "const props = %s; const out = [];"
            "props.forEach((ps, i) => { const cs = getComputedStyle(document.getElementById('c' + i));"
            " ps.forEach(p => out.push([i, p, cs.getPropertyValue(p)])); });"
            "document.getElementById('out').textContent = JSON.stringify(out);"
            "</script></body></html>" % (divs, props))
    with tempfile.NamedTemporaryFile("w", suffix=".html", delete=False) as f:
        f.write(page)
        path = f.name
    dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--dump-dom", "file://" + path],
                         capture_output=True, text=True, check=True).stdout
    start = dom.index('<pre id="out">') + len('<pre id="out">')
    values = json.loads(html.unescape(dom[start:dom.index("</pre>", start)]))
    with open(OUT, "w", encoding="utf-8") as f:
        for i, p, v in values:
            f.write("%d\t%s\t%s\t%s\n" % (i, CASES[i][0], p, v))


if __name__ == "__main__":
    main()
