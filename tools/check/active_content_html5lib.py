#!/usr/bin/python3
"""Converts each document of tests/fixtures/hostile (tools/gen/hostile_documents.py)
with `officeprobe --styled`, also with pictures off (--no-embed), and parses the
HTML as a browser would with html5lib (python3-html5lib). Each must hold no
script element, no frame, object, embed or form, no event-handler attribute
(on...), no attribute whose value is a script address, and no link (href,
xlink:href) outside http, https, mailto, ftp and addresses without a scheme;
and must keep its text and safe link. Prints one line a document and exits 1
when any fails.

    tools/check/active_content_html5lib.py [path of officeprobe]   (from the source root)
"""
import glob
import re
import subprocess
import sys

import html5lib

ACTIVE = {"script", "iframe", "frame", "frameset", "object", "embed", "applet", "form", "base"}
SAFE_SCHEMES = {"http", "https", "mailto", "ftp"}


def scheme(value):
    """The scheme of an address as the URL parser of browsers reads it."""
    v = re.sub(r"[\t\n\r]", "", value.lstrip("".join(chr(c) for c in range(33))))
    m = re.match(r"([A-Za-z][A-Za-z0-9+.\-]*):", v)
    return m.group(1).lower() if m else ""


def faults(html):
    found = []
    doc = html5lib.parse(html, namespaceHTMLElements=False)
    for el in doc.iter():
        if not isinstance(el.tag, str):
            continue
        tag = el.tag.split("}")[-1].lower()
        if tag in ACTIVE:
            found.append("<%s>" % tag)
        if tag == "meta" and "http-equiv" in {k.lower() for k in el.attrib}:
            found.append("<meta http-equiv>")
        for name, value in el.attrib.items():
            name = name.split("}")[-1].lower()
            if name.startswith("on"):
                found.append("%s= on <%s>" % (name, tag))
            s = scheme(value)
            if s in ("javascript", "vbscript"):
                found.append("%s=%r" % (name, value))
            elif name == "href" and s and s not in SAFE_SCHEMES:
                found.append("href=%r" % value)
    return found


def main():
    probe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/officeprobe"
    failed = 0
    for path in sorted(glob.glob("tests/fixtures/hostile/*")):
        for options in ([], ["--no-embed"]):
            run = subprocess.run([probe, "--styled"] + options + [path], capture_output=True, text=True)
            html = run.stdout
            problems = faults(html) if run.returncode == 0 else ["officeprobe: " + run.stderr.strip()]
            if "Kept text" not in html:
                problems.append("the text is lost")
            if not path.endswith(".fb2") and not re.search(r'href="(http://example\.com/ok|#[^"]+)"', html):
                problems.append("the safe link is lost")
            label = " ".join(options + [path])
            print("%-50s %s" % (label, "ok" if not problems else "FAIL " + "; ".join(problems)))
            failed += bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
