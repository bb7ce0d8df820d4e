#!/usr/bin/python3
"""Checks the DOCX reader's text-only output (officeprobe --text) against
LibreOffice and pandoc on the fixtures of tools/golden/docx_fixtures.py:

- plain.docx and sections.docx: equal to `soffice --cat`, whitespace-normalised;
- every fixture: the share of pandoc's words (`pandoc -f docx -t plain`) found in
  ours, at least 99 %;
- marks.docx (tracked insertion, smart tag, proofing marks): every word of the
  kept text is in ours.

    tools/check/docx_text.py [build-folder]
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
PROBE = os.path.join(BUILD, "bin", "officeprobe")
FIX = os.path.join(ROOT, "tests", "fixtures", "docx")


def run(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True).stdout.decode("utf-8")


def norm(text):
    return " ".join(text.replace("\ufeff", "").split())


def main():
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        for name in ("plain.docx", "sections.docx", "marks.docx"):
            path = os.path.join(FIX, name)
            ours = run(PROBE, "--text", path)
            cat = run("soffice", "--headless", f"-env:UserInstallation=file://{tmp}/lo", "--cat", path)
            pandoc = run("pandoc", "-f", "docx", "-t", "plain", "--wrap=none", path)
            words = set(re.findall(r"\w+", ours))
            theirs = re.findall(r"\w+", pandoc)
            share = sum(w in words for w in theirs) / max(1, len(theirs))
            line = f"{name}: pandoc words found {share:.1%}"
            ok = share >= 0.99
            if name != "marks.docx":
                same = norm(ours) == norm(cat)
                line += f", soffice --cat equal: {same}"
                ok = ok and same
            else:
                kept = "Kept inserted words. Mispelt and Paris a<b &amp; c"
                inside = kept in norm(ours)
                line += f", kept text whole: {inside}"
                ok = ok and inside
            print(line)
            failed |= not ok
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
