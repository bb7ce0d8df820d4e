#!/usr/bin/python3
"""Caret points and the caret at a point, here and in chromium, on the
paragraphs of GPL-3 (DejaVu Sans 16 px), and the golden files from them:

- tests/fixtures/render/gpl3_paragraphs.html: the page, one <p> per paragraph
  of /usr/share/common-licenses/GPL-3 (lines joined by one blank), 760 px wide,
  no blanks between the tags (so the text nodes are the paragraphs, in both);
- tests/fixtures/render/selection_points.txt: for every 7th caret position of
  each paragraph, chromium's collapsed Range rectangle (left, top) and, where a
  character follows, the point a quarter into that character and the caret
  chromium's caretPositionFromPoint finds there.

Then docprobe text --points 7 (CharPoint) and --carets (the document's nearest
element and caret position at a point, what a click selects from) against them;
prints the largest differences and the share within the tolerance the test uses
(tests/render/selection_golden_test.cpp).

  /usr/bin/python3 tools/golden/selection_points.py [build/bin/docprobe]
"""
import html
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import docprobe_chromium  # noqa: E402

PROBE = sys.argv[1] if len(sys.argv) > 1 else "build/bin/docprobe"
PAGE = "tests/fixtures/render/gpl3_paragraphs.html"
OUT = "tests/fixtures/render/selection_points.txt"
EVERY = 7
TOLERANCE = 1.0


def make_page():
    with open("/usr/share/common-licenses/GPL-3", encoding="utf-8") as f:
        paras = [" ".join(p.split()) for p in f.read().split("\n\n")]
    body = "".join("<p>%s</p>" % html.escape(p, quote=False) for p in paras if p)
    with open(PAGE, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                "body{margin:8px;width:760px;font-family:'DejaVu Sans';font-size:16px} p{margin:0 0 8px 0}"
                "</style></head><body>%s</body></html>\n" % body)


def main():
    make_page()
    nodes = docprobe_chromium.probe("textnodes", PAGE)["nodes"]
    asked = [[n, o] for n, t in enumerate(nodes) for o in range(0, len(t) + 1, EVERY)]
    theirs = docprobe_chromium.probe("carets", PAGE, data=asked)["carets"]
    lines = ["# node\toffset\tx\ty\t[px\tpy\tcaret node\tcaret offset] (chromium; made by %s)"
             % "tools/golden/selection_points.py"]
    for (n, o), c in zip(asked, theirs):
        row = "%d\t%d\t%.2f\t%.2f" % (n, o, c["x"], c["y"])
        if "px" in c:
            at = c["at"] or [-1, -1]
            row += "\t%.2f\t%.2f\t%d\t%d" % (c["px"], c["py"], at[0], at[1])
        lines.append(row)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")

    # Ours beside them.
    run = lambda *a: json.loads(subprocess.run([PROBE, "text", *a, PAGE], capture_output=True, text=True,
                                               check=True).stdout)
    mine = {(p["node"], p["pos"] - 1): (p["x"], p["y"]) for p in run("--points", str(EVERY))["points"]}
    dx, dy, missing = [], [], 0
    for (n, o), c in zip(asked, theirs):
        if (n, o) not in mine:
            missing += 1
            continue
        x, y = mine[(n, o)]
        dx.append((abs(x - c["x"]), n, o, x, c["x"]))
        dy.append((abs(y - c["y"]), n, o, y, c["y"]))
    probes = [(c["px"], c["py"], n, o, c["at"]) for (n, o), c in zip(asked, theirs) if "px" in c]
    carets = run("--carets", ",".join("%d:%d" % (round(px), round(py)) for px, py, _, _, _ in probes))["carets"]
    same = 0
    for (px, py, n, o, at), got in zip(probes, carets):
        if at and got and got == [at[0], at[1] + 1]:
            same += 1
        else:
            print("  caret at (%.2f, %.2f), after node %d offset %d: chromium %s, here %s" % (px, py, n, o, at, got))
    for d, n, o, x, cx in sorted(dx):
        if d > TOLERANCE:
            print("  point of node %d offset %d: here x %.2f, chromium %.2f (%r)" % (
                n, o, x, cx, nodes[n][max(0, o - 3):o + 3]))
    within = sum(1 for d in dx if d[0] <= TOLERANCE)
    print("points %d (missing here %d): x within %.1f px %d (%.2f %%); y: largest difference %.2f" % (
        len(asked), missing, TOLERANCE, within, 100.0 * within / max(1, len(dx)), max(dy)[0]))
    print("caret at a point: %d of %d the same (%.2f %%)" % (same, len(probes), 100.0 * same / max(1, len(probes))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
