#!/usr/bin/python3
"""Checks of the GDI+-role canvas against the default canvas and outside tools,
all through canvas-render (--canvas gp) and docprobe (--canvas gp):

  scenarios  the shape scenarios of canvas_scenarios.py drawn by both canvases:
             compare -metric AE -fuzz 10% within an allowance per scenario (the
             GDI+ role snaps lines, draws axis-parallel lines and rectangle
             outlines aliased and moves path rectangles by half a pixel); and
             each against rsvg-convert of its SVG twin, as canvas_scenarios.py
             does for the default canvas.
  measure    MeasureString of Latin, Greek, Cyrillic and Arabic lines at 16 px
             equals the sum of hb-shape --font-size=16 advances within 0.01 px.
  metrics    Ascent, Descent and LineHeight of DejaVu and Liberation faces at 11,
             13.33 and 16 px from fontTools' OS/2 and hhea: the character height
             rounded to whole pixels (as a device context realises it), the line
             spacing of the Windows ascent and descent plus the external leading
             (what hhea's spacing adds), shared out in the cell's proportion;
             fixed-pitch faces round the ascent up; within 0.5 px.
  gifs       GIFs made by convert -delay ... -loop 0 (some delays 0): frames and
             delays against identify -format '%T', a delay of 0 read as 100 div
             the frame count.
  shadows    box shadows (offsets, blur 0 to 20, radii, opacity, a rotation and a
             scale) drawn by both canvases: compare -metric AE -fuzz 10% within
             an allowance; and the edge cases (far, huge, not a number) as probes
             that must draw nothing or only the visible band, without failing.
  pages      the glyph table and toolbar of DejaVu Sans (glyphpage) painted by
             both canvases (docprobe png): the share of differing pixels.

Usage: canvas_gp.py BUILD_DIR [CHECK...]
Exits 1 when a check is over its allowance.
"""
import json
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.abspath(os.path.join(BUILD, "bin/canvas-render"))
DOCPROBE = os.path.abspath(os.path.join(BUILD, "bin/docprobe"))
GLYPHPAGE = os.path.abspath(os.path.join(BUILD, "bin/glyphpage"))
HERE = os.path.dirname(os.path.abspath(__file__))
bad = 0


def over(flag):
    global bad
    if flag:
        bad += 1
        return "  <- over"
    return ""


def ae(a, b):
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"], capture_output=True, text=True)
    return int(float(r.stderr.split()[0]))


def font_file(family):
    return subprocess.check_output(["fc-match", "-f", "%{file}", family], text=True)


def probe(lines, canvas="gp"):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(lines) + "\n")
    try:
        return subprocess.check_output([TOOL, f.name, "/dev/null.png", "--canvas", canvas], text=True).split("\n")
    finally:
        os.remove(f.name)


# ---- Scenarios -------------------------------------------------------------------------

# canvas_scenarios.py without its run at the end: its scenarios, SVG twins and runner.
src = open(os.path.join(HERE, "canvas_scenarios.py")).read().rsplit("\nmain()", 1)[0]
ns = {"__name__": "canvas_scenarios"}
argv, sys.argv = sys.argv, ["canvas_scenarios.py", TOOL]
exec(compile(src, "canvas_scenarios.py", "exec"), ns)
sys.argv = argv

# Differing pixels allowed against the default canvas and against rsvg, per
# scenario. Outlines: this canvas puts rounded outlines on device pixels as the
# default canvas does, and draws rectangle outlines aliased at their own
# coordinates; at a scale of 1.5 its 1 px pens are 1 device pixel wide (as
# chromium draws a 1px border at that zoom) where the default canvas rounds to 2;
# dashes follow the GDI+ dash lengths; a rectangle's radial fill has no focus
# (only paths move the centre point). The gradients' twins are not checked
# against rsvg: their spread differs for the default canvas as well
# (canvas_scenarios.py reports them).
ALLOW = {"borders at 1": (10, 10), "borders at 1.5": (700, 710), "borders at 2": (10, 10),
         "dashed and dotted": (600, 610), "dashed at 1.5": (700, 710), "linear gradients": (10, None),
         "radial with focus": (2600, None), "nested clips": (10, 100)}


def both_canvases(tmp, ops, size, scale=1):
    """The scene drawn on white by each canvas: {"dx": png, "gp": png}."""
    scene = os.path.join(tmp, "scene.txt")
    with open(scene, "w") as f:
        f.write("canvasclear #ffffffff\n" + "\n".join(ops) + "\n")
    outs = {}
    for c in ("dx", "gp"):
        outs[c] = os.path.join(tmp, c + ".png")
        subprocess.check_call([TOOL, scene, outs[c], "--size", "%dx%d" % size, "--scale", str(scale), "--canvas", c])
    return outs


def scenarios():
    print("%-22s %8s %8s %12s" % ("scenario", "dx", "rsvg", "allowances"))
    for name, scale, ops, svg, allow in ns["scenarios"]():
        with tempfile.TemporaryDirectory() as tmp:
            outs = both_canvases(tmp, ops, (ns["W"], ns["H"]), scale)
            twin = os.path.join(tmp, "twin.svg")
            with open(twin, "w") as f:
                f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="%d" '
                        'height="%d" fill="#ffffff"/>%s</svg>' % (ns["W"], ns["H"], ns["W"], ns["H"], "".join(svg)))
            rsvg = os.path.join(tmp, "rsvg.png")
            subprocess.check_call(["rsvg-convert", twin, "-o", rsvg])
            d, r = ae(outs["gp"], outs["dx"]), ae(outs["gp"], rsvg)
        a_dx, a_rsvg = ALLOW[name]
        print("%-22s %8d %8d %12s%s" % (name, d, r, "%d, %s" % (a_dx, a_rsvg if a_rsvg is not None else "-"),
                                          over(d > a_dx or (a_rsvg is not None and r > a_rsvg))))


# ---- Measuring ------------------------------------------------------------------------------

LINES = [("DejaVu Sans", "The quick brown fox jumps over the lazy dog"),
         ("DejaVu Sans", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"),
         ("DejaVu Sans", "Съешь же ещё этих мягких французских булок"),
         ("DejaVu Sans", "نص حكيم له سر قاطع وذو شأن عظيم"),
         ("Liberation Serif", "Pack my box with five dozen liquor jugs")]


def measure():
    import json
    for family, text in LINES:
        path = font_file(family)
        upem = TTFont(path)["head"].unitsPerEm
        glyphs = json.loads(subprocess.check_output(["hb-shape", "--output-format=json", "--no-glyph-names", path,
                                                     text]))
        total = sum(g["ax"] for g in glyphs) * 16 / upem
        ours = float(probe(["measure family=%s size=16 %s" % (family.replace(" ", "_"), text)])[0])
        print("%-16s %-10s ours %9.3f hb-shape %9.3f%s" % (family, text[:10], ours, total,
                                                          over(abs(ours - total) > 0.01)))


# ---- Metrics ----------------------------------------------------------------------------------

def expected(path, h):
    f = TTFont(path)
    os2, hhea, upem = f["OS/2"], f["hhea"], f["head"].unitsPerEm
    asc, desc = os2.usWinAscent, os2.usWinDescent
    gap = max(0, hhea.ascent - hhea.descent + hhea.lineGap - (asc + desc))
    em = max(1, round(h))  # halves to even, as the run time rounds
    line = em * (asc + desc + gap) / upem
    a, d = line * asc / (asc + desc), line * desc / (asc + desc)
    fixed = f["post"].isFixedPitch != 0
    if fixed:
        a = float(int(-(-a // 1)))
    return a, d, line


def metrics():
    for family in ("DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif",
                   "Liberation Mono"):
        path = font_file(family)
        for h in (11, 13.33, 16):
            got = [float(x) for x in probe(["fontmetrics family=%s size=%g" % (family.replace(" ", "_"), h)])[0].split()]
            want = expected(path, h)
            worst = max(abs(got[i] - want[i]) for i in range(3))
            print("%-18s %6g ours %7.3f %7.3f %7.3f fontTools %7.3f %7.3f %7.3f%s" % (
                family, h, got[0], got[1], got[2], want[0], want[1], want[2], over(worst > 0.5)))


# ---- GIFs -------------------------------------------------------------------------------------

def gifs():
    cases = [("two frames, no delays", [0, 0]), ("mixed", [10, 0, 25, 0, 40]), ("all set", [5, 7, 9])]
    for name, delays in cases:
        with tempfile.TemporaryDirectory() as tmp:
            args = ["convert"]
            for i, d in enumerate(delays):
                args += ["-delay", str(d), "-size", "8x8", "xc:#%02x%02x00" % (i * 40 % 256, 255 - i * 40 % 256)]
            out = os.path.join(tmp, "a.gif")
            subprocess.check_call(args + ["-loop", "0", out])
            t = subprocess.check_output(["identify", "-format", "%T ", out], text=True).split()
            want = [int(x) if int(x) else 100 // len(t) for x in t]
            got = probe(["picture " + out])[0].split()
            frames, ours = int(got[2]), [int(x) for x in got[3:]]
            print("%-22s identify %-16s ours %d frames %s%s" % (name, " ".join(t), frames, ours,
                                                                 over(frames != len(t) or ours != want)))


# ---- Shadows ---------------------------------------------------------------------------------

# Each scene: its operations (each box shadow followed by its element's white
# background, as a page paints them: what lies under the element is not
# compared, since the default canvas leaves its last row and column in shadow)
# and the differing pixels allowed. Measured: plain boxes 0; the blurred corners
# differ (the default canvas blurs its corner pieces apart) by up to 192 pixels;
# under a scale the default canvas blurs in device pixels, this canvas in user
# units (451); the rotation 211; the edge cases 1344 (the default canvas draws
# nothing for radii past half the box, this canvas the box's ellipse; the box
# from -1e30 to 0 shows its shadow's corner at the top left here, 116 pixels, as
# both canvases do for a box from -1000 to 0, while the default canvas draws
# nothing for boxes reaching 1e8).
SHADOWS = [("offsets, no blur", ["shadow 40 30 80 60 6 6 0 0 #000000", "rect #ffffff 40 30 80 60"], 10),
           ("blur 3", ["shadow 40 30 80 60 6 6 3 0 #000000", "rect #ffffff 40 30 80 60"], 250),
           ("blur 10", ["shadow 40 30 80 60 -8 10 10 0 #203080", "rect #ffffff 40 30 80 60"], 60),
           ("blur 20", ["shadow 40 30 80 60 0 0 20 0 #000000", "rect #ffffff 40 30 80 60"], 80),
           ("radius 12, blur 6", ["shadow 40 30 80 60 6 6 6 12 #000000", "roundrect #ffffff 40 30 80 60 12 12"], 200),
           ("opacity 128", ["shadow 40 30 80 60 6 6 4 0 #000000 opacity=128", "rect #ffffff 40 30 80 60"], 40),
           ("rotated 30", ["rotate 30 100 60", "shadow 60 40 60 40 6 6 4 0 #000000", "rect #ffffff 60 40 60 40"], 300),
           ("scaled 1.5", ["scale 1.5 1.5", "shadow 30 20 60 40 4 4 3 0 #000000", "rect #ffffff 30 20 60 40"], 550),
           ("edge cases", ["shadow -1e30 -1e30 1e30 1e30 5 5 3 0 #000000",
                           "shadow 1e9 1e9 50 50 5 5 3 0 #000000", "shadow 500 500 50 50 5 5 3 0 #000000",
                           "shadow 20 20 40 40 5 5 1e9 1e20 #000000"], 1500)]


def shadows():
    for name, ops, allow in SHADOWS:
        with tempfile.TemporaryDirectory() as tmp:
            outs = both_canvases(tmp, ops, (200, 140))
            d = ae(outs["gp"], outs["dx"])
        print("%-20s %6d differing pixels (allowed %d)%s" % (name, d, allow, over(d > allow)))


# ---- Pages ------------------------------------------------------------------------------------

def pages():
    with tempfile.TemporaryDirectory() as tmp:
        for page in ("table", "toolbar"):
            base = os.path.join(tmp, page)
            subprocess.run([GLYPHPAGE, font_file("DejaVu Sans"), page, base], check=True, capture_output=True)
            if page == "table":
                # A cut glyph name ends in one ellipsis character, read back as such.
                text = json.loads(subprocess.check_output([DOCPROBE, "text", "--css", base + ".css", base + ".html"]))
                shown = text["selected_text"]
                ok = "\u2026" in shown and "\u00e2\u20ac" not in shown
                print("%-8s cut names read back %s%s" % (page, "whole" if ok else "as bytes", over(not ok)))
            outs = {}
            for c in ("dx", "gp"):
                outs[c] = base + "_" + c + ".png"
                subprocess.run([DOCPROBE, "png", "--css", base + ".css", "--width", "1000", "--height", "700",
                                "--canvas", c, base + ".html", outs[c]], check=True, capture_output=True)
            n = ae(outs["dx"], outs["gp"])
            share = n / (1000 * 700)
            # The table's rows differ by a pixel in height (the external leading is
            # shared out into ascent and descent), so its cells drift apart.
            limit = 0.08 if page == "table" else 0.005
            print("%-8s %7d differing pixels, %.2f%% (allowed %.1f%%)%s" % (page, n, share * 100, limit * 100,
                                                                             over(share > limit)))


CHECKS = sys.argv[2:] or ["scenarios", "measure", "metrics", "gifs", "shadows", "pages"]
for check in [globals()[c] for c in CHECKS]:
    print("== " + check.__name__)
    check()
sys.exit(1 if bad else 0)
