#!/usr/bin/python3
"""Writes tests/fixtures/css/pydoc_selectors.txt: which elements of python3-doc
pages the selectors of the pages' own style sheets match, as python3-lxml with
python3-cssselect matches them on python3-html5lib's tree (Debian packages), and
each selector's specificity as cssselect computes it.

Selectors: every selector of basic.css, classic.css and pydoctheme.css, @media
blocks included, without pseudo-classes or pseudo-elements (their state comes
from the render tree). Pages: the largest page and every 40th page in path order.

Format:
  S<tab>selector<tab>specificity (256a + 16b + c), one line per selector, numbered
      from 0 in order;
  == page (relative to the html folder)
  E<tab>element count<tab>FNV-1a (32-bit) of the tags in document order, each
      followed by a blank;
  M<tab>selector number<tab>matched element indices, each the distance to the
      previous one (document order, elements counted from 0); selectors that
      match nothing are left out.

Run from the source root: /usr/bin/python3 tools/golden/css_selectors.py
"""
import glob
import os

import cssselect
import html5lib
import lxml.etree
import tinycss2

HTML = "/usr/share/doc/python3-doc/html"
SHEETS = ["basic.css", "classic.css", "pydoctheme.css"]
OUT = "tests/fixtures/css/pydoc_selectors.txt"


def rules(nodes):
    for n in nodes:
        if n.type == "qualified-rule":
            yield n
        elif n.type == "at-rule" and n.lower_at_keyword == "media" and n.content:
            yield from rules(tinycss2.parse_rule_list(n.content, skip_comments=True, skip_whitespace=True))


def split_commas(prelude):
    parts, cur = [], []
    for t in prelude:
        if t.type == "literal" and t.value == ",":
            parts.append(cur)
            cur = []
        else:
            cur.append(t)
    parts.append(cur)
    return [tinycss2.serialize(p).strip() for p in parts]


def selectors():
    seen, out = set(), []
    for name in SHEETS:
        with open(os.path.join(HTML, "_static", name), encoding="utf-8") as f:
            sheet = tinycss2.parse_stylesheet(f.read(), skip_comments=True, skip_whitespace=True)
        for r in rules(sheet):
            for s in split_commas(r.prelude):
                if not s or ":" in s or s in seen:
                    continue
                try:
                    xpath = cssselect.HTMLTranslator().css_to_xpath(s)
                    a, b, c = cssselect.parse(s)[0].specificity()
                except cssselect.SelectorError:
                    continue
                seen.add(s)
                out.append((s, xpath, 256 * a + 16 * b + c))
    return out


def fnv(text):
    h = 0x811C9DC5
    for byte in text.encode("utf-8"):
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def pages():
    all_pages = sorted(os.path.relpath(p, HTML) for p in glob.glob(os.path.join(HTML, "**", "*.html"), recursive=True))
    largest = max(all_pages, key=lambda p: os.path.getsize(os.path.join(HTML, p)))
    picked = all_pages[::40]
    if largest not in picked:
        picked.append(largest)
    return picked


def main():
    sels = selectors()
    lines = ["S\t%s\t%d" % (s, weight) for s, _, weight in sels]
    for page in pages():
        with open(os.path.join(HTML, page), "rb") as f:
            doc = html5lib.parse(f.read(), treebuilder="lxml", namespaceHTMLElements=False)
        elements = [e for e in doc.getroot().iter() if isinstance(e.tag, str)]
        # html5lib puts inline SVG into the SVG namespace, where a type selector
        # without namespace would not find it; a browser matches it by local name.
        for e in elements:
            e.tag = lxml.etree.QName(e).localname
        index = {e: i for i, e in enumerate(elements)}
        lines.append("== " + page)
        tags = "".join(e.tag + " " for e in elements)
        lines.append("E\t%d\t%d" % (len(elements), fnv(tags)))
        for k, (_, xpath, _) in enumerate(sels):
            found = sorted(index[e] for e in doc.getroot().xpath(xpath) if e in index)
            if found:
                deltas, prev = [], 0
                for i in found:
                    deltas.append(str(i - prev))
                    prev = i
                lines.append("M\t%d\t%s" % (k, " ".join(deltas)))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
