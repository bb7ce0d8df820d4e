#!/usr/bin/python3
"""One document saved by LibreOffice as DOCX, DOC and RTF (tools/gen/word_crossformat.py)
read by the three readers (officeprobe --styled): the share of paragraphs whose CSS
and HTML structure, and of runs whose CSS, equal DOCX's, for DOC and for RTF.

A paragraph is a block element holding text (p, div, li, h1-h6) with its text; the
paragraphs of two formats are paired by their texts (difflib), an unpaired one
counts as different. Its CSS is the class rules of the style sheet and its inline
style; its structure the list, table and heading elements around it. A run is a
stretch of a paragraph's text with the same character formatting, inherited from
the body down (font, weight, style, decoration, colour, background, size,
vertical alignment, case, letter spacing); a DOCX run is equal when the same
characters of the paired paragraph have the same formatting. Lengths are compared
in pixels with one decimal, colours and names in lower case.

    tools/check/word_crossformat.py [build] [folder]   (default build, /tmp/word_crossformat)
    --diff NAME   prints the differing paragraphs and runs of the document NAME

Needs python3-html5lib; builds nothing (build/bin/officeprobe must exist).
"""
import difflib
import os
import re
import subprocess
import sys

import html5lib

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
DIFF = sys.argv[sys.argv.index("--diff") + 1] if "--diff" in sys.argv else None
if DIFF in ARGS:
    ARGS.remove(DIFF)
BUILD = ARGS[0] if ARGS else "build"
FOLDER = ARGS[1] if len(ARGS) > 1 else "/tmp/word_crossformat"
PROBE = os.path.join(BUILD, "bin", "officeprobe")
NS = "{http://www.w3.org/1999/xhtml}"
BLOCKS = {"p", "div", "li", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6"}
RUN_PROPS = ["font-family", "font-weight", "font-style", "text-decoration", "color", "background-color", "font-size",
             "vertical-align", "text-transform", "font-variant", "letter-spacing"]
INHERITED = {"font-family", "font-weight", "font-style", "color", "font-size", "text-transform", "font-variant",
             "letter-spacing"}
UNITS = {"px": 1.0, "pt": 4 / 3, "in": 96.0, "cm": 96 / 2.54, "mm": 96 / 25.4}


def norm_word(w):
    m = re.fullmatch(r"(-?[0-9]*\.?[0-9]+)(px|pt|in|cm|mm)?", w)
    if not m:
        return w
    v = float(m.group(1)) * UNITS.get(m.group(2) or "px", 1.0)
    if m.group(2) is None and w not in ("0",) and "." in w:
        return "%g" % round(float(m.group(1)), 2)  # a number without unit (line-height)
    return "%.1fpx" % v if v else "0"


def norm(name, value):
    value = value.strip().lower().replace("!important", "").strip()
    if name == "font-family":
        value = value.split(",")[0].strip().strip("'\"")
    value = value.replace("'", "").replace('"', "")
    return " ".join(norm_word(w) for w in value.split())


def decls(text):
    out = {}
    for d in text.split(";"):
        if ":" in d:
            n, v = d.split(":", 1)
            n = n.strip().lower()
            v = norm(n, v)
            if v:
                out[n] = v
            elif n in out:
                del out[n]
    return out


def rules(css):
    """Class and tag rules of single simple selectors."""
    by = {}
    css = re.sub(r"/\*.*?\*/", "", css, flags=re.S)
    for m in re.finditer(r"([^{}]+)\{([^{}]*)\}", css):
        for sel in m.group(1).split(","):
            sel = sel.strip()
            if re.fullmatch(r"\.?[A-Za-z_][\w-]*", sel):
                by.setdefault(sel, {}).update(decls(m.group(2)))
    return by


# Declarations that change nothing seen, and the values an element has without any.
IGNORED = {"tab-interval", "white-space", "tab-stops", "marker-offset", "list-style-position"}
INITIAL = {("text-align", "left"), ("font-weight", "normal"), ("font-style", "normal"), ("vertical-align", "baseline"),
           ("text-decoration", "none"), ("text-transform", "none"), ("font-variant", "normal")}
UA = {"p": {"margin-top": "16.0px", "margin-bottom": "16.0px"}}


def own(el, by, initial=False):
    """The element's declarations; those that only restate an initial value are left
    out unless asked for (a run's "font-weight: normal" undoes its paragraph's bold)."""
    tag = el.tag.replace(NS, "")
    d = dict(by.get(tag, {}))
    for c in (el.get("class") or "").split():
        d.update(by.get("." + c, {}))
    d.update(decls(el.get("style") or ""))
    for k, v in UA.get(tag, {}).items():
        d.setdefault(k, v)
    return {k: v for k, v in d.items()
            if k not in IGNORED and not (v == "0" and (k.startswith("margin") or k.startswith("padding") or
                                                       k == "text-indent")) and (initial or (k, v) not in INITIAL)}


def run_value(name, value):
    """A cell's vertical alignment is no raised or lowered text."""
    return name != "vertical-align" or value in ("super", "sub")


class Para:
    def __init__(self, text, css, structure, chars):
        self.text, self.css, self.structure, self.chars = text, css, structure, chars


def paragraphs(html, css):
    by = rules(css)
    doc = html5lib.parse(html)
    out = []

    def text_of(el, inherited, chars):
        if el.text:
            chars.extend((c, inherited) for c in el.text)
        for ch in el:
            if not isinstance(ch.tag, str):
                continue
            tag = ch.tag.replace(NS, "")
            if tag in BLOCKS or tag in ("table", "ol", "ul", "style", "script"):
                pass  # a block of its own
            elif tag == "br":
                chars.append(("\n", inherited))
            else:
                d = dict(inherited)
                o = own(ch, by, True)
                d.update({k: v for k, v in o.items() if k in RUN_PROPS and run_value(k, v)})
                text_of(ch, d, chars)
            if ch.tail:
                chars.extend((c, inherited) for c in ch.tail)

    def walk(el, inherited, path):
        tag = el.tag.replace(NS, "") if isinstance(el.tag, str) else ""
        if not tag or tag in ("style", "script", "head"):
            return
        o = own(el, by)
        oi = own(el, by, True)
        d = {k: v for k, v in inherited.items()}
        d.update({k: v for k, v in oi.items() if k in INHERITED})
        run = dict(d)
        run.update({k: v for k, v in oi.items() if k in RUN_PROPS and run_value(k, v)})
        if tag in ("ol", "ul", "table", "td", "th") or re.fullmatch(r"h\d", tag):
            path = path + [tag]
        if tag in BLOCKS:
            chars = []
            text_of(el, run, chars)
            text = "".join(c for c, _ in chars)
            key = " ".join(text.replace("\xa0", " ").split())
            if key:
                pcss = {k: v for k, v in o.items() if k not in RUN_PROPS}
                out.append(Para(key, pcss, "/".join(path),
                                [(c, tuple(sorted((k, v) for k, v in p.items() if (k, v) not in INITIAL)))
                                 for c, p in chars if not c.isspace() and c != "\xa0"]))
        for ch in el:
            walk(ch, d, path)

    walk(doc, {}, [])
    return out


def runs_equal(a, b):
    """DOCX's runs of paragraph a whose characters have the same formatting in b."""
    total = equal = 0
    i = 0
    ca, cb = a.chars, b.chars
    while i < len(ca):
        j = i
        while j < len(ca) and ca[j][1] == ca[i][1]:
            j += 1
        total += 1
        if len(ca) == len(cb) and all(ca[k][1] == cb[k][1] for k in range(i, j)):
            equal += 1
        i = j
    return total, equal


def compare(pa, pb, show):
    sm = difflib.SequenceMatcher(None, [p.text for p in pa], [p.text for p in pb], autojunk=False)
    pairs = {}
    for tag, i1, i2, j1, j2 in sm.get_opcodes():
        if tag == "equal":
            for k in range(i2 - i1):
                pairs[i1 + k] = j1 + k
    css_eq = struct_eq = run_total = run_eq = 0
    for i, p in enumerate(pa):
        j = pairs.get(i)
        q = pb[j] if j is not None else None
        if q is not None and p.css == q.css:
            css_eq += 1
        elif show:
            print("  P %-50.50s %s\n    %s" % (p.text, sorted(p.css.items()), sorted(q.css.items()) if q else "unpaired"))
        if q is not None and p.structure == q.structure:
            struct_eq += 1
        elif show and q is not None:
            print("  S %-50.50s %s | %s" % (p.text, p.structure, q.structure))
        t, e = runs_equal(p, q) if q is not None else (runs_equal(p, p)[0], 0)
        run_total += t
        run_eq += e
        if show and q is not None and e < t:
            da = {}
            for c, f in p.chars:
                da.setdefault(f, "")
                da[f] += c
            db = {}
            for c, f in q.chars:
                db.setdefault(f, "")
                db[f] += c
            print("  R %-50.50s\n    %s\n    %s" % (p.text, [(t[:20], dict(f)) for f, t in da.items()],
                                                   [(t[:20], dict(f)) for f, t in db.items()]))
    n = max(len(pa), 1)
    return css_eq / n, struct_eq / n, run_eq / max(run_total, 1), len(pa), run_total


def styled(path):
    out = subprocess.run([PROBE, "--styled", path], check=True, capture_output=True).stdout.decode("utf-8")
    m = re.search(r"<style[^>]*>(.*?)</style>", out, re.S)
    css = m.group(1) if m else ""
    return out, css


def main():
    names = sorted({os.path.splitext(f)[0] for f in os.listdir(FOLDER) if f.endswith(".docx")})
    sums = {}
    print("%-16s %-5s %6s %6s %6s %6s %6s" % ("document", "vs", "paras", "p-css", "struct", "runs", "r-css"))
    for name in names:
        base = paragraphs(*styled(os.path.join(FOLDER, name + ".docx")))
        for other in ("doc", "rtf"):
            path = os.path.join(FOLDER, name + "." + other)
            if not os.path.exists(path):
                continue
            if DIFF == name:
                print("== %s %s" % (name, other))
            pc, st, rc, n, nr = compare(base, paragraphs(*styled(path)), DIFF == name)
            print("%-16s %-5s %6d %5.1f%% %5.1f%% %6d %5.1f%%" % (name, other, n, 100 * pc, 100 * st, nr, 100 * rc))
            s = sums.setdefault(other, [0, 0, 0, 0, 0])
            s[0] += n
            s[1] += pc * n
            s[2] += st * n
            s[3] += nr
            s[4] += rc * nr
    for other, s in sums.items():
        print("%-16s %-5s %6d %5.1f%% %5.1f%% %6d %5.1f%%" % ("all", other, s[0], 100 * s[1] / max(s[0], 1),
                                                           100 * s[2] / max(s[0], 1), s[3], 100 * s[4] / max(s[3], 1)))


if __name__ == "__main__":
    main()
