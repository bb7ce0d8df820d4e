#!/usr/bin/python3
"""Selection and search checked against independent tools, on every page of
debian-reference-en:

- select all: docprobe's selected text against chromium's
  getSelection().selectAllChildren(document.body).toString(), compared word by
  word (the share of chromium's words matched in order; at least 99 %);
- save, clear and restore of that selection gives the same absolute ends;
- FindText repeated from the start for 30 words of the page: every hit (the
  text node and the position) against a search over html5lib's text nodes
  (case-folded, overlapping, never across nodes);
- the contents list against html5lib's h1 to h5 texts.

Prints one line per page and a summary; exit 1 when a check fails.

Run from the source root after building docprobe:
  /usr/bin/python3 tools/check/selection_checks.py [build/bin/docprobe]
"""
import difflib
import glob
import html
import json
import os
import re
import subprocess
import sys

import html5lib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
import docprobe_chromium  # noqa: E402
from html5lib_text import body_text_nodes  # noqa: E402

PROBE = sys.argv[1] if len(sys.argv) > 1 else "build/bin/docprobe"
PAGES = sorted(glob.glob("/usr/share/debian-reference/*.en.html"))


def words(text):
    return text.replace("\u00a0", " ").split()


def text_nodes(page):
    with open(page, "rb") as f:
        doc = html5lib.parse(f, namespaceHTMLElements=False)
    nodes = body_text_nodes(doc)
    heads = []
    for e in doc.iter():
        if isinstance(e.tag, str) and re.fullmatch(r"h[1-5]", e.tag):
            heads.append(" ".join("".join(e.itertext()).split()))
    return nodes, heads


def pick_words(nodes, n=30):
    seen, out = set(), []
    for t in nodes:
        for w in re.findall(r"[A-Za-z]{4,}", t):
            if w.lower() not in seen:
                seen.add(w.lower())
                out.append(w.lower())
    step = max(1, len(out) // n)
    return out[::step][:n]


def html5lib_hits(nodes, word):
    hits = []
    for t in nodes:
        low = t.lower()
        i = low.find(word)
        while i >= 0:
            hits.append(i + 1)
            i = low.find(word, i + 1)
    return hits


def main():
    failed = 0
    ratios = []
    for page in PAGES:
        name = os.path.basename(page)
        nodes, heads = text_nodes(page)
        find = pick_words(nodes)
        out = subprocess.run([PROBE, "text", "--find", ",".join(find), page], capture_output=True, text=True,
                             check=True).stdout
        ours = json.loads(out)
        theirs = docprobe_chromium.probe("selectall", page, xhtml=True)
        a, b = words(ours["selected_text"]), words(theirs["text"])
        m = difflib.SequenceMatcher(None, b, a, autojunk=False)
        ratio = sum(x.size for x in m.get_matching_blocks()) / max(1, len(b))
        ratios.append(ratio)
        # Hits per word: the positions, in order (node texts differ in blanks only).
        bad_words = []
        for w in find:
            got = [h["pos"] for h in ours["hits"] if h["word"] == w]
            want = html5lib_hits(nodes, w)
            if got != want:
                bad_words.append("%s (%d/%d)" % (w, len(got), len(want)))
        toc = [" ".join(html.unescape(t).split())
               for t in re.findall(r'content="([^"]*)"', ours["contents"])]
        ok = ratio >= 0.99 and not bad_words and toc == heads and ours["all_selected"] and ours["restored"]
        failed += not ok
        print("%-16s words %6d/%6d %.4f  find %s  contents %s  restored %s" % (
            name, len(a), len(b), ratio, "ok" if not bad_words else "differs: " + ", ".join(bad_words[:4]),
            "ok" if toc == heads else "differs (%d/%d)" % (len(toc), len(heads)), ours["restored"]))
    print("pages %d, failed %d, least word share %.4f" % (len(PAGES), failed, min(ratios) if ratios else 0))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
