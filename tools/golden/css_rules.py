#!/usr/bin/python3
"""Writes tests/fixtures/css/pydoc_rules.txt: the rules of the python3-doc style
sheets (Debian package python3-doc, /usr/share/doc/python3-doc/html/_static) as
python3-tinycss2's parse_stylesheet reads them, rules inside @media blocks
included (in order, in place of the block).

Format, per file "== name", then per rule:
  R<tab>selector texts, each with its blanks collapsed, joined by <tab>
  D<tab>declaration name as written<tab>1 when important, else 0
At-rules other than @media (@import, @font-face ...) are listed as "A<tab>keyword".

Run from the source root: /usr/bin/python3 tools/golden/css_rules.py
"""
import glob
import os
import re

import tinycss2

STATIC = "/usr/share/doc/python3-doc/html/_static"
OUT = "tests/fixtures/css/pydoc_rules.txt"


def collapse(s):
    return re.sub(r"\s+", " ", s).strip()


def selectors(prelude):
    parts, cur = [], []
    for t in prelude:
        if t.type == "literal" and t.value == ",":
            parts.append(cur)
            cur = []
        else:
            cur.append(t)
    parts.append(cur)
    return [collapse(tinycss2.serialize(p)) for p in parts]


def emit(nodes, lines):
    for n in nodes:
        if n.type == "qualified-rule":
            lines.append("R\t" + "\t".join(selectors(n.prelude)))
            for d in tinycss2.parse_declaration_list(n.content, skip_comments=True, skip_whitespace=True):
                if d.type == "declaration":
                    lines.append("D\t%s\t%d" % (d.name, 1 if d.important else 0))
        elif n.type == "at-rule":
            if n.lower_at_keyword == "media" and n.content is not None:
                emit(tinycss2.parse_rule_list(n.content, skip_comments=True, skip_whitespace=True), lines)
            else:
                lines.append("A\t" + n.lower_at_keyword)


def main():
    lines = []
    for path in sorted(glob.glob(os.path.join(STATIC, "*.css"))):
        with open(path, encoding="utf-8") as f:
            sheet = tinycss2.parse_stylesheet(f.read(), skip_comments=True, skip_whitespace=True)
        lines.append("== " + os.path.basename(path))
        emit(sheet, lines)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
