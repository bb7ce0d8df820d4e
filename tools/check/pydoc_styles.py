#!/usr/bin/python3
"""Computed styles of python3-doc pages (Debian package python3.11-doc), with
their real Sphinx sheets (linked with a query, three @import levels deep),
against chromium's getComputedStyle (chromium-headless-shell).

Each page is opened in place by both (chromium through a temporary folder that
links the documentation's _static folder, so relative links resolve as they do
there); every element under <body> is paired by tag in document order and the
properties below compared: colours and keywords exactly, lengths within 0.05 px.
Prints one line per page and the share of equal values over all pages.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/check/pydoc_styles.py [--breakdown] [build/bin/docprobe]
--breakdown adds the unequal values summed over all pages by property and by
cause (cause() below names the known ones), then the largest groups of one
property, chromium's value, ours and the element (tag.class).
"""
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
import docprobe_chromium  # noqa: E402

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
BREAKDOWN = "--breakdown" in sys.argv[1:]
PROBE = ARGS[0] if ARGS else "build/bin/docprobe"
DOCS = "/usr/share/doc/python3.11-doc/html"
PAGES = ["library/os.html", "library/functions.html", "tutorial/introduction.html", "reference/datamodel.html",
         "library/re.html", "howto/logging.html", "whatsnew/3.11.html", "glossary.html", "index.html",
         "library/stdtypes.html"]
PROPS = ["display", "color", "background-color", "font-size", "margin-top", "margin-bottom", "margin-left",
         "padding-top", "padding-left", "border-top-width", "border-top-style"]


def chromium(page):
    with tempfile.TemporaryDirectory() as tmp:
        os.symlink(os.path.join(DOCS, "_static"), os.path.join(tmp, "_static"))
        sub = os.path.dirname(page)
        folder = os.path.join(tmp, sub) if sub else tmp
        os.makedirs(folder, exist_ok=True)
        copy = os.path.join(folder, "p-" + os.path.basename(page))
        with open(os.path.join(DOCS, page), encoding="utf-8") as f:
            text = f.read()
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text)
        # The probe copies the page's folder's sheets beside itself: run it in place.
        script = docprobe_chromium.PROBE % {"mode": json.dumps("style"), "select": json.dumps("*"),
                                            "props": json.dumps(PROPS), "data": "null"}
        script = script.replace("sel.startsWith('#')", "sel === '*' ? true : sel.startsWith('#')")
        script = script.replace("return {tag: e.tagName.toLowerCase(), props: p};",
                                "return {tag: e.tagName.toLowerCase(), class: e.getAttribute('class') || '', props: p};")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", script + "</body>"))
        dom = subprocess.run([docprobe_chromium.browser(), "--headless", "--no-sandbox", "--disable-gpu",
                              "--hide-scrollbars", "--window-size=1024,768", "--dump-dom", "file://" + copy],
                             capture_output=True, text=True, check=True).stdout
    import html
    m = re.search(r'<pre[^>]*id="dp-out"[^>]*>(.*?)</pre>', dom, re.S)
    return json.loads(html.unescape(m.group(1)))["elements"]


def ours(page):
    out = subprocess.run([PROBE, "style", "--select", "*", "--props", ",".join(PROPS), os.path.join(DOCS, page)],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)["elements"]


def same(a, b):
    m = re.fullmatch(r"(-?[\d.]+)px", a or ""), re.fullmatch(r"(-?[\d.]+)px", b or "")
    if m[0] and m[1]:
        return abs(float(m[0].group(1)) - float(m[1].group(1))) <= 0.05
    return a == b


def px(v):
    m = re.fullmatch(r"(-?[\d.]+)px", v or "")
    return float(m.group(1)) if m else None


def cause(prop, theirs, ours, tag, cls):
    """The known reason for one unequal value, or "other"."""
    a, b = px(theirs), px(ours)
    ratio = b / a if a and b is not None else None
    if ratio and abs(ratio - 0.96) < 0.004:
        return "font-size: smaller is 80 % of the parent here, 1/1.2 in browsers (and the em lengths below it)"
    if ratio and abs(ratio - 0.75) < 0.004 or "footnote" in cls and prop == "margin-left":
        return "the built-in .footnote rule (9pt, margin-left 0.5em) meets Sphinx's aside.footnote"
    if tag in ("input", "textarea", "select", "button"):
        return "form controls: no browser font, colour, border, padding; margin 0 2px"
    if tag in ("dd", "blockquote") and prop in ("padding-left", "margin-left"):
        return "dd and blockquote indent with padding-left 40px, browsers with margin-left"
    if tag in ("img", "svg") and prop == "display":
        return "img and svg are inline-block"
    if tag == "thead" and prop == "display":
        return "thead is a table-row-group"
    if tag == "form" and prop.startswith("margin"):
        return "form has 1em margins (browsers none)"
    if tag == "sup" and prop == "font-size":
        return "sup is .83em (browsers: smaller)"
    if theirs == "table-cell" and ours == "inline-block":
        return "table-cell outside a table is inline-block"
    if theirs == "grid":
        return "no grid display"
    if prop == "margin-left" and ours == "0px":
        return "percentage and auto margins: layout resolves them, the style probe reports 0"
    if tag == "p" and prop == "margin-bottom":
        return ":last-of-type matches nothing" if ours != "0px" else "a stray </p> makes no empty paragraph"
    if tag == "hr":
        return "hr: the border shorthand sets only what it names; no grey colour"
    return "other"


def main():
    total = equal = 0
    by_prop, by_cause, groups = {}, {}, {}
    for page in PAGES:
        c, o = chromium(page), ours(page)
        sm = difflib.SequenceMatcher(a=[e["tag"] for e in c], b=[e["tag"] for e in o], autojunk=False)
        n = k = 0
        misses = {}
        for blk in sm.get_matching_blocks():
            for i in range(blk.size):
                ce, oe = c[blk.a + i], o[blk.b + i]
                for p in PROPS:
                    n += 1
                    if same(ce["props"].get(p), oe["props"].get(p)):
                        k += 1
                    else:
                        misses[p] = misses.get(p, 0) + 1
                        by_prop[p] = by_prop.get(p, 0) + 1
                        where = ce["tag"] + ("." + ce["class"].split()[0] if ce.get("class") else "")
                        key = (p, ce["props"].get(p), oe["props"].get(p), where)
                        groups[key] = groups.get(key, 0) + 1
                        why = cause(p, key[1], key[2], ce["tag"], ce.get("class", ""))
                        by_cause[why] = by_cause.get(why, 0) + 1
        total += n
        equal += k
        worst = ", ".join("%s %d" % kv for kv in sorted(misses.items(), key=lambda kv: -kv[1])[:3])
        print("%-30s %5d elements paired, %6.2f %% of values equal  (most differ: %s)" %
              (page, sm.find_longest_match(0, len(c), 0, len(o)).size and sum(b.size for b in sm.get_matching_blocks()),
               100.0 * k / max(n, 1), worst))
    print("all pages: %.2f %% of %d values equal" % (100.0 * equal / max(total, 1), total))
    if BREAKDOWN:
        print("\nunequal values by property:")
        for p, n in sorted(by_prop.items(), key=lambda kv: -kv[1]):
            print("  %-18s %6d" % (p, n))
        print("\nunequal values by cause:")
        for why, n in sorted(by_cause.items(), key=lambda kv: -kv[1]):
            print("  %6d  %s" % (n, why))
        print("\nlargest groups (count, property, chromium, ours, element):")
        for (p, cv, ov, where), n in sorted(groups.items(), key=lambda kv: -kv[1])[:60]:
            print("  %6d  %-18s %-22s %-22s %s" % (n, p, cv, ov, where))


if __name__ == "__main__":
    main()
