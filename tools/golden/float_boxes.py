#!/usr/bin/python3
"""Floats where documentation themes use them: a floating wrapper that is a flex
item (floats do not apply to flex items), floats inside a flex item (it keeps
them), a stretched flex item under its max-height, blocks ending in an empty
clearing element (the "clearfix"), and the classic sidebar that a negative
margin pulls beside a full-width float, and floats met after inline content on a
line. Writes the pages under
tests/fixtures/render/floats/ and chromium's boxes of them in
tests/fixtures/render/float_boxes.txt (as root_margins.py writes its table).

Run from the source root: /usr/bin/python3 tools/golden/float_boxes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from root_margins import write  # noqa: E402

STD = "<!DOCTYPE html>"
PAGES = {
    # Sphinx's classic theme inside a flex body: the wrapper floats, the sidebar
    # after it pulls itself back with margin-left: -100% and floats inside.
    "flex-float": (STD, "body{margin:0} #doc{display:flex} #wrap{float:left;width:100%} #main{margin-left:100px;height:60px}"
                   " #side{width:100px;margin-left:-100%} .in{float:left;width:40px;height:80px}"
                   " #btn{float:right;width:10px;height:20px}",
                   "<div id=doc><div id=wrap><div id=main></div></div>"
                   "<div id=side><div class=in id=in></div><div id=btn></div></div>"
                   "<div id=clr style='clear:both'></div></div><div id=after style='height:10px'></div>"),
    # Floating flex items share the line as items do; none moves below another.
    "flex-floats": (STD, "body{margin:0} #row{display:flex} #row>div{height:20px}",
                    "<div id=row><div id=a style='float:left;width:60%'></div><div id=b style='float:left;width:60%'></div>"
                    "<div id=c style='float:right;width:50px'></div></div>"),
    # A stretched item stops at its max-height (in a column at its max-width).
    "flex-stretch": (STD, "body{margin:0} #row{display:flex} #tall{height:200px;width:50px}",
                     "<div id=row><div id=tall></div><div id=capped style='max-height:100px;width:50px;padding:5px'></div>"
                     "<div id=boxed style='max-height:100px;width:50px;padding:5px;box-sizing:border-box'></div>"
                     "<div id=free style='width:50px'></div></div>"
                     "<div id=col style='display:flex;flex-direction:column;width:300px'>"
                     "<div id=narrow style='max-width:100px;height:10px;padding:0 5px'></div>"
                     "<div id=wide style='height:10px'></div></div>"),
    # An empty clearing block at the end makes its parent as tall as the floats;
    # the next block starts below them.
    "clearfix": (STD, "body{margin:0} .f{float:left;width:100px;height:50px}",
                 "<div id=box style='background:#ccc'><div class=f id=f></div><div class=f id=g style='height:30px'></div>"
                 "<div id=c style='clear:both'></div></div><p id=p style='height:10px;margin:0'></p>"
                 "<div id=box2><div id=f2 style='float:right;width:60px;height:40px'></div>"
                 "<div id=c2 style='clear:both;margin-top:5px'></div></div>"
                 "<div id=box3><div id=in3><div id=f3 style='float:left;width:60px;height:40px'></div></div>"
                 "<div id=c3 style='clear:left'></div></div><div id=end style='height:10px'></div>"),
    # The classic sidebar: a float of 100% and one pulled back over it.
    "negative-float": (STD, "body{margin:0} #wrap{float:left;width:100%} #main{margin-left:120px;height:60px}"
                       " #side{float:left;width:120px;margin-left:-100%;height:90px}",
                       "<div id=page><div id=wrap><div id=main></div></div><div id=side><div id=item style='height:20px'>"
                       "</div></div><div id=clr style='clear:both'></div></div>"),
    # Floats met after inline content on a line: each goes on that line when it
    # fits beside what the line holds (a left one moves the content over), else
    # below it, never above an earlier float; the words after them wrap around.
    "trailing": (STD, "body{margin:0} .c{width:400px;margin-bottom:10px;font-size:0} .r{float:right} .l{float:left}"
                 " i{display:inline-block;height:20px} b{font-weight:normal}",
                 "<div class=c id=a><span class=r id=a0><i style='width:40px'></i></span><i style='width:100px'></i> "
                 "<i style='width:100px'></i> <span class=r id=a1><i style='width:100px'></i></span><i id=a2 "
                 "style='width:50px'></i> <i id=a3 style='width:60px'></i> <i style='width:100px'></i></div>"
                 "<div class=c id=b><span class=l id=b0><i style='width:40px'></i></span><i id=b1 style='width:100px'></i> "
                 "<i style='width:100px'></i> <span class=l id=b2><i style='width:100px'></i></span><i id=b3 "
                 "style='width:50px'></i> <i id=b4 style='width:60px'></i></div>"
                 "<div class=c id=c><span class=l id=c0><i style='width:40px'></i></span><i id=c1 style='width:100px'></i> "
                 "<i style='width:100px'></i> <span class=l id=c2><i style='width:200px'></i></span><i id=c3 "
                 "style='width:50px'></i> <i id=c4 style='width:60px'></i></div>"
                 "<div class=c id=d><i style='width:100px'></i> <b><i style='width:100px'></i> <span class=r id=d1>"
                 "<i style='width:150px'></i></span><i id=d2 style='width:60px'></i></b> <i id=d3 style='width:60px'></i>"
                 "</div>"
                 "<div class=c id=e><i style='width:150px'></i><span class=r id=e1><i style='width:100px'></i></span>"
                 "<span class=r id=e2><i style='width:100px'></i></span><span class=r id=e3><i style='width:100px'></i>"
                 "</span> <i id=e4 style='width:50px'></i> <i id=e5 style='width:100px'></i></div>"
                 "<div class=c id=f><i style='width:100px'></i><span class=r id=f1><i style='width:300px'></i></span>"
                 "<span class=l id=f2><i style='width:300px'></i></span> <i id=f3 style='width:50px'></i> "
                 "<i id=f4 style='width:100px'></i></div>"),
}


def main():
    write(PAGES, "tests/fixtures/render/float_boxes.txt", "tests/fixtures/render/floats")


if __name__ == "__main__":
    main()
