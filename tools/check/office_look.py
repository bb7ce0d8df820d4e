"""Shared steps of the office checks: the suite's conversions, our HTML as a
picture, and colour counts in pictures."""
import os
import subprocess

# The namespaces of the flat ODF documents the checks write.
ODF_NAMESPACES = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
                  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                  'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
                  'xmlns:chart="urn:oasis:names:tc:opendocument:xmlns:chart:1.0" '
                  'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"')


def soffice(fmt, src, out, *options):
    """`soffice --headless --convert-to FMT` of SRC into the folder OUT."""
    subprocess.run(["soffice", "--headless", *options, "--convert-to", fmt, "--outdir", out, src], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def probe(build, what, path):
    """officeprobe's --html or --css of a document."""
    return subprocess.run([os.path.join(build, "bin/officeprobe"), "--" + what, path], check=True,
                          capture_output=True, text=True).stdout


def screenshot(css, html, png, size, body_style=""):
    """Our HTML with its style sheet as a page, through chromium-headless-shell."""
    page = os.path.splitext(png)[0] + ".html"
    with open(page, "w") as f:
        f.write('<!DOCTYPE html><html><head><meta charset="utf-8"><style>%s</style></head><body%s>%s</body></html>'
                % (css, ' style="%s"' % body_style if body_style else "", html))
    subprocess.run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars", "--screenshot=" + png,
                    "--window-size=%d,%d" % size, "file://" + os.path.abspath(page)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pixel_counts(png, colours):
    """How many pixels of a picture have each of the colours (six hex digits)."""
    raw = subprocess.run(["/usr/bin/convert", png, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    want = {bytes.fromhex(c): c for c in colours}
    counts = dict.fromkeys(colours, 0)
    for i in range(0, len(raw) - 2, 3):
        c = want.get(raw[i:i + 3])
        if c:
            counts[c] += 1
    return counts
