#!/usr/bin/python3
"""Runs the barcode benchmarks of bench_reports and, in the same run, the
independent tools on the same texts; prints the times and ratios:
- BM_BarcodesEan13Svg (10,000 EAN-13 symbols as SVG) beside zint --batch
  writing the same symbols as SVG;
- BM_BarcodesQrSvg (10,000 QR symbols of 80-character texts, level M) beside
  zint --batch and python3-qrcode's SVG path image factory on the same texts.

    /usr/bin/python3 tools/check/barcodes_speed.py [path of bench_reports]
(from the source root; needs zint and python3-qrcode)."""
import json
import os
import subprocess
import sys
import tempfile
import time

import qrcode
import qrcode.image.svg

COUNT = 10000
ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789"


def ean13_texts():
    return ["40%010d" % (i * 104729 % 10000000000) for i in range(COUNT)]


def qr_texts():
    return ["%05d " % i + "".join(ALPHABET[(i * 7 + k * 13) % 36] for k in range(74)) for i in range(COUNT)]


def zint_batch(symbology, texts, extra):
    """Wall time in ms of one zint --batch run writing every text as an SVG file."""
    with tempfile.TemporaryDirectory(prefix="i103_zint_") as d:
        src = os.path.join(d, "in.txt")
        with open(src, "w") as f:
            f.write("\n".join(texts) + "\n")
        os.mkdir(os.path.join(d, "out"))
        t = time.perf_counter()
        subprocess.run(["zint", "-b", str(symbology), "--batch", "--filetype=svg", "--notext",
                        "-o", os.path.join(d, "out", "~~~~~.svg"), "-i", src] + extra,
                       check=True, stdout=subprocess.DEVNULL)
        ms = (time.perf_counter() - t) * 1000
        made = len(os.listdir(os.path.join(d, "out")))
        if made != len(texts):
            sys.exit("zint wrote %d files of %d" % (made, len(texts)))
        return ms


def python_qrcode(texts):
    t = time.perf_counter()
    for s in texts:
        q = qrcode.QRCode(error_correction=qrcode.constants.ERROR_CORRECT_M,
                          image_factory=qrcode.image.svg.SvgPathImage, border=1)
        q.add_data(s)
        q.make(fit=True)
        q.make_image().to_string()
    return (time.perf_counter() - t) * 1000


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/bin/bench_reports"
    out = subprocess.run([bench, "--benchmark_filter=BM_Barcodes", "--benchmark_format=json"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    results = {b["name"]: b["real_time"] for b in json.loads(out)["benchmarks"]}
    ean = results["BM_BarcodesEan13Svg"]
    zean = zint_batch(13, ean13_texts(), [])
    print("10,000 EAN-13 as SVG: engine %.1f ms, zint --batch %.0f ms, ratio %.3f" % (ean, zean, ean / zean))
    qr = results["BM_BarcodesQrSvg"]
    texts = qr_texts()
    zqr = zint_batch(58, texts, ["--secure=2"])
    pqr = python_qrcode(texts)
    print("10,000 QR (80 characters) as SVG: engine %.0f ms, zint --batch %.0f ms (ratio %.2f), "
          "python3-qrcode %.0f ms (ratio %.2f)" % (qr, zqr, qr / zqr, pqr, qr / pqr))


if __name__ == "__main__":
    main()
