#!/usr/bin/python3
"""Random ranges selected in chromium and here, on every page of
debian-reference-en, and tests/fixtures/render/selection_ranges.txt from them.

Per page 200 ranges are drawn by a generator seeded with the page's name: each
end a text node and an offset, the end at most 30 text nodes after the start.
Text nodes are paired between chromium's tree (the page read as XHTML) and
docprobe's by aligning their texts (ours keeps some blank nodes chromium drops);
only paired nodes are drawn. chromium makes each a Range, adds it to the
selection and copies getSelection().toString(); docprobe text --ranges sets the
selection's ends to the same text elements and positions (offset + 1) and
prints GetSelectedText and GetSelectedHTML. Compared:

- the words (runs of non-blanks, no-break spaces as blanks) of the two texts.
  A range whose ends lie in different cells of one table is selected here as
  a rectangle of whole cells (cell mode), not as chromium's run of text in
  document order: those are counted apart and not compared;
- the characters of html5lib's text of our HTML against those of our text, blanks
  left out (html5lib joins a block's text to the next without a line break).
  The pages are XHTML, where a <p> may stand straight in a <tr>: html5lib moves
  such content out of the table when it reads our HTML, so some texts hold the
  same characters in another order (counted apart).

Prints one line per page and the match rates; writes the golden file (page,
our start node and position, end node and position, chromium's words joined by
one blank) for the first 40 ranges of each page (cell mode left out) whose texts are at most 400
characters, read by tests/render/selection_golden_test.cpp.

  /usr/bin/python3 tools/golden/selection_ranges.py [build/bin/docprobe]
"""
import difflib
import glob
import json
import os
import random
import subprocess
import sys

import html5lib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docprobe_chromium  # noqa: E402

PROBE = sys.argv[1] if len(sys.argv) > 1 else "build/bin/docprobe"
PAGES = sorted(glob.glob("/usr/share/debian-reference/*.en.html"))
OUT = "tests/fixtures/render/selection_ranges.txt"
PER_PAGE, SPAN, GOLDEN_PER_PAGE, GOLDEN_CHARS = 200, 30, 40, 400


def words(text):
    return text.replace("\u00a0", " ").split()


def ours(page, *args):
    out = subprocess.run([PROBE, "text", *args, page], capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def paired_nodes(theirs, mine):
    """(chromium index, our index) of the text nodes the alignment pairs."""
    m = difflib.SequenceMatcher(None, theirs, mine, autojunk=False)
    return [(a + k, b + k) for a, b, n in m.get_matching_blocks() for k in range(n)]


def draw(rng, pairs, texts):
    """One range: (start pair, start offset, end pair, end offset)."""
    while True:
        s = rng.randrange(len(pairs))
        if texts[pairs[s][0]].strip() or rng.random() < 0.2:
            break
    e = min(len(pairs) - 1, s + (0 if rng.random() < 0.25 else rng.randint(1, SPAN)))
    so = rng.randint(0, len(texts[pairs[s][0]]))
    eo = rng.randint(0, len(texts[pairs[e][0]]))
    if s == e and eo < so:
        so, eo = eo, so
    return pairs[s], so, pairs[e], eo


def html_text(markup):
    doc = html5lib.parse(markup, namespaceHTMLElements=False)
    return "".join(doc.find("body").itertext()) if doc.find("body") is not None else ""


def main():
    golden = ["# page\tstart node\tstart pos\tend node\tend pos\tchromium's words (made by %s)"
              % "tools/golden/selection_ranges.py"]
    total = same = html_same = html_moved = cells = 0
    for page in PAGES:
        name = os.path.basename(page)
        theirs = docprobe_chromium.probe("textnodes", page, xhtml=True)["nodes"]
        mine = ours(page, "--nodes", "1")["nodes"]
        pairs = paired_nodes(theirs, mine)
        rng = random.Random("selection-ranges " + name)
        picks = [draw(rng, pairs, theirs) for _ in range(PER_PAGE)]
        chrome = docprobe_chromium.probe("ranges", page, xhtml=True,
                                         data=[[s[0], so, e[0], eo] for s, so, e, eo in picks])["ranges"]
        spec = ",".join("%d:%d:%d:%d" % (s[1], so + 1, e[1], eo + 1) for s, so, e, eo in picks)
        got = ours(page, "--ranges", spec)["ranges"]
        n_same = n_html = n_moved = kept = n_cells = 0
        misses = []
        for (s, so, e, eo), want, have in zip(picks, chrome, got):
            a, b = "".join(html_text(have["html"]).split()), "".join(have["text"].split())
            n_html += a == b
            n_moved += a != b and sorted(a) == sorted(b)
            if have["cell_mode"]:
                n_cells += 1
                continue
            ok = words(want) == words(have["text"])
            n_same += ok
            if not ok and len(misses) < 3:
                misses.append("%d:%d-%d:%d %r / %r" % (s[1], so + 1, e[1], eo + 1, " ".join(words(want))[:60],
                                                        " ".join(words(have["text"]))[:60]))
            if kept < GOLDEN_PER_PAGE and len(want) <= GOLDEN_CHARS:
                kept += 1
                golden.append("%s\t%d\t%d\t%d\t%d\t%s" % (name, s[1], so + 1, e[1], eo + 1, " ".join(words(want))))
        total += len(picks)
        cells += n_cells
        same += n_same
        html_same += n_html
        html_moved += n_moved
        print("%-16s nodes %5d/%5d paired %5d  cell mode %3d  others same %3d/%d  html text %3d/%d" % (
            name, len(theirs), len(mine), len(pairs), n_cells, n_same, len(picks) - n_cells, n_html, len(picks)))
        for m in misses:
            print("    differs", m)
    print("ranges %d, cell mode %d; others: same words %d of %d (%.2f %%); html5lib text of the HTML same %d of %d "
          "(%.2f %%), the same characters in another order %d" % (
              total, cells, same, total - cells, 100.0 * same / max(1, total - cells), html_same, total,
              100.0 * html_same / total, html_moved))
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(golden) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
