#!/bin/bash
# Pictures of metafiles written by LibreOffice: an SVG drawing with a PNG and a JPEG
# picture goes to EMF and WMF through `soffice --convert-to`; the image probe turns
# each into SVG with the image service (PNG data) and without it (GIF data). Every
# data URI must decode (identify) to a picture of the bitmap's size, and the two
# renderings (rsvg-convert) must agree within a set RMSE. The PNGs stay in the
# folder given for a look.
#
#   tools/check/metafile_pictures.sh [build dir] [out dir]   (run from the source root)
set -e
BUILD=$(realpath "${1:-build}")
OUT=${2:-$(mktemp -d)}
LIMIT=0.02
mkdir -p "$OUT"
cd "$OUT"
/usr/bin/convert -size 37x23 gradient:red-blue pic.png
/usr/bin/convert -seed 3 -size 29x17 plasma: pic.jpg
cat > draw.svg <<SVG
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="300" height="200">
<rect x="10" y="10" width="100" height="60" fill="#3060c0"/>
<image x="150" y="20" width="74" height="46" xlink:href="data:image/png;base64,$(base64 -w0 pic.png)"/>
<image x="40" y="110" width="58" height="34" xlink:href="data:image/jpeg;base64,$(base64 -w0 pic.jpg)"/>
</svg>
SVG
fail=0
for f in emf wmf; do
  timeout 300 soffice --headless --convert-to $f --outdir "$OUT" draw.svg >/dev/null 2>&1
  for m in emf emfplain; do
    "$BUILD"/bin/imageprobe $m draw.$f $m-$f.svg 300 200
    /usr/bin/python3 - $m-$f.svg <<'PY' || fail=1
import base64, re, subprocess, sys
s = open(sys.argv[1]).read()
want = {"emf": "PNG"}.get(sys.argv[1].split("-")[0], "GIF")
sizes = []
for kind, data in re.findall(r'data:image/([A-Za-z]+);base64,([^"]+)', s):
    raw = base64.b64decode(re.sub(r"&#x?[0-9A-Fa-f]+;", "", data))
    info = subprocess.run(["/usr/bin/identify", "-"], input=raw, capture_output=True).stdout.decode().split()
    sizes.append((kind, info[1:3] if info else None))
ok = sorted(x[1][1] for x in sizes if x[1]) == ["29x17", "37x23"] and all(k == want for k, _ in sizes)
print(("ok   " if ok else "FAIL ") + sys.argv[1] + " " + str(sizes))
sys.exit(0 if ok else 1)
PY
    # The converter writes "viewbox"; a standalone SVG viewer wants "viewBox".
    sed 's/viewbox=/viewBox=/' $m-$f.svg > view-$m-$f.svg
    rsvg-convert -w 300 -h 200 -b white view-$m-$f.svg -o $m-$f.png
  done
  rmse=$(/usr/bin/compare -metric RMSE emf-$f.png emfplain-$f.png null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  echo "$f: PNG and GIF renderings differ by RMSE $rmse (limit $LIMIT)"
  awk -v r="$rmse" -v l="$LIMIT" 'BEGIN { exit !(r <= l) }' || fail=1
done
echo "pictures in $OUT"
exit $fail
