#!/usr/bin/python3
"""Draws chart frames with the checks' frame kind (axes, legends left, right,
top and bottom, right to left, interactive, 3-D wall, numeric x axis) and the
sample sources of tests/fixtures/charts through `reportprobe chart`; every SVG
must pass `xmllint --noout` and rasterise with `rsvg-convert`. The PNGs are
kept in the output folder to be looked at.

Run: /usr/bin/python3 tools/check/chart_frames.py [OUTDIR] [PROBE]
(needs libxml2-utils and librsvg2-bin)."""
import glob
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ROWS = ('<rowdata><r m="Jan" a="12" b="-4" s="East"/><r m="Feb" a="37" b="8" s="West"/>'
        '<r m="Mar &amp; Apr" a="22" b="15" s="East"/><r m="May" a="5" b="30" s="North"/></rowdata>')


def variants():
    for pos in ("left", "right", "top", "bottom", "none"):
        for root in ("", ' direction="rtl"', ' active="true"', ' active="true" direction="rtl"'):
            for label, kind in (("columns", 'x="m"'), ("rows", 'x="m" vertical="false"'),
                                ("numeric", 'x="a" x-type="numeric" percent3d="20"')):
                name = "%s%s-%s" % (pos, root.replace('"', "").replace(" ", "-").replace("=", ""), label)
                yield name, ('<chart width="560" height="340"%s><legend position="%s" x-name="Month" '
                             'y-name="Value" y-color="#336699"/><series>'
                             '<s name="North" type="frame" y="a" %s/>'
                             '<s name="South &quot;q&quot;" type="frame" x="m" y="b" stack="s"/>'
                             '</series>%s</chart>' % (root, pos, kind, ROWS))
    kinds = ("bar", "vbar", "line", "area", "scatter", "linescatter", "bubble", "pie", "donut")
    options = (("plain", "", ""), ("stacked", ' stack="s"', ""), ("sidebyside", ' stack="s" sidebyside="true"', ""),
               ("flat", ' percent3d="0"', ""), ("rtl", "", ' direction="rtl"'), ("marks", ' marks="true" error="b"', ""),
               ("ylog", ' y-log="true" y-reverse="true"', ""), ("xnum", ' x="a" x-type="number" x-reverse="true"', ""),
               ("active", ' stack="s"', ' active="true"'))
    for kind in kinds:
        for label, series, root in options:
            attrs = series if 'x="a"' in series else ' x="m"' + series
            yield "kind-%s-%s" % (kind, label), (
                '<chart width="480" height="300"%s><series><s name="A" type="%s" y="a" z="b" donut="40"%s/>'
                '<s name="B" type="%s" x="m" y="b"/></series>%s</chart>' % (root, kind, attrs, kind, ROWS))
    yield "single-rows-legend", ('<chart width="500" height="300"><series><s name="one" type="framelegend" '
                                 'x="m" y="a"/></series>%s</chart>' % ROWS)
    yield "single-stacked", ('<chart width="500" height="300" active="true"><series><s name="one" type="frame" '
                             'x="m" y="a" stack="s" showlegendsum="true"/></series>%s</chart>' % ROWS)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/chart-frames"
    probe = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "bin", "reportprobe")
    os.makedirs(out, exist_ok=True)
    sources = list(variants())
    for path in sorted(glob.glob(os.path.join(ROOT, "tests", "fixtures", "charts", "*.xml"))):
        with open(path, encoding="utf-8") as f:
            sources.append(("fixture-" + os.path.basename(path)[:-4], f.read()))
    failed = 0
    for name, text in sources:
        src = os.path.join(out, name + ".xml")
        svg = os.path.join(out, name + ".svg")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text)
        with open(svg, "w", encoding="utf-8") as f:
            r = subprocess.run([probe, "chart", src], stdout=f, stderr=subprocess.PIPE, text=True)
        steps = [r.returncode == 0 or r.stderr]
        if r.returncode == 0:
            x = subprocess.run(["xmllint", "--noout", svg], capture_output=True, text=True)
            steps.append(x.returncode == 0 or x.stderr)
            p = subprocess.run(["rsvg-convert", "-b", "white", svg, "-o", os.path.join(out, name + ".png")],
                               capture_output=True, text=True)
            steps.append(p.returncode == 0 or p.stderr)
        bad = [s for s in steps if s is not True]
        if bad:
            failed += 1
            print("%s: %s" % (name, "; ".join(str(b).strip() for b in bad)))
    print("%d charts, %d failed; pictures in %s" % (len(sources), failed, out))
    # A contact sheet of the kinds to look at.
    sheet = sorted(glob.glob(os.path.join(out, "kind-*.png")))
    if sheet:
        subprocess.run(["montage", "-label", "%t", "-pointsize", "9", "-geometry", "240x150+4+4", "-tile", "9x"] + sheet
                       + [os.path.join(out, "kinds-sheet.png")], capture_output=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
