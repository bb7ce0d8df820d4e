#!/usr/bin/python3
"""Golden tables of real XML and JSON files read by independent parsers, for the
core library's XML, streaming, JSON and path tests.

Rows of tests/fixtures/markup/xml-real.tsv (tab-separated, "#" lines are notes):
  tree  FILE  COUNT  MD5   elements of FILE as python3-lxml reads it
  sax   FILE  COUNT  MD5   events of FILE as python's xml.sax reports them
  json  FILE  COUNT  MD5   the tree json.load implies for FILE
  xpath FILE  PATH  COUNT  MD5   elements lxml.etree.xpath selects (PATH is
                                 ours; the lxml form is in PATHS below)
COUNT is the number of lines of the text whose MD5 (of its UTF-8) follows.

The texts, one line each:
  tree: "S tag" at an element (local names), then "A name=value" for each
        attribute sorted by name (xmlns declarations left out, xml:lang as
        written), "T text" for each text run (element text, CDATA joined in,
        and the tail of each child; comments end a run) with blanks, tabs, CR
        and LF trimmed, left out when empty, and "E" at the element's end.
  sax:  "S tag", the attributes as written (defaults of the document type
        left out) with lower-cased names, "E tag", and
        "T text" for the characters between two tags joined and trimmed as
        above; the document type, comments and instructions report nothing.
  json: objects and arrays as elements (a member's name, else "object" or
        "array"; "[]" after the tag of an array), scalar members as attributes
        (last value wins; true, false and null as words, numbers as written),
        array items as "value" elements holding "C text" (none for an empty
        text) or as "object" and
        "array" elements; "S tag", sorted "A name=value", "C text", "E".
  xpath: the document-order indexes (among elements, root 0) of the selected
        elements, deduplicated and sorted.

tests/fixtures/markup/python-doc-links.tsv: "PAGE COUNT" per python3-doc page,
the number of //a[@href] elements lxml.html finds.

  tools/golden/xml_real.py   (writes both tables; run from the repository root)
"""
import glob
import hashlib
import json
import os
import sys
import xml.sax
from xml.sax.expatreader import ExpatParser

from lxml import etree
import lxml.html

MIME = "/usr/share/mime/packages/freedesktop.org.xml"
FONTS = "/etc/fonts/fonts.conf"
ISO = "/usr/share/iso-codes/json"
DOCS = "/usr/share/doc/python3.11/html"
NS = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
XML_NS = "{http://www.w3.org/XML/1998/namespace}"

# (file, our path, lxml path)
PATHS = [
    (FONTS, "dir", "dir"),
    (FONTS, "//test", ".//test"),
    (FONTS, "match/test[@name='family']", "match/test[@name='family']"),
    (FONTS, "match[@target='pattern']/edit", "match[@target='pattern']/edit"),
    (FONTS, "match/edit/..", "match/edit/.."),
    (FONTS, "//edit[@mode='assign']", ".//edit[@mode='assign']"),
    (FONTS, "//test[@qual]", ".//test[@qual]"),
    (FONTS, "*", "*"),
    (FONTS, "match/*", "match/*"),
    (FONTS, "//string", ".//string"),
    (MIME, "mime-type", "m:mime-type"),
    (MIME, "//glob", ".//m:glob"),
    (MIME, "mime-type[@type='text/plain']/glob", "m:mime-type[@type='text/plain']/m:glob"),
    (MIME, "//magic/match/match", ".//m:magic/m:match/m:match"),
    (MIME, "//comment[@xml:lang='de']", ".//m:comment[@xml:lang='de']"),
    (MIME, "//sub-class-of[@type='text/plain']/..", ".//m:sub-class-of[@type='text/plain']/.."),
    (MIME, "mime-type/alias", "m:mime-type/m:alias"),
    (MIME, "//match[@type='string']", ".//m:match[@type='string']"),
    (MIME, "mime-type/*", "m:mime-type/*"),
    (MIME, "//treemagic/..", ".//m:treemagic/.."),
]


def trim(s):
    return (s or "").strip(" \t\r\n")


def digest(lines):
    text = "".join(line + "\n" for line in lines)
    return len(lines), hashlib.md5(text.encode("utf-8")).hexdigest()


def local(tag):
    return tag.split("}", 1)[1] if tag.startswith("{") else tag


def attr_name(name):
    return "xml:" + name[len(XML_NS):] if name.startswith(XML_NS) else local(name)


def tree_lines(path):
    root = etree.parse(path).getroot()
    out = []

    def walk(e):
        out.append("S " + local(e.tag))
        for k, v in sorted((attr_name(k), v) for k, v in e.attrib.items()):
            out.append("A %s=%s" % (k, v))
        run = [e.text or ""]

        def flush():
            t = trim("".join(run))
            if t:
                out.append("T " + t)
            run.clear()

        for c in e:
            if isinstance(c.tag, str):
                flush()
                walk(c)
                run.append(c.tail or "")
            else:  # a comment or instruction ends a run
                flush()
                run.append(c.tail or "")
        flush()
        out.append("E")

    walk(root)
    return out


class SaxLines(xml.sax.ContentHandler):
    def __init__(self):
        super().__init__()
        self.out = []
        self.text = []

    def flush(self):
        t = trim("".join(self.text))
        if t:
            self.out.append("T " + t)
        self.text = []

    def startElement(self, name, attrs):
        self.flush()
        self.out.append("S " + name)
        for k, v in sorted((k.lower(), v) for k, v in attrs.items()):
            self.out.append("A %s=%s" % (k, v))

    def endElement(self, name):
        self.flush()
        self.out.append("E " + name)

    def characters(self, content):
        self.text.append(content)


class SpecifiedAttributes(ExpatParser):
    """xml.sax's expat reader without the defaults of the internal DTD subset,
    which a reader that does not read the DTD cannot know."""

    def reset(self):
        super().reset()
        self._parser.specified_attributes = True


def sax_lines(path):
    h = SaxLines()
    parser = SpecifiedAttributes()
    parser.setFeature(xml.sax.handler.feature_external_ges, False)
    parser.setContentHandler(h)
    parser.parse(path)
    h.flush()
    return h.out


def json_lines(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f, parse_int=str, parse_float=str)
    out = []

    def word(v):
        if v is True:
            return "true"
        if v is False:
            return "false"
        if v is None:
            return "null"
        return v

    def node(v, tag):
        if isinstance(v, dict):
            out.append("S " + (tag or "object"))
            for k, x in sorted((k, word(x)) for k, x in v.items() if not isinstance(x, (dict, list))):
                out.append("A %s=%s" % (k, x))
            for k, x in v.items():
                if isinstance(x, (dict, list)):
                    node(x, k)
            out.append("E")
        elif isinstance(v, list):
            out.append("S " + (tag or "array") + "[]")
            for x in v:
                if isinstance(x, dict):
                    node(x, "object")
                elif isinstance(x, list):
                    node(x, "array")
                else:
                    out.append("S value")
                    if word(x):
                        out.append("C " + word(x))
                    out.append("E")
            out.append("E")
        else:
            out.append("S ")
            if word(v):
                out.append("C " + word(v))
            out.append("E")

    node(data, "")
    return out


def xpath_lines(path, lxml_path):
    root = etree.parse(path).getroot()
    index = {e: i for i, e in enumerate(x for x in root.iter() if isinstance(x.tag, str))}
    hits = sorted({index[e] for e in root.xpath(lxml_path, namespaces=NS) if isinstance(e.tag, str)})
    return [str(i) for i in hits]


def main():
    rows = []
    for f in (MIME, FONTS):
        rows.append(("tree", f) + digest(tree_lines(f)))
    for f in (MIME, FONTS):
        rows.append(("sax", f) + digest(sax_lines(f)))
    for f in sorted(glob.glob(os.path.join(ISO, "iso_*.json"))):
        rows.append(("json", f) + digest(json_lines(f)))
    for f, ours, theirs in PATHS:
        rows.append(("xpath", f, ours) + digest(xpath_lines(f, theirs)))
    with open("tests/fixtures/markup/xml-real.tsv", "w", encoding="utf-8", newline="\n") as out:
        out.write("# Made by tools/golden/xml_real.py (python3-lxml %s, python %s); do not edit.\n"
                  % (".".join(map(str, etree.LXML_VERSION)), sys.version.split()[0]))
        for r in rows:
            out.write("\t".join(str(x) for x in r) + "\n")
    pages = sorted(glob.glob(os.path.join(DOCS, "**", "*.html"), recursive=True))
    with open("tests/fixtures/markup/python-doc-links.tsv", "w", encoding="utf-8", newline="\n") as out:
        out.write("# //a[@href] per python3-doc page as lxml.html finds them; "
                  "made by tools/golden/xml_real.py, do not edit.\n")
        for p in pages:
            n = len(lxml.html.parse(p).xpath("//a[@href]"))
            out.write("%s\t%d\n" % (os.path.relpath(p, DOCS), n))
    print("%d rows, %d pages" % (len(rows), len(pages)), file=sys.stderr)


if __name__ == "__main__":
    main()
