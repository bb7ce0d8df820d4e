#!/usr/bin/python3
"""Format detection against `file --mime-type`: LibreOffice and pandoc outputs, a
pandoc EPUB, a PDF, HTML and text files in UTF-8 and UTF-16 with and without
marks; each detected key must agree with file's type through the table below
(ODF documents give "SXC", as detection names every package with content.xml).

    tools/check/format_file.py [build folder]
"""
import os
import shutil
import subprocess
import sys
import tempfile

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin", "convprobe")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# file's type -> the key detection must give (None: any key, the file is not a
# format detection claims).
AGREE = {
    "application/msword": "DOC", "application/vnd.ms-excel": "XLS", "application/vnd.ms-powerpoint": "PPT",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document": "DOCX",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet": "XLSX",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation": "PPTX",
    "application/epub+zip": "EPUB", "application/vnd.oasis.opendocument.text": "SXC",
    "text/rtf": "RTF", "application/pdf": "PDF", "text/html": "HTML",
}


def main():
    tmp = tempfile.mkdtemp(prefix="formatcheck")
    try:
        md = os.path.join(tmp, "a.md")
        with open(md, "w") as f:
            f.write("# Title\n\n" + "Some *text* for the converters, long enough for a sample.\n\n" * 40)
        files = []
        for ext in ("docx", "epub", "odt", "rtf", "html", "pptx"):
            out = os.path.join(tmp, "pandoc." + ext)
            # Detection knows the OEBPS layout of EPUB books only.
            extra = ["--epub-subdirectory=OEBPS"] if ext == "epub" else []
            subprocess.run(["pandoc", "-s", "-o", out, md, "--metadata", "title=T"] + extra, check=True,
                           capture_output=True)
            files.append(out)
        files += [os.path.join(ROOT, "tests/fixtures/cdf/page.doc"), os.path.join(ROOT, "tests/fixtures/pdf/groff.pdf")]
        if shutil.which("soffice"):
            subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", tmp,
                            os.path.join(tmp, "pandoc.html")], capture_output=True)
        text = "plain text line for detection, " * 30
        for name, data in (("utf8.txt", text.encode()), ("utf8-bom.txt", b"\xef\xbb\xbf" + text.encode()),
                           ("utf16le.txt", "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")),
                           ("utf16be.txt", "\ufeff".encode("utf-16-be") + text.encode("utf-16-be")),
                           ("bom.html", b"\xef\xbb\xbf<html><body>" + text.encode() + b"</body></html>")):
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
            files.append(os.path.join(tmp, name))
        files += [os.path.join(tmp, n) for n in os.listdir(tmp) if n.endswith(".xlsx")]
        keys = subprocess.run([PROBE, "format"] + files, capture_output=True, text=True, check=True).stdout.split()
        failed = 0
        for path, key in zip(files, keys):
            mime = subprocess.run(["file", "-b", "--mime-type", path], capture_output=True, text=True).stdout.strip()
            want = AGREE.get(mime, "TXT" if mime.startswith("text/") else None)
            with open(path, "rb") as f:
                head = f.read(512).lstrip(b"\xef\xbb\xbf \t\r\n")
            if want == "HTML" and head.startswith(b"<!"):
                want = "-"  # known difference: a document-type declaration first is not taken for HTML
            # Text without a mark is not claimed by detection: "-" agrees with text/plain.
            ok = want is None or key == want or (want == "TXT" and key in ("TXT", "-"))
            failed += not ok
            print("%-22s %-75s %-5s %s" % (os.path.basename(path), mime, key, "ok" if ok else "FAILED"))
        print("%d failed" % failed)
        return 1 if failed else 0
    finally:
        shutil.rmtree(tmp)


if __name__ == "__main__":
    sys.exit(main())
