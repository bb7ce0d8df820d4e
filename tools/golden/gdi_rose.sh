#!/usr/bin/env bash
# Writes tests/fixtures/backends/gdi/: ImageMagick's rose as PNG, JPEG, GIF, BMP
# and as icons (Windows-bitmap entries of 16 and 32 pixels; a PNG entry made by
# hand around rose.png), each beside `convert x rgba:-` of what it should decode
# to (the icons: their largest entry). Usage: tools/golden/gdi_rose.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
CONVERT=/usr/bin/convert
out=tests/fixtures/backends/gdi
mkdir -p "$out"
"$CONVERT" rose: "$out/rose.png"
"$CONVERT" rose: -quality 90 "$out/rose.jpg"
"$CONVERT" rose: "$out/rose.gif"
"$CONVERT" rose: -type truecolor "BMP3:$out/rose.bmp"
for f in png jpg gif bmp; do "$CONVERT" "$out/rose.$f" -depth 8 rgba:"$out/rose.$f.rgba"; done
"$CONVERT" rose: -resize '32x32!' -define icon:auto-resize=32,16 "$out/rose.ico"
"$CONVERT" "ico:$out/rose.ico[0]" -depth 8 rgba:"$out/rose.ico.rgba"
/usr/bin/python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
png = open(out + "/rose.png", "rb").read()
entry = struct.pack("<BBBBHHII", 70, 46, 0, 0, 1, 32, len(png), 6 + 16)
open(out + "/rose_png.ico", "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + png)
PY
cp "$out/rose.png.rgba" "$out/rose_png.ico.rgba"
identify "$out/rose.ico"
