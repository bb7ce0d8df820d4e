#!/usr/bin/python3
"""Writes the pages under tests/fixtures/render/lines/ and, from chromium
(chromium-headless-shell, through docprobe_chromium.py), the golden table
tests/fixtures/render/line_layout.txt that LineGolden.* reads.

Pages (body margin 0, paragraphs without margins, 16 px):
  gpl.html                         the GPL-3 text, one paragraph per <p>, in DejaVu
                                   Sans (ids dvN) and again in Liberation Serif (lsN)
  align.html                       one paragraph four times: text-align left,
                                   center, right and justify
  floats.html                      a left and a right float beside two paragraphs
  metrics.html                     line-height normal, 1.5, 2 and 24px in both fonts
                                   (a zero-size inline block marks the baseline),
                                   and vertical-align sub, super and middle
  inlineblocks.html                inline blocks on a line of text: a toolbar button,
                                   two lines, two lines clipped, an empty sized one
  mixed.html                       lines holding text of another font or size (a
                                   bold monospace span in Liberation Sans under a
                                   1.2em line-height, bigger and smaller spans,
                                   line-height below the fonts' own); a zero-size
                                   inline block marks each line's baseline

Rows (tab-separated; x and y relative to the paragraph's border box):
  line  PAGE WIDTH ID LINE X Y WORD   the first word of each line
  word  PAGE WIDTH ID LINE X Y WORD   every word (align and floats pages)
  box   PAGE WIDTH ID X Y W H         border boxes of the floats and markers

Run from the source root: /usr/bin/python3 tools/golden/line_layout.py
"""
import html
import os
import re
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

DIR = "tests/fixtures/render/lines"
OUT = "tests/fixtures/render/line_layout.txt"
HEAD = ("<!DOCTYPE html><html><head><meta charset='utf-8'><style>html,body{margin:0;padding:0}"
        "body{font-size:16px;font-family:'%s'}p{margin:0}%s</style></head><body>\n")


def gpl_paragraphs():
    with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as f:
        text = f.read()
    paras = [re.sub(r"\s+", " ", p).strip() for p in re.split(r"\n\s*\n", text)]
    return [p for p in paras if p]


def write(name, text):
    with open(os.path.join(DIR, name), "w", encoding="utf-8") as f:
        f.write(text)


def pages():
    paras = gpl_paragraphs()
    body = "".join("<div style=\"font-family:'%s'\">\n%s</div>\n" % (
        font, "".join("<p id=%s%d>%s</p>\n" % (key, i, html.escape(p)) for i, p in enumerate(paras)))
        for font, key in (("DejaVu Sans", "dv"), ("Liberation Serif", "ls")))
    write("gpl.html", HEAD % ("DejaVu Sans", "") + body + "</body></html>\n")
    long = html.escape(paras[5])
    write("align.html", HEAD % ("DejaVu Sans", "") + "".join(
        "<p id=%s style='text-align:%s'>%s</p>\n" % (a, a, long) for a in ("left", "center", "right", "justify"))
        + "</body></html>\n")
    write("floats.html", HEAD % ("DejaVu Sans", ".l{float:left;width:120px;height:80px;margin-right:10px}"
                                 ".r{float:right;width:90px;height:150px}")
          + "<div class=l id=fl></div><div class=r id=fr></div>\n<p id=f1>%s</p>\n<p id=f2>%s</p>\n"
          % (html.escape(paras[5]), html.escape(paras[6])) + "</body></html>\n")
    rows = []
    for font, key in (("DejaVu Sans", "dv"), ("Liberation Serif", "ls")):
        for lh, name in (("normal", "normal"), ("1.5", "15"), ("2", "2"), ("24px", "24px")):
            rows.append("<p id=lh_%s_%s style=\"font-family:'%s';line-height:%s\">Hxg<span id=lh_%s_%s_b class=b>"
                        "</span></p>" % (key, name, font, lh, key, name))
        for va in ("sub", "super", "middle"):
            rows.append("<p id=va_%s_%s style=\"font-family:'%s'\">x<span id=va_%s_%s_b class=b></span>"
                        "<span id=va_%s_%s_m class=m style='vertical-align:%s'></span></p>"
                        % (key, va, font, key, va, key, va, va))
    write("metrics.html", HEAD % ("DejaVu Sans", ".b{display:inline-block;width:0;height:0}"
                                  ".m{display:inline-block;width:10px;height:10px}")
          + "\n".join(rows) + "\n</body></html>\n")
    inline_blocks()
    mixed()


def mixed():
    cases = [  # paragraph style, span style
        ("code", "font-family:'Liberation Sans';line-height:1.2em",
         "font-family:'Liberation Mono';font-weight:bold"),
        ("codenormal", "font-family:'Liberation Sans'", "font-family:'Liberation Mono';font-weight:bold"),
        ("dvmono", "font-family:'DejaVu Sans';line-height:19px", "font-family:'DejaVu Sans Mono'"),
        ("serifbig", "font-family:'Liberation Serif';line-height:1.5", "font-family:'DejaVu Sans';font-size:24px"),
        ("small", "font-family:'Liberation Sans';line-height:19.2px", "font-size:10px"),
        ("tight", "font-family:'Liberation Sans';line-height:12px", "font-family:'Liberation Mono'"),
        ("spanlh", "font-family:'DejaVu Sans';line-height:18px", "font-family:'Liberation Serif';line-height:30px"),
    ]
    rows = []
    for name, pcss, scss in cases:
        lines = []
        for k, words in enumerate((("Text", "code", "more"), ("Only", "", "text"), ("", "code", ""))):
            mark = "<span id=mx_%s_b%d class=b></span>" % (name, k)
            span = "<span style=\"%s\">%s</span>" % (scss, words[1]) if words[1] else ""
            lines.append(" ".join(w for w in (words[0] + mark, span, words[2]) if w))
        rows.append("<p id=mx_%s style=\"%s\">%s</p>" % (name, pcss, "<br>".join(lines)))
    write("mixed.html", HEAD % ("Liberation Sans", ".b{display:inline-block;width:0;height:0}")
          + "\n".join(rows) + "\n</body></html>\n")


def inline_blocks():
    cases = [("button", "border:solid silver 1px;margin:5px 0;padding:4px 10px", "Open file"),
             ("two", "", "one<br>two"),
             ("clipped", "overflow:hidden", "one<br>two"),
             ("empty", "width:20px;height:10px", ""),
             ("nested", "padding:3px", "<span style='display:block'>one</span><span style='display:block;padding-bottom:7px'>two</span>")]
    rows = []
    for font, key in (("DejaVu Sans", "dv"), ("Liberation Serif", "ls")):
        for name, css, inner in cases:
            rows.append("<p id=ib_%s_%s style=\"font-family:'%s'\">Text<span id=ib_%s_%s_b class=b></span>"
                        "<span id=ib_%s_%s_m class=ib style=\"%s\">%s</span> after</p>"
                        % (key, name, font, key, name, key, name, css, inner))
    write("inlineblocks.html", HEAD % ("DejaVu Sans", ".b{display:inline-block;width:0;height:0}"
                                       ".ib{display:inline-block}")
          + "\n".join(rows) + "\n</body></html>\n")


def lines_of(words):
    """Words grouped into lines: a new line where x goes back."""
    out, prev = [], None
    for w in words:
        if prev is None or w["x"] < prev["x"] - 0.5 or w["y"] > prev["y"] + prev["h"] - 1:
            out.append([])
        out[-1].append(w)
        prev = w
    return out


def main():
    os.makedirs(DIR, exist_ok=True)
    pages()
    out = []
    jobs = [("gpl.html", 300, False), ("gpl.html", 600, False), ("align.html", 400, True),
            ("floats.html", 400, True), ("metrics.html", 400, False),
            ("inlineblocks.html", 400, False), ("mixed.html", 400, False)]
    for page, width, every in jobs:
        path = os.path.join(DIR, page)
        boxes = {e["id"]: e for e in probe("boxes", path, width=width, height=600)["elements"] if e["id"]}
        for e in probe("words", path, width=width, height=600, select="p")["elements"]:
            b = boxes[e["id"]]
            for n, line in enumerate(lines_of(e["words"])):
                for k, w in enumerate(line if every else line[:1]):
                    word = w["word"] if w["part"] == 0 else "~" + w["word"]
                    out.append("%s\t%s\t%d\t%s\t%d\t%g\t%g\t%s" % ("word" if every else "line", page, width, e["id"], n,
                                                                 w["x"] - b["x"], w["y"] - b["y"], word))
        for i, e in boxes.items():
            if not page.startswith("gpl"):
                out.append("box\t%s\t%d\t%s\t%g\t%g\t%g\t%g" % (page, width, i, e["x"], e["y"], e["w"], e["h"]))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
