#!/usr/bin/python3
"""Debugger visualizer fragments: writes the expected texts of the fixture
objects of tests/script/visualizer_test.cpp (from the fragment rules, with
{leaf} and {list} standing for object handles) to
tests/script/golden/visualizers.txt with --write, and checks that every
fragment parses with html5lib into the cells and texts it should show.

  /usr/bin/python3 tools/check/script_visualizers_html5lib.py [--write]
"""
import html
import sys

import html5lib

GOLDEN = "tests/script/golden/visualizers.txt"
ICON = '<i class="fa fa-plus-square-o"></i>'


def enc(s):
    return html.escape(s, quote=False)


def row(name, cell):
    return '<tr><td class="name">%s</td>%s</tr>' % (enc(name), cell)


def swatch(hexa):
    return ('<span style="display: inline-block; vertical-align: top; border: solid gray 1px; width: 10px; '
            'height: 11px; background: %s"></span> $%s' % (hexa, hexa))


def fragments():
    leaf = ('<table><tr><td class="name"><a href="{leaf}" level="3">%s&nbsp;<b>TVisRoot</b></td><td></td></tr>'
            % ICON)
    leaf += row("FCount", "<td>-3</td>")
    leaf += row("FName", "<td>%s</td>" % enc('a<b> & "c"'))
    leaf += row("FLong", "<td>%s</td>" % ("x" * 100))
    leaf += row("FFlag", '<td><input type="checkbox" readonly  checked </input></td>')
    leaf += row("FOff", '<td><input type="checkbox" readonly </input></td>')
    leaf += row("FColor", "<td>%s</td>" % swatch("996633"))
    leaf += row("FSystem", "<td>%s</td>" % swatch("123456"))
    leaf += row("FKind", "<td>vkFancy</td>")
    leaf += row("FNothing", "<td>nil</td>")
    leaf += '<tr><td class="name"><a href="{list}">%s</a>&nbsp;FList</td><td>(TStringList)</td></tr>' % ICON
    leaf += row("FRatio", "<td>2.5</td>")
    leaf += "</table>"
    root = "<table>" + row("FId", "<td>7</td>") + "</table>"

    def strings(items):
        return "".join('<span style="color: blue">%d </span>%s<br>' % (i, enc(s)) for i, s in enumerate(items[:21]))
    return {"leaf": leaf, "root": root, "list30": strings(["s<%d" % i for i in range(30)]),
            "list3": strings(["a", "b&", ""])}


def check(name, text):
    doc = html5lib.parse(text.replace("{leaf}", "1").replace("{list}", "2"), namespaceHTMLElements=False)
    if name in ("leaf", "root"):
        rows = doc.findall(".//tr")
        cells = ["".join(td.itertext()) for td in doc.findall(".//td")]
        expect_rows = 12 if name == "leaf" else 1
        assert len(rows) == expect_rows, (name, len(rows))
        if name == "leaf":
            assert cells[0] == "\xa0TVisRoot" and cells[3] == "-3" and cells[5] == 'a<b> & "c"', cells[:6]
            assert doc.findall(".//input")[0].get("checked") is not None
            assert doc.findall(".//input")[1].get("checked") is None
            assert [a.get("href") for a in doc.findall(".//a")] == ["1", "2"]
    else:
        spans = doc.findall(".//span")
        assert len(spans) == (21 if name == "list30" else 3), name
        assert "".join(doc.find("body").itertext()).startswith("0 ")


def main():
    frags = fragments()
    if "--write" in sys.argv:
        with open(GOLDEN, "w") as f:
            for k in sorted(frags):
                f.write("%s\t%s\n" % (k, frags[k]))
    with open(GOLDEN) as f:
        stored = dict(line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)
    assert stored == frags, "golden file differs from the rules"
    for k, v in stored.items():
        check(k, v)
    print("%d fragments parse as expected" % len(stored))


main()
