#!/usr/bin/python3
"""Boxes and hits of the svg elements of tests/fixtures/svg/hitpage.html (shapes,
groups with transforms, a use, a nested svg, under a viewBox at half scale), as
chromium (chromium-headless-shell) answers getBoundingClientRect and
elementFromPoint, beside ours (`docprobe clientrects` and `docprobe hit --grid`).

Elements are named by their place among the body and the elements below it in
document order (body = 0), the same in both. A point whose answer changes within
1.5 px (up, down, left or right) in chromium lies on an edge and is not compared.

Writes tests/fixtures/svg/hitpage_chromium.txt, read by the tests
SvgHitsChromium.PagePointsHitAsInChromium and ClientRectsAsInChromium:
    element N NAME                 the names (the id, or tag#N for an element without)
    box N X Y W H                  chromium's rectangle of element N
    ours N X Y W H                 ours, where it differs by more than 1 px
    grid X0 Y0 STEP COLUMNS ROWS   the points: X0 + i * STEP, Y0 + j * STEP
    row N N . N ...                chromium's topmost element at each point of a row
                                   ("." on an edge)
    agree ID N OF                  points of element ID (chromium's answer) where ours agrees
    differ X Y CHROMIUM OURS       each point where ours differs
Run from the source root after building docprobe:
  /usr/bin/python3 tools/golden/svg_boxes_chromium.py [--docprobe build/bin/docprobe]
"""
import argparse
import json
import subprocess

from chromium_page import pre_text

PAGE = "tests/fixtures/svg/hitpage.html"
OUT = "tests/fixtures/svg/hitpage_chromium.txt"
WIDTH, HEIGHT = 360, 230
STEP = 4  # docprobe hit's grid: from STEP / 2
X0 = Y0 = STEP // 2
COLUMNS, ROWS = (WIDTH - X0 + STEP - 1) // STEP, (HEIGHT - Y0 + STEP - 1) // STEP

SCRIPT = """<script>
const below = [document.body, ...document.body.querySelectorAll('*')].filter(e => e.tagName != 'SCRIPT');
const index = new Map(below.map((e, i) => [e, i]));
const at = (x, y) => { const e = document.elementFromPoint(x, y); return e && index.has(e) ? index.get(e) : -1; };
const out = [];
below.forEach((e, i) => {
  const r = e.getBoundingClientRect();
  out.push('element ' + i + ' ' + (e.id || e.tagName.toLowerCase() + '#' + i));
  out.push('box ' + i + ' ' + [r.x, r.y, r.width, r.height].map(v => +v.toFixed(2)).join(' '));
});
for (let j = 0; j < %(rows)d; j++) {
  const row = [];
  for (let i = 0; i < %(columns)d; i++) {
    const x = %(x0)d + i * %(step)d, y = %(y0)d + j * %(step)d, n = at(x, y);
    const edge = [[1.5, 0], [-1.5, 0], [0, 1.5], [0, -1.5]].some(([dx, dy]) => at(x + dx, y + dy) != n);
    row.push(edge ? '.' : n);
  }
  out.push('row ' + row.join(' '));
}
const pre = document.createElement('pre');
pre.id = 'vm-out';
pre.textContent = out.join('\\n');
document.documentElement.appendChild(pre);
</script>""" % dict(rows=ROWS, columns=COLUMNS, x0=X0, y0=Y0, step=STEP)


def probe(docprobe, *args):
    return json.loads(subprocess.run([docprobe, *args, "--width", str(WIDTH), "--height", str(HEIGHT), PAGE],
                                     capture_output=True, text=True, check=True).stdout)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--docprobe", default="build/bin/docprobe")
    args = ap.parse_args()
    with open(PAGE, encoding="utf-8") as f:
        page = f.read()
    lines = pre_text(page.replace("</body>", SCRIPT + "</body>"), "vm-out", (WIDTH + 200, HEIGHT + 200)).split("\n")
    names, boxes, rows = {}, {}, []
    for line in lines:
        w = line.split()
        if w[0] == "element":
            names[int(w[1])] = w[2]
        elif w[0] == "box":
            boxes[int(w[1])] = tuple(float(v) for v in w[2:])
        else:
            rows.append(w[1:])
    ours_boxes = probe(args.docprobe, "clientrects")["elements"]
    assert len(ours_boxes) == len(names), (len(ours_boxes), len(names))
    points = probe(args.docprobe, "hit", "--grid", str(STEP))["points"]
    ours_at = {(p["x"], p["y"]): int(p["top"].split("#")[1]) if p["top"] else -1 for p in points}
    out = []
    for n in sorted(names):
        out.append("element %d %s" % (n, names[n]))
        out.append("box %d %s" % (n, " ".join("%g" % v for v in boxes[n])))
        o = ours_boxes[n]
        mine = (o["x"], o["y"], o["w"], o["h"])
        if any(abs(a - c) > 1 for a, c in zip(mine, boxes[n])):
            out.append("ours %d %s" % (n, " ".join("%g" % v for v in mine)))
    out.append("grid %d %d %d %d %d" % (X0, Y0, STEP, COLUMNS, ROWS))
    out += ["row " + " ".join(r) for r in rows]
    agree, total, differ = {}, {}, []
    for j, r in enumerate(rows):
        for i, c in enumerate(r):
            if c == ".":
                continue
            x, y = X0 + i * STEP, Y0 + j * STEP
            theirs, mine = int(c), ours_at[(x, y)]
            name = names.get(theirs, "none")
            total[name] = total.get(name, 0) + 1
            if theirs == mine:
                agree[name] = agree.get(name, 0) + 1
            else:
                differ.append("differ %d %d %s %s" % (x, y, names.get(theirs, "none"), names.get(mine, "none")))
    for name in sorted(total):
        out.append("agree %s %d %d" % (name, agree.get(name, 0), total[name]))
    out += differ
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(l for l in out if not l.startswith("row")))


if __name__ == "__main__":
    main()
