#!/usr/bin/python3
"""SVG files that hold text, drawn inline in a page through docprobe png and
through rsvg-convert (librsvg2-bin) at the file's own size, on white, text kept;
prints each file's share of differing pixels (ImageMagick compare -metric AE
-fuzz 10%, as svg_files_rsvg.py counts) and how many are within 1 %.

The fourteen files no test uses: the installed ones that hold text (LibreOffice's
logos, signature lines and Basic icon, postgresql-common's dependency graph),
graphs that dot (graphviz, examples of graphviz-doc) and plots that gnuplot
(gnuplot-nox) write as SVG here, and the first slides of two pandoc presentations as
LibreOffice Impress exports them (nested tspans).

Usage (from the source root, after building docprobe):
  /usr/bin/python3 tools/check/svg_text_rsvg.py [-j N] [--keep DIR]
Needs: librsvg2-bin, imagemagick, graphviz, graphviz-doc, gnuplot-nox, pandoc,
libreoffice.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from svg_files_rsvg import share  # noqa: E402

INSTALLED = [
    "/usr/lib/libreoffice/program/shell/logo_inverted.svg",
    "/usr/lib/libreoffice/program/shell/logo-sc_inverted.svg",
    "/usr/lib/libreoffice/share/filter/signature-line.svg",
    "/usr/lib/libreoffice/share/filter/signature-line-draw.svg",
    "/usr/share/icons/hicolor/scalable/apps/libreoffice-basic.svg",
    "/usr/share/doc/postgresql-common/dependencies.svg",
]
GRAPHS = "/usr/share/doc/graphviz/examples/graphs/directed/"
DOT = ["fsm.gv", "clust4.gv", "record2.gv", "hashtable.gv"]
GNUPLOT = {
    "functions": "plot [-10:10] sin(x), atan(x), cos(atan(x))",
    "labels": "set title 'Energy'; set xlabel 'year'; set ylabel 'value'; set key left top; "
              "set label 'peak' at 2, 0.8 center; plot [0:5] exp(-x)*sin(3*x) title 'damped', x/5 title 'line'",
}
SLIDES = {
    "bullets": """# Report of the week

Glyph outlines were **checked** against the reference tables. The *kerning*
pairs of the serif face were compared with the sans face.

- first point
- second point, longer than the first one
""",
    "table": """# Figures

| Face | Glyphs | Kerning pairs |
|------|-------:|--------------:|
| Sans | 6,253 | 1,024 |
| Serif | 4,187 | 812 |
""",
}


def made(out):
    """The files written here by dot, gnuplot and LibreOffice (those whose tool is installed)."""
    files = []
    if shutil.which("dot"):
        for g in DOT:
            svg = os.path.join(out, "dot-" + g.replace(".gv", ".svg"))
            subprocess.run(["dot", "-Tsvg", "-o", svg, GRAPHS + g], check=True, capture_output=True)
            files.append(svg)
    if shutil.which("gnuplot"):
        for name, plot in GNUPLOT.items():
            svg = os.path.join(out, "gnuplot-%s.svg" % name)
            subprocess.run(["gnuplot", "-e", "set term svg size 600,400 font 'DejaVu Sans,12'; set output '%s'; %s"
                            % (svg, plot)], check=True, capture_output=True)
            files.append(svg)
    if shutil.which("pandoc") and shutil.which("soffice"):
        for name, text in SLIDES.items():
            base = os.path.join(out, "lo-" + name)
            with open(base + ".md", "w") as f:
                f.write(text)
            subprocess.run(["pandoc", "-o", base + ".pptx", base + ".md"], check=True, capture_output=True)
            # The first slide, as Impress's SVG export writes it.
            subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + out + "/profile",
                            "--convert-to", "svg", "--outdir", out, base + ".pptx"], check=True, capture_output=True,
                           timeout=180)
            # The export sizes the slide by its view box alone (25,400 units wide): drawn 960 px wide;
            # its slides sit in a hidden group that its script shows: shown here.
            with open(base + ".svg", encoding="utf-8") as f:
                svg = f.read()
            svg = re.sub(r'(<g class="SlideGroup">\s*<g) visibility="hidden"', r"\1", svg, count=1)
            with open(base + ".svg", "w", encoding="utf-8") as f:
                f.write(svg.replace("<svg ", '<svg width="960" height="540" ', 1))
            files.append(base + ".svg")
    return files


def main():
    args = sys.argv[1:]
    jobs, keep = 4, None
    while args:
        if args[0] == "-j":
            jobs, args = int(args[1]), args[2:]
        elif args[0] == "--keep":
            keep, args = args[1], args[2:]
        else:
            sys.exit(__doc__)
    tmp = keep or tempfile.mkdtemp()
    os.makedirs(tmp, exist_ok=True)
    files = [f for f in INSTALLED if os.path.exists(f)] + made(tmp)
    results = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        todo = {}
        for i, path in enumerate(files):
            d = os.path.join(tmp, "draw%d" % i)
            os.makedirs(d, exist_ok=True)
            todo[pool.submit(share, path, d, True)] = path
        for f in concurrent.futures.as_completed(todo):
            try:
                results[todo[f]] = f.result()
            except (subprocess.SubprocessError, ValueError, IndexError) as e:
                print("%-70s failed: %s" % (todo[f], e))
    for path in files:
        if path in results:
            print("%-70s %6.2f %%" % (path, 100 * results[path]))
    within = sum(s <= 0.01 for s in results.values())
    print("%d of %d files with text within 1 %% of rsvg-convert's pixels, %d failed (pictures in %s)" %
          (within, len(files), len(files) - len(results), tmp))


if __name__ == "__main__":
    main()
