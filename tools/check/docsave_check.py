#!/usr/bin/python3
"""Checks pages the document engine writes back against independent readers:
html5lib (python3-html5lib), lxml (python3-lxml), iconv, python's codecs and
chromium (chromium-headless-shell), on the pages of debian-reference-en and
debian-reference-de. Uses docprobe (build/bin/docprobe).

  tools/check/docsave_check.py [--build build] [--only utf8,utf16,ansi,ascii,load,local,forms]

- utf8:  `save --encoding utf8` of each page starts with EF BB BF and html5lib
         builds the same tree from it as from the original.
- utf16: `save --encoding utf16` starts with FF FE once and decodes with python's
         "utf-16" to the text of the UTF-8 save (the declared charset aside).
- ansi:  `save --encoding ansi:1252` of each German page and `ansi:1251` of a
         Cyrillic page, turned into UTF-8 by iconv -f cp1252 (cp1251): the same
         html5lib tree as the original (but "?" for characters the code page
         lacks), and the code page declared.
- ascii: `save --encoding ascii` has no byte above 7F, and html5lib reads the
         original's text from it.
- load:  each page as UTF-8 without a mark, with one, UTF-16 LE and BE (made by
         iconv), loaded by the file loader (--load file) and saved as UTF-8:
         the same bytes.
- local: a page linking sheets and images on disk saved with `--local 1`: every
         written file equal to its source (sheets after their mark), links and
         sources rewritten, and chromium's screenshot of the saved page equal to
         the original's.
- forms: a page of named text inputs, selects (single and multiple), a text
         area and check boxes: `forms` lists what lxml.html's
         form_values() gives for named fields with values; `--set` then `forms`
         reads back what was set.
Trees are compared as (tag, attributes, text, tail) in document order; left
out are the content of a content-type meta (the charset the writer declares),
the attributes of br (a line break is written bare) and blanks between table
rows and sections (the tree builder moves them before the row group it makes).
Exits 1 when a check failed.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

import html5lib
import lxml.html

EN = sorted(glob.glob("/usr/share/debian-reference/*.en.html"))
DE = sorted(glob.glob("/usr/share/debian-reference/*.de.html"))
FAILS = []


def fail(what):
    FAILS.append(what)
    print("FAIL", what)


def probe(build, *args):
    r = subprocess.run([os.path.join(build, "bin", "docprobe")] + list(args), capture_output=True,
                       text=True)
    if r.returncode != 0:
        raise RuntimeError("docprobe %s: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


TABLE_PARTS = {"table", "thead", "tbody", "tfoot", "tr"}


def tree(source):
    """The element tree as a list of (tag, attributes, text, tail)."""
    doc = html5lib.parse(source, treebuilder="etree", namespaceHTMLElements=False)
    out = []

    def walk(el, parent_tag):
        tag = el.tag if isinstance(el.tag, str) else "#comment"
        attrs = dict(el.attrib)
        if tag == "meta" and attrs.get("http-equiv", "").lower() == "content-type":
            attrs.pop("content", None)
        if tag == "br":
            attrs = {}  # a line break is a text element, written as a bare <br/>
        text, tail = el.text or "", el.tail or ""
        # Blanks between table rows and sections: the tree builder gathers them
        # before the row group it makes, where no text is shown either.
        if tag in TABLE_PARTS and not text.strip():
            text = ""
        if parent_tag in TABLE_PARTS and not tail.strip():
            tail = ""
        out.append((tag, tuple(sorted(attrs.items())), text, tail))
        for c in el:
            walk(c, tag)

    walk(doc, None)
    return out


VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


def original(path):
    """The page's bytes, with the XHTML self-closed elements that are not void
    (debian-reference writes <a id="x"/>) closed by an end tag, as the engine
    reads them and html5lib does not."""
    return re.sub(rb"<([A-Za-z][A-Za-z0-9]*)((?:\s[^<>]*?)?)/>",
                  lambda m: m.group(0) if m.group(1).lower().decode() in VOID
                  else b"<" + m.group(1) + m.group(2) + b"></" + m.group(1) + b">", read(path))


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "node %d: %r != %r" % (i, x, y)
    return "lengths %d != %d" % (len(a), len(b))


def text_of(source):
    return "".join(t + tail for _, _, t, tail in tree(source))


def check_utf8(build, tmp, pages):
    for p in pages:
        out = os.path.join(tmp, "u8.html")
        probe(build, "save", "--encoding", "utf8", p, out)
        data = read(out)
        if not data.startswith(b"\xef\xbb\xbf"):
            fail("utf8 %s: no mark" % p)
        a, b = tree(original(p)), tree(data)
        if a != b:
            fail("utf8 %s: %s" % (os.path.basename(p), first_difference(a, b)))
    print("utf8: %d pages" % len(pages))


def check_utf16(build, tmp, pages):
    for p in pages:
        o8, o16 = os.path.join(tmp, "u8.html"), os.path.join(tmp, "u16.html")
        probe(build, "save", "--encoding", "utf8", p, o8)
        probe(build, "save", "--encoding", "utf16", p, o16)
        d16 = read(o16)
        if not d16.startswith(b"\xff\xfe") or d16[2:4] == b"\xff\xfe":
            fail("utf16 %s: not one FF FE mark" % p)
        t16 = d16.decode("utf-16").replace("charset=utf-16", "charset=utf-8")
        if t16 != read(o8).decode("utf-8-sig"):
            fail("utf16 %s: text differs from the UTF-8 save" % p)
    print("utf16: %d pages" % len(pages))


CYRILLIC = ("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
            "<title>\u041f\u0440\u043e\u0432\u0435\u0440\u043a\u0430</title></head><body>"
            "<h1>\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451</h1>"
            "<p title=\"\u044d\u0442\u0438\u0445\">\u043c\u044f\u0433\u043a\u0438\u0445 "
            "\u0444\u0440\u0430\u043d\u0446\u0443\u0437\u0441\u043a\u0438\u0445 "
            "\u0431\u0443\u043b\u043e\u043a \u2116 5</p></body></html>")


def same_but_missing(a, b, codec):
    """The trees are equal but where the saved one has "?" for a character the
    code page lacks."""
    if len(a) != len(b):
        return False

    def lacks(c):
        try:
            c.encode(codec)
            return False
        except UnicodeEncodeError:
            return True

    def same(x, y):
        if isinstance(x, tuple):
            return len(x) == len(y) and all(same(u, v) for u, v in zip(x, y))
        return x == y or (len(x) == len(y) and all(u == v or (v == "?" and lacks(u)) for u, v in zip(x, y)))

    return all(same(x, y) for x, y in zip(a, b))


def check_ansi(build, tmp, pages):
    cyr = os.path.join(tmp, "cyrillic.html")
    with open(cyr, "w", encoding="utf-8") as f:
        f.write(CYRILLIC)
    for p, cp in [(p, 1252) for p in pages] + [(cyr, 1251)]:
        out = os.path.join(tmp, "ansi.html")
        probe(build, "save", "--encoding", "ansi:%d" % cp, p, out)
        utf8 = subprocess.run(["iconv", "-f", "cp%d" % cp, "-t", "utf-8", out], capture_output=True,
                              check=True).stdout.decode("utf-8")
        if ("charset=windows-%d" % cp) not in utf8:
            fail("ansi %s: windows-%d not declared" % (p, cp))
        a, b = tree(original(p)), tree(utf8)
        if not same_but_missing(a, b, "cp%d" % cp):
            fail("ansi %d %s: %s" % (cp, os.path.basename(p), first_difference(a, b)))
    print("ansi: %d pages in 1252, one in 1251" % len(pages))


def check_ascii(build, tmp, pages):
    for p in pages:
        out = os.path.join(tmp, "ascii.html")
        probe(build, "save", "--encoding", "ascii", p, out)
        data = read(out)
        if any(b > 0x7F for b in data):
            fail("ascii %s: a byte above 7F" % p)
        if text_of(data) != text_of(original(p)):
            fail("ascii %s: text differs" % p)
    print("ascii: %d pages" % len(pages))


def check_load(build, tmp, pages):
    for p in pages:
        variants = {"utf8": read(p), "utf8-mark": b"\xef\xbb\xbf" + read(p)}
        for name, enc, mark in (("utf16le", "UTF-16LE", b"\xff\xfe"), ("utf16be", "UTF-16BE", b"\xfe\xff")):
            variants[name] = mark + subprocess.run(["iconv", "-f", "utf-8", "-t", enc, p], capture_output=True,
                                                   check=True).stdout
        saved = {}
        for name, data in variants.items():
            src = os.path.join(tmp, name + ".html")
            with open(src, "wb") as f:
                f.write(data)
            out = os.path.join(tmp, name + ".out.html")
            probe(build, "save", "--load", "file", "--encoding", "utf8", src, out)
            saved[name] = read(out)
        if len(set(saved.values())) != 1:
            fail("load %s: %s" % (os.path.basename(p), sorted((k, len(v)) for k, v in saved.items())))
    print("load: %d pages in 4 encodings" % len(pages))


def screenshot(page, png):
    browser = shutil.which("chromium-headless-shell") or shutil.which("chromium")
    subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--window-size=1000,1400", "--screenshot=" + png, "file://" + page],
                   capture_output=True, check=True)


def check_local(build, tmp):
    site = os.path.join(tmp, "site")
    os.makedirs(os.path.join(site, "css"), exist_ok=True)
    os.makedirs(os.path.join(site, "img"), exist_ok=True)
    shutil.copy("/usr/share/debian-reference/debian-reference.css", os.path.join(site, "css", "main.css"))
    with open(os.path.join(site, "extra.css"), "w", encoding="utf-8") as f:
        f.write("p.note { color: #a00; border: 2px solid #0a0; } /* caf\u00e9 */\n")
    icons = sorted(glob.glob("/usr/share/debian-reference/images/*.png"))[:3]
    for i in icons:
        shutil.copy(i, os.path.join(site, "img", os.path.basename(i)))
    imgs = "".join("<img src=\"img/%s\">" % os.path.basename(i) for i in icons)
    page = os.path.join(site, "page.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"css/main.css\">"
                "<link rel=\"stylesheet\" href=\"extra.css\"></head><body><h1>Saved page</h1>"
                "<p class=\"note\">A note beside " + imgs + "</p></body></html>")
    out_dir = os.path.join(tmp, "out")
    os.makedirs(out_dir, exist_ok=True)
    saved = os.path.join(out_dir, "page.html")
    probe(build, "save", "--local", "1", page, saved)
    files = os.path.join(out_dir, "page.html.files")
    expect = {"css_main.css": "css/main.css", "extra.css": "extra.css"}
    expect.update({"img_" + os.path.basename(i): "img/" + os.path.basename(i) for i in icons})
    for name, src in expect.items():
        got = read(os.path.join(files, name)) if os.path.exists(os.path.join(files, name)) else None
        want = read(os.path.join(site, src))
        if name.endswith(".css"):
            want = b"\xef\xbb\xbf" + want
        if got != want:
            fail("local: %s differs from %s" % (name, src))
    html = read(saved).decode("utf-8-sig")
    for name in expect:
        if "page.html.files/" + name not in html:
            fail("local: no reference to %s" % name)
    a, b = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
    screenshot(page, a)
    screenshot(saved, b)
    r = subprocess.run(["/usr/bin/compare", "-metric", "AE", a, b, os.path.join(tmp, "diff.png")],
                       capture_output=True, text=True)
    if r.stderr.strip() != "0":
        fail("local: screenshots differ in %s pixels" % r.stderr.strip())
    print("local: %d files, screenshots compared" % len(expect))


FORM = ("<!DOCTYPE html><html><body><form>"
        "<input name=\"city\" value=\"Paris\"><input type=\"hidden\" name=\"token\" value=\"a=b&amp;c\">"
        "<input name=\"empty\" value=\"\"><input value=\"unnamed\"><input type=\"password\" name=\"pw\" value=\"s3cr3t\">"
        "<input name=\"caf\u00e9\" value=\"cr\u00e8me br\u00fbl\u00e9e\"><input type=\"email\" name=\"mail\" value=\"a@b.c\">"
        "<select name=\"size\"><option value=\"s\">S</option><option value=\"m\" selected>M</option>"
        "<option value=\"l\">L</option></select>"
        "<select name=\"last\"><option value=\"a\" selected>A</option><option value=\"b\" selected>B</option></select>"
        "<select name=\"text\"><option>no value</option><option selected>chosen text</option></select>"
        "<select name=\"toppings\" size=\"4\" multiple><option value=\"ham\" selected>Ham</option>"
        "<option value=\"egg\">Egg</option><option value=\"olive\" selected>Olive</option></select>"
        "<textarea name=\"note\">first line\nsecond \u00e9 line</textarea>"
        "<input type=\"checkbox\" name=\"agree\" checked><input type=\"checkbox\" name=\"news\" value=\"weekly\" checked>"
        "<input type=\"checkbox\" name=\"spam\">"
        "</form></body></html>")


def lxml_form_values(form):
    """lxml's pairs as the engine's list holds them: one line per name, the
    values of a multiple select joined by ","."""
    out = []
    for k, v in form.form_values():
        if not k or not v:
            continue
        for line in out:
            if line[0] == k:
                line[1] += "," + v
                break
        else:
            out.append([k, v])
    return out


def engine_form_values(values):
    """A text area's value is its lines, each ended by CR LF."""
    out = []
    for k, v in values:
        v = v.replace("\r\n", "\n")
        if v.endswith("\n"):
            v = v[:-1]
        out.append([k, v])
    return out


def check_forms(build, tmp):
    import json
    page = os.path.join(tmp, "form.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(FORM)
    form = lxml.html.fromstring(FORM).forms[0]
    want = lxml_form_values(form)
    got = engine_form_values(json.loads(probe(build, "forms", "--load", "file", page))["values"])
    if got != want:
        fail("forms: %r != lxml %r" % (got, want))
    after = json.loads(probe(build, "forms", "--load", "file", "--set", "city=Oslo", page))["values"]
    if dict(map(tuple, after)).get("city") != "Oslo":
        fail("forms: set value not read back: %r" % after)
    print("forms: %d values" % len(want))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--only", default="utf8,utf16,ansi,ascii,load,local,forms")
    args = ap.parse_args()
    only = set(args.only.split(","))
    tmp = tempfile.mkdtemp(prefix="docsave")
    try:
        pages = EN + DE
        if "utf8" in only:
            check_utf8(args.build, tmp, pages)
        if "utf16" in only:
            check_utf16(args.build, tmp, pages)
        if "ansi" in only:
            check_ansi(args.build, tmp, DE)
        if "ascii" in only:
            check_ascii(args.build, tmp, pages)
        if "load" in only:
            check_load(args.build, tmp, pages)
        if "local" in only:
            check_local(args.build, tmp)
        if "forms" in only:
            check_forms(args.build, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d failures" % len(FAILS))
    sys.exit(1 if FAILS else 0)


if __name__ == "__main__":
    main()
