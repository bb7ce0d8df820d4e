#!/usr/bin/python3
"""Attachments of an Outlook message converted, checked against pandoc's text.

Writes a message (tools/golden/msg_fixtures.py's writer) attaching real files:
an EPUB and an RTF that pandoc makes from an installed text, a 33-byte RTF note,
shared-mime-info's PDF guide and a PNG icon. officeprobe converts the message;
each document attachment must have its heading and the first words pandoc reads
from it (pdftotext for the PDF); the picture adds nothing.

    /usr/bin/python3 tools/check/msg_attachments.py [build]
"""
import os
import re
import subprocess
import sys
import tempfile

import html5lib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "golden"))
from msg_fixtures import message  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
TEXT = "/usr/share/common-licenses/GPL-3"
PDF = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"
ICON = "/usr/share/icons/hicolor/48x48/apps/gvim.png"


def words(text, n=12):
    return re.findall(r"[A-Za-z]{3,}", text)[:n]


def main():
    with tempfile.TemporaryDirectory() as tmp:
        with open(TEXT, encoding="utf-8") as f:
            lines = f.read().split("\n")
        files, expect = [], {}
        # Each from its own part of the text, so that one's words are not the other's.
        for ext, part in (("epub", lines[20:80]), ("rtf", lines[80:140])):
            md = os.path.join(tmp, "gpl-%s.md" % ext)
            with open(md, "w") as f:
                f.write("# Terms\n\n" + "\n".join(part))
            out = os.path.join(tmp, "gpl." + ext)
            subprocess.run(["pandoc", "-s", md, "-o", out, "--metadata", "title=GPL"], check=True)
            plain = subprocess.run(["pandoc", "-t", "plain", out], capture_output=True, check=True).stdout.decode()
            files.append(("gpl." + ext, open(out, "rb").read()))
            expect["gpl." + ext] = words(plain.replace("Terms", ""))
        note = b"{\\rtf1 Short attached notes.\\par}"
        files.append(("note.rtf", note))
        expect["note.rtf"] = ["Short", "attached", "notes"]
        if os.path.exists(PDF):
            files.append(("guide.pdf", open(PDF, "rb").read()))
            expect["guide.pdf"] = words(subprocess.run(["pdftotext", "-l", "1", PDF, "-"], capture_output=True,
                                                       check=True).stdout.decode())[:6]
        if os.path.exists(ICON):
            files.append(("logo.png", open(ICON, "rb").read()))
        data = message("Real attachments", "Ann", "ann@example.org", [("Bob", "bob@example.org", "", True)],
                       [(name, "", b, None, False) for name, b in files], b"{\\rtf1 See the attachments.\\par}")
        path = os.path.join(tmp, "real.msg")
        with open(path, "wb") as f:
            f.write(data)
        html = subprocess.run([os.path.join(BUILD, "bin/officeprobe"), "--html", path], capture_output=True,
                              check=True).stdout.decode("utf-8")
    heads = re.findall(r'<div class="msg_attachment_head">([^<]*)</div>', html)
    text = " ".join(html5lib.parse(html, namespaceHTMLElements=False).itertext())
    bad = 0
    for name, _ in files:
        want = expect.get(name)
        listed = name in heads
        found = sum(w in text for w in want) if want else 0
        ok = listed and found == len(want) if want else not listed
        bad += not ok
        print("%-10s %s%s" % (name, "listed" if listed else "not listed",
                              ", %d of %d of pandoc's first words" % (found, len(want)) if want else " (a picture)"))
    print("attachments: %d, listed: %d, wrong: %d" % (len(files), len(heads), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
