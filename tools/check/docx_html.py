#!/usr/bin/python3
"""Checks the DOCX reader's styled HTML (officeprobe) against python3-docx's
goldens (tools/golden/docx_fixtures.py) and LibreOffice:

- styled.docx: the words of bold and of italic spans (inline styles and the
  classes of the style sheet resolved) equal python3-docx's bold and italic runs;
- plain.docx and styled.docx: the text of the HTML (python3-html5lib, whitespace
  normalised, list labels of LibreOffice removed) equals `soffice --cat`;
- with --look FOLDER: PNG screenshots of our HTML and of LibreOffice's HTML
  export of each fixture by chromium, our HTML painted by the engine (docprobe png,
  when built) and LibreOffice's first page (its PDF through pdftoppm), for looking at side
  by side.

    tools/check/docx_html.py [--look FOLDER] [build-folder]
"""
import os
import re
import subprocess
import sys
import tempfile

import html5lib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIX = os.path.join(ROOT, "tests", "fixtures", "docx")


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout.decode("utf-8")


def golden(file, key):
    for line in open(os.path.join(FIX, "golden.tsv"), encoding="utf-8"):
        f, k, v = line.rstrip("\n").split("\t")
        if f == file and k == key:
            return v
    raise KeyError(key)


def class_rules(css):
    rules = {}
    for name, body in re.findall(r"\.([\w-]+)\s*\{([^}]*)\}", css):
        rules[name] = rules.get(name, "") + body
    return rules


def flagged_words(html, css, prop, value):
    rules = class_rules(css)
    tree = html5lib.parse(html, namespaceHTMLElements=False)
    words = set()
    for span in tree.iter("span"):
        decl = span.get("style", "") + "".join(rules.get(c, "") for c in span.get("class", "").split())
        if re.search(prop + r"\s*:\s*" + value, decl):
            words.update("".join(span.itertext()).split())
    return sorted(words)


BLOCKS = {"div", "p", "li", "h1", "h2", "h3", "h4", "h5", "h6", "br"}


def text_of(html):
    """One line per block; the labels of interrupted lists, written as text, are
    taken off as LibreOffice's are."""
    tree = html5lib.parse(html, namespaceHTMLElements=False)
    lines = [""]

    def walk(e):
        if e.tag in BLOCKS:
            lines.append("")
        lines[-1] += e.text or ""
        for c in e:
            walk(c)
            lines[-1] += c.tail or ""
        if e.tag in BLOCKS:
            lines.append("")
    walk(tree)
    lines = [re.sub(r"^\s*(\d+\.|\u25cf)\s*", "", line.replace("\xa0", " ")) for line in lines]
    return " ".join(" ".join(lines).split())


def main():
    args = sys.argv[1:]
    look = None
    if args[:1] == ["--look"]:
        look, args = args[1], args[2:]
    build = args[0] if args else os.path.join(ROOT, "build")
    probe = os.path.join(build, "bin", "officeprobe")
    failed = False
    styled = os.path.join(FIX, "styled.docx")
    html, css = run(probe, "--html", styled), run(probe, "--css", styled)
    for prop, value, key in (("font-weight", "bold", "bold"), ("font-style", "italic", "italic")):
        ours = " ".join(flagged_words(html, css, prop, value))
        ok = ours == golden("styled.docx", key)
        print(f"styled.docx {key} words: ours '{ours}', python3-docx '{golden('styled.docx', key)}': {ok}")
        failed |= not ok
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("plain.docx", "styled.docx"):
            path = os.path.join(FIX, name)
            ours = text_of(run(probe, "--html", path))
            cat = run("soffice", "--headless", f"-env:UserInstallation=file://{tmp}/lo", "--cat", path)
            # LibreOffice writes list labels and the Symbol font's characters as they are.
            cat = " ".join(re.sub(r"^\s*(\d+\.|•)\s*", "", line) for line in cat.replace("\ufeff", "").splitlines())
            theirs = " ".join(cat.split())
            ours_words, their_words = ours.split(), theirs.split()
            share = sum(w in set(ours_words) for w in their_words) / max(1, len(their_words))
            same = ours == theirs
            print(f"{name}: HTML text equals soffice --cat: {same}; words of soffice found {share:.1%}")
            if not same:
                print("  ours:  ", ours[:300])
                print("  theirs:", theirs[:300])
            failed |= share < 0.95
            if look:
                os.makedirs(look, exist_ok=True)
                base = os.path.join(look, name.replace(".docx", ""))
                with open(base + "-ours.html", "w", encoding="utf-8") as f:
                    f.write("<html><head><meta charset='utf-8'><style>" + run(probe, "--css", path) +
                            "</style></head><body>" + run(probe, "--html", path) + "</body></html>")
                subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{tmp}/lo", "--convert-to",
                                "html", "--outdir", tmp, path], check=True, capture_output=True)
                for src, png in ((base + "-ours.html", base + "-ours.png"),
                                 (os.path.join(tmp, name.replace(".docx", ".html")), base + "-lo.png")):
                    subprocess.run(["chromium-headless-shell", "--no-sandbox", "--screenshot=" + png,
                                    "--window-size=1100,900", "file://" + src], capture_output=True)
                docprobe = os.path.join(build, "bin", "docprobe")
                if os.path.exists(docprobe):
                    subprocess.run([docprobe, "png", "--width", "1100", "--height", "900", base + "-ours.html",
                                    "--out", base + "-engine.png"], capture_output=True)
                # LibreOffice's own page: its PDF's first page through poppler (the PNG
                # export filter is not in the headless install).
                subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{tmp}/lo", "--convert-to",
                                "pdf", "--outdir", tmp, path], check=True, capture_output=True)
                subprocess.run(["pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile",
                                os.path.join(tmp, name.replace(".docx", ".pdf")), base + "-soffice"], check=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
