#!/usr/bin/python3
"""Writes tests/reports/golden/mustache.tsv: templates of the common mustache subset
(escaped and unescaped values, sections over lists, inverted sections, comments,
nesting, dotted names) rendered by pystache (python3-pystache) over Python dicts,
beside the same data as XML for the text template. Dicts become elements whose
scalar members are attributes and whose lists are child elements holding one
element per item; empty lists are left out (an element without children counts
as a one-item list for the text template). The expected text is HTML-unescaped;
the test unescapes the template's output the same way.

    tools/golden/report_mustache.py
"""
import html
import os
import random
from xml.sax.saxutils import quoteattr

import pystache

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "reports", "golden", "mustache.tsv")


def to_xml(tag, value):
    attrs, children = [], []
    for k, v in value.items():
        if isinstance(v, list):
            if v:
                children.append("<%s>%s</%s>" % (k, "".join(to_xml("item", i) for i in v), k))
        elif isinstance(v, dict):
            children.append(to_xml(k, v))
        elif isinstance(v, bool):
            attrs.append("%s=%s" % (k, quoteattr("true" if v else "false")))
        else:
            attrs.append("%s=%s" % (k, quoteattr(str(v))))
    return "<%s%s>%s</%s>" % (tag, "".join(" " + a for a in attrs), "".join(children), tag)


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


TEXTS = ["plain", "a<b & \"c\" 'd'", "x>y", "", "tab\there", "mixed ü €", "1.5"]


def random_item(rng, depth):
    # Every item has every key the templates name: mustache looks a missing name up
    # in the enclosing contexts, the text template does not.
    item = {"name": rng.choice(TEXTS), "n": str(rng.randint(0, 99)), "sub": []}
    if depth < 2 and rng.random() < 0.6:
        item["sub"] = [random_item(rng, depth + 1) for _ in range(rng.randint(0, 3))]
    return item


FIXED = [
    ("{{title}} / {{{title}}} / {{&title}}", {"title": "a<b & \"q\""}),
    ("{{#items}}[{{name}}]{{/items}}", {"items": [{"name": "x"}, {"name": "y<"}, {"name": "z"}]}),
    ("{{^items}}none{{/items}}", {"items": []}),
    ("{{^items}}none{{/items}}{{#items}}some{{/items}}", {"items": [{"name": "x"}]}),
    ("a{{! a comment }}b", {}),
    ("{{#flag}}on{{/flag}}{{^flag}}off{{/flag}}", {"flag": False}),
    ("{{#flag}}on {{title}}{{/flag}}", {"flag": True, "title": "t"}),
    ("{{#groups}}{{title}}:{{#members}}{{n}},{{/members}};{{/groups}}",
     {"groups": [{"title": "g1", "members": [{"n": "1"}, {"n": "2"}]}, {"title": "g2", "members": [{"n": "3"}]}]}),
    ("{{person.name}} is {{person.age}}", {"person": {"name": "Ann", "age": "41"}}),
    ("{{missing}}|{{#missing}}x{{/missing}}|{{^missing}}y{{/missing}}", {}),
    ("line1\nline2 {{v}}\n", {"v": "w"}),
]


def main():
    rng = random.Random(99)
    cases = list(FIXED)
    for _ in range(40):
        data = {"title": rng.choice(TEXTS), "items": [random_item(rng, 0) for _ in range(rng.randint(0, 4))]}
        tpl = rng.choice([
            "<h1>{{title}}</h1>{{#items}}<li>{{name}} {{{name}}} {{n}}{{#sub}}({{name}}){{/sub}}</li>{{/items}}",
            "{{^items}}empty{{/items}}{{#items}}{{n}}:{{#sub}}{{n}}{{#sub}}.{{name}}{{/sub}}{{/sub}};{{/items}}",
            "{{! head }}{{&title}}{{#items}}{{^sub}}-{{/sub}}{{name}}{{/items}}",
        ])
        cases.append((tpl, data))
    lines = []
    for tpl, data in cases:
        expected = html.unescape(pystache.render(tpl, data))
        lines.append("\t".join(esc(x) for x in (tpl, to_xml("C", data), expected)))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8", newline="\n") as f:
        f.write("# template\tdata as XML\texpected (HTML-unescaped); made by tools/golden/report_mustache.py\n")
        f.write("\n".join(lines) + "\n")
    print("%s: %d cases" % (OUT, len(lines)))


if __name__ == "__main__":
    main()
