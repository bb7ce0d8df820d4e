#!/usr/bin/python3
"""THtFontManager.GetFont against fc-match: the bytes canvas-render's fontfile
writes must equal the file `fc-match -f '%{file}'` names for the same family
and style (an uninstalled family included).

Usage: fontmanager_gp.py BUILD_DIR
Exits 1 when a pair differs.
"""
import os
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TOOL = os.path.abspath(os.path.join(BUILD, "bin/canvas-render"))
CASES = [("DejaVu Sans", "", ""), ("DejaVu Sans", ":bold", "bold"), ("DejaVu Serif", ":italic", "italic"),
         ("DejaVu Sans Mono", ":bold:italic", "bold italic"), ("No Such Family Qx", "", "")]
bad = 0
with tempfile.TemporaryDirectory() as tmp:
    for family, pattern, words in CASES:
        want = subprocess.check_output(["fc-match", "-f", "%{file}", family + pattern], text=True)
        out = os.path.join(tmp, "font.bin")
        scene = os.path.join(tmp, "scene.txt")
        with open(scene, "w") as f:
            f.write("fontfile %s %s %s\n" % (family.replace(" ", "_"), words, out))
        subprocess.run([TOOL, scene, os.path.join(tmp, "x.png")], check=True, capture_output=True)
        same = open(out, "rb").read() == open(want, "rb").read()
        bad += not same
        print("%-30s %-40s %s" % (family + pattern, want, "same" if same else "DIFFERENT"))
sys.exit(1 if bad else 0)
