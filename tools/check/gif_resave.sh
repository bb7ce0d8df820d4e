#!/bin/bash
# Saves every GIF of tests/fixtures/images/gif/gif_codec.golden, and random LZW
# buffers, through the GIF codec (the images test program with VM_GIF_DUMP), then
# checks the written files with other readers: giftext reads each cleanly,
# gifsicle --info lists the same blocks and fields as for the original, PIL and
# ImageMagick decode every frame to the same pixels as the original, and PIL reads
# the LZW buffers back unchanged. Needs giflib-tools, gifsicle, imagemagick and
# python3-pil.
#
#   tools/check/gif_resave.sh [build dir]      (run from the source root)
set -e
BUILD=${1:-build}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
VM_GIF_DUMP=$OUT "$BUILD"/bin/test_images --gtest_filter='GifGolden.*:GifLzw.EncoderRoundTripsAndLimits' >/dev/null
fail=0
for path in $(awk '$1 == "file" { print $2 }' tests/fixtures/images/gif/gif_codec.golden); do
  [ -f "$path" ] || continue
  ours=$OUT/$(echo "$path" | tr / _)
  giftext "$ours" >/dev/null 2>&1 || { echo "giftext refuses $ours"; fail=1; }
  # The file name differs by nature; a comment is written as lines, each ending
  # in CR LF, so one without a final line break gains it.
  a=$(gifsicle --info "$path" | sed 1d)
  b=$(gifsicle --info "$ours" | sed 1d | sed 's/\\r\\n$//')
  [ "$a" = "$b" ] || { echo "gifsicle --info differs for $path:"; diff <(echo "$a") <(echo "$b") || true; fail=1; } 2>/dev/null
  [ "$(convert "$path" -depth 8 rgba:- | md5sum)" = "$(convert "$ours" -depth 8 rgba:- | md5sum)" ] ||
    { echo "ImageMagick frames differ for $path"; fail=1; }
done
/usr/bin/python3 - "$OUT" <<'PY' || fail=1
import glob, os, sys
from PIL import Image
out = sys.argv[1]
bad = 0
for f in sorted(glob.glob(os.path.join(out, "*.gif"))):
    idx = f[:-4] + ".idx"
    if os.path.exists(idx):
        if bytes(Image.open(f).getdata()) != open(idx, "rb").read():
            print("PIL reads other indices from", f); bad = 1
        continue
    for path in open("tests/fixtures/images/gif/gif_codec.golden"):
        p = path.split()
        if p[0] == "file" and p[1].replace("/", "_") == os.path.basename(f):
            a, b = Image.open(p[1]), Image.open(f)
            for i in range(getattr(a, "n_frames", 1)):
                a.seek(i); b.seek(i)
                if a.convert("RGBA").tobytes() != b.convert("RGBA").tobytes():
                    print("PIL frame", i, "differs for", p[1]); bad = 1
sys.exit(bad)
PY
[ $fail = 0 ] && echo "all written GIFs read back identically"
exit $fail
