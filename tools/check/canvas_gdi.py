#!/usr/bin/python3
"""The shape scenarios of canvas_scenarios.py drawn by the GDI-role canvas
(canvas-render --canvas gdi, and gdi-nogp without GDI+) beside the default canvas
(dx): compare -metric AE -fuzz 10% within an allowance per scenario. The GDI role
draws aliased on whole device pixels (integer path points, lines snapped, fills
leaving out the right and bottom edges), so edges differ from the anti-aliased
default canvas by about a pixel along every outline. PNGs are kept in OUT_DIR
when given, for looking at.

Usage: canvas_gdi.py BUILD_DIR [OUT_DIR]
Exits 1 when a scenario is over its allowance.
"""
import os
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
OUT = sys.argv[2] if len(sys.argv) > 2 else None
TOOL = os.path.abspath(os.path.join(BUILD, "bin/canvas-render"))
HERE = os.path.dirname(os.path.abspath(__file__))

# The scenarios of canvas_scenarios.py (its run at the end left out).
src = open(os.path.join(HERE, "canvas_scenarios.py")).read().rsplit("\nmain()", 1)[0]
ns = {"__name__": "canvas_scenarios"}
argv, sys.argv = sys.argv, ["canvas_scenarios.py", TOOL]
exec(compile(src, "canvas_scenarios.py", "exec"), ns)
sys.argv = argv

# Differing pixels allowed against the default canvas, with GDI+ and without.
# Gradients: a rectangle's linear gradient is filled by GDI in bands along the axis
# nearer to its direction only, so the diagonal ones differ widely. Radial: GDI+ draws it (no focus), without GDI+ the
# outer colour.
ALLOW = {"borders at 1": (600, 600), "borders at 1.5": (1300, 1300), "borders at 2": (1600, 1200),
         "dashed and dotted": (700, 700), "dashed at 1.5": (1000, 1000), "linear gradients": (5000, 5000),
         "radial with focus": (2600, 4500), "nested clips": (300, 300)}


def ae(a, b):
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"], capture_output=True, text=True)
    return int(float(r.stderr.split()[0]))


def main():
    bad = 0
    print("%-22s %8s %8s %14s" % ("scenario", "gdi", "gdi-nogp", "allowances"))
    for name, scale, ops, _svg, _allow in ns["scenarios"]():
        with tempfile.TemporaryDirectory() as tmp:
            scene = os.path.join(tmp, "scene.txt")
            with open(scene, "w") as f:
                f.write("canvasclear #ffffffff\n" + "\n".join(ops) + "\n")
            outs = {}
            for c in ("dx", "gdi", "gdi-nogp"):
                outs[c] = os.path.join(OUT or tmp, "%s_%s.png" % (name.replace(" ", "_"), c))
                subprocess.check_call([TOOL, scene, outs[c], "--size", "%dx%d" % (ns["W"], ns["H"]), "--scale",
                                       str(scale), "--canvas", c])
            a, b = ae(outs["gdi"], outs["dx"]), ae(outs["gdi-nogp"], outs["dx"])
        la, lb = ALLOW[name]
        flag = a > la or b > lb
        bad += flag
        print("%-22s %8d %8d %14s%s" % (name, a, b, "%d, %d" % (la, lb), "  <- over" if flag else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    if OUT:
        os.makedirs(OUT, exist_ok=True)
    sys.exit(main())
