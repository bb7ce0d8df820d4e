#!/usr/bin/python3
"""Pages with text whose boxes chromium (chromium-headless-shell, through
docprobe_chromium.py) measures: inline elements (their client rectangle, the
union of their pieces on all lines), declarations that do not parse or that
use initial, inherit and unset, and paragraphs of the valgrind manual's kind
(links inside code, with a dashed bottom border) whose lines must not overlap.
Writes the pages under tests/fixtures/render/inline/ and the table
tests/fixtures/render/inline_rects.txt (tab-separated):

  box    PAGE ID X Y W H        getBoundingClientRect of every element with an id
  line   PAGE ID LINE Y         the top of each line of the element, from its own words
  color  PAGE ID VALUE          the computed colour

Run from the source root: /usr/bin/python3 tools/golden/inline_rects.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from docprobe_chromium import probe  # noqa: E402

DIR = "tests/fixtures/render/inline"
OUT = "tests/fixtures/render/inline_rects.txt"
WIDTH = 400
HEAD = "<!DOCTYPE html><html><head><meta charset='utf-8'><style>%s</style></head><body>%s</body></html>\n"
BASE = "body{margin:0;font:16px 'DejaVu Sans'} p{margin:0}"

# The manual's own sheet, less what does not touch layout; code names its face,
# as browsers shrink text of the bare generic monospace family by 13/16.
MANUAL = ("body{margin:8px;font-size:90%;line-height:125%;font-family:'Liberation Sans'} "
          "code{color:#761596;font-family:'DejaVu Sans Mono'} "
          "code a{color:#761596;text-decoration:none;border-bottom:dashed 1px #761596}")
OPTION = "<code class=option><a href='#x'>%s</a></code>"

PAGES = {
    # A span in the middle of a line, one wrapped over two lines, one inside a
    # bold run.
    "spans": (BASE, "<p id=p style='width:300px'>Some words <span id=mid>in the middle</span> of a line, and "
              "<span id=wrap>a span that wraps over to the next line</span> then <b id=b>bold "
              "<i id=i>and italic</i></b> words.</p>"),
    # Values that do not parse leave the declaration before them (or the
    # inherited or initial value); initial, inherit and unset on longhands and
    # shorthands.
    "values": (BASE + " .w{width:100px} .w{width:bogus} .c{color:red} .c{color:bogus} .m{margin-left:50px}",
               "<div id=fs style='font-size:bogus'>x</div>"
               "<div id=w style='width:123px;width:bogus'>x</div>"
               "<div id=w2 class=w>x</div>"
               "<div id=pd style='padding-top:10px;padding-top:-5px'>x</div>"
               "<div id=np style='padding:-5px 0'>x</div>"
               "<div id=cb style='color:bogus'>x</div>"
               "<div id=cr class=c>x</div>"
               "<div id=ci style='color:red'><span id=cinit style='color:initial'>x</span>"
               "<span id=cin style='color:inherit'>x</span></div>"
               "<div id=bp style='border:3px solid red;padding:4px;width:200px'>"
               "<div id=bi style='border:inherit;padding:inherit'>x</div></div>"
               "<div id=fp style='font-size:30px'><div id=fu style='font-size:unset'>x</div>"
               "<div id=fi style='font-size:initial'>x</div></div>"
               "<div id=wi class=w style='width:initial'>x</div>"
               "<div id=wu class=w style='width:unset'>x</div>"
               "<div id=mi class=m style='margin-left:initial'>x</div>"
               "<div id=hp style='height:30px'><div id=hi style='height:inherit'></div></div>"),
    # Options of the manual: two links inside code on wrapped lines.
    "manual": (MANUAL, "<dl><dt>--xml-file</dt><dd><p id=p>Specifies that Valgrind should send its XML output "
               "to the specified file. It must be used in conjunction with " + OPTION % "--xml=yes"
               + ". Any %p or %q sequences appearing in the filename are expanded in exactly the same way as "
               "they are for " + OPTION % "--log-file" + ". See the description of " + OPTION % "--log-file"
               + " for details, and the notes on " + OPTION % "--xml-socket" + " for the socket form.</p></dd></dl>"),
}


def main():
    os.makedirs(DIR, exist_ok=True)
    with open(OUT, "w") as out:
        for name, (css, body) in PAGES.items():
            path = os.path.join(DIR, name + ".html")
            with open(path, "w") as f:
                f.write(HEAD % (css, body))
            for e in probe("boxes", path, width=WIDTH)["elements"]:
                if e["id"]:
                    out.write("box\t%s\t%s\t%g\t%g\t%g\t%g\n" % (name, e["id"], e["x"], e["y"], e["w"], e["h"]))
            for e in probe("words", path, width=WIDTH, select="p")["elements"]:
                tops = []
                for w in e["words"]:
                    if not tops or w["y"] > tops[-1] + 1:
                        tops.append(w["y"])
                for i, y in enumerate(tops):
                    out.write("line\t%s\t%s\t%d\t%g\n" % (name, e["id"], i, y))
    add_colors()


def add_colors():
    """The colours of the elements with an id on the values page."""
    path = os.path.join(DIR, "values.html")
    ids = ["cb", "cr", "cinit", "cin"]
    with open(OUT, "a") as out:
        for id_ in ids:
            e = probe("style", path, width=WIDTH, select="#" + id_, props=["color"])["elements"][0]
            out.write("color\tvalues\t%s\t%s\n" % (id_, e["props"]["color"]))


if __name__ == "__main__":
    main()
