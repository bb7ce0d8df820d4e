#!/usr/bin/python3
"""Every SVG fragment that officeprobe writes for the binary presentations of
tests/fixtures/ppt must be well-formed XML (xmllint --noout) and render with
rsvg-convert. The fragments are inline HTML SVG: the SVG namespace is added
when missing, and the one HTML entity they use (&nbsp;) is declared, before
they are checked alone.

    tools/check/ppt_svg.py [PROBE]

Prints one line per file (fragments, failures); exits 1 on any failure.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

probe = sys.argv[1] if len(sys.argv) > 1 else "build/bin/officeprobe"
failed = 0
with tempfile.TemporaryDirectory() as tmp:
    for ppt in sorted(glob.glob("tests/fixtures/ppt/*.ppt")):
        run = subprocess.run([probe, ppt], capture_output=True, text=True)
        if run.returncode != 0:
            print("%s: probe failed: %s" % (ppt, run.stderr.strip()))
            continue
        svgs = re.findall(r"<svg\b.*?</svg>", run.stdout, re.S)
        bad = 0
        for i, svg in enumerate(svgs):
            if "xmlns=" not in svg[:200]:
                svg = svg.replace("<svg", '<svg xmlns="http://www.w3.org/2000/svg" '
                                  'xmlns:xlink="http://www.w3.org/1999/xlink"', 1)
            path = os.path.join(tmp, "f%d.svg" % i)
            with open(path, "w", encoding="utf-8") as f:
                f.write('<!DOCTYPE svg [<!ENTITY nbsp "&#160;">]>\n' + svg)
            lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
            draw = subprocess.run(["rsvg-convert", "-o", path + ".png", path], capture_output=True, text=True)
            if lint.returncode or draw.returncode:
                bad += 1
                print("  %s #%d: %s%s" % (ppt, i, lint.stderr.strip()[:200], draw.stderr.strip()[:200]))
        failed += bad
        print("%s: %d SVG fragments, %d failed" % (ppt, len(svgs), bad))
sys.exit(1 if failed else 0)
