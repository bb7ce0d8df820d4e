#!/usr/bin/env bash
# Makes the PDF fixtures of the character-map and colour-space tests from
# Debian's tools: ps2pdf of PostScript with a re-encoded font (Differences),
# Separation, DeviceN and CIE colours; img2pdf of palette, grey, CMYK and
# ICC-tagged pictures; tiff2pdf of a palette TIFF. Each is flattened by qpdf.
# Then tools/golden/pdf_maps.py writes tests/pdf/golden/maps.txt.
# Needs: ghostscript img2pdf libtiff-tools qpdf python3-pil.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=tests/fixtures/pdf
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export SOURCE_DATE_EPOCH=1700000000 GS_OPTIONS=-dDeterministic

cat > "$tmp/enc.ps" <<'PS'
%!PS
/Times-Roman findfont dup length dict begin
  {1 index /FID ne {def} {pop pop} ifelse} forall
  /Encoding 256 array def
  0 1 255 {Encoding exch /.notdef put} for
  Encoding 65 /A put Encoding 66 /B put Encoding 39 /quotesingle put Encoding 96 /grave put
  Encoding 128 /Aacute put Encoding 129 /ccedilla put Encoding 130 /fi put Encoding 131 /germandbls put
  Encoding 132 /Euro put Encoding 133 /emdash put Encoding 134 /Lslash put Encoding 135 /oe put
  currentdict
end
/TimesCustom exch definefont pop
/TimesCustom findfont 24 scalefont setfont
72 700 moveto (AB'`\200\201\202\203\204\205\206\207) show
/Helvetica findfont 18 scalefont setfont
72 650 moveto (Plain Helvetica \351t\351 \200 caf\351) show
showpage
PS

cat > "$tmp/colors.ps" <<'PS'
%!PS
[/Separation /SpotOrange /DeviceCMYK {dup 0 mul exch dup 0.6 mul exch dup 1 mul exch 0 mul}] setcolorspace
0.5 setcolor 50 600 100 100 rectfill
[/Separation /SpotBlue /DeviceRGB {1 exch sub dup 1 exch 0.5 mul 1 exch sub}] setcolorspace
0.75 setcolor 200 600 100 100 rectfill
[/Separation /SpotGray /DeviceGray {1 exch sub}] setcolorspace
0.3 setcolor 350 600 100 100 rectfill
[/DeviceN [/InkA /InkB] /DeviceCMYK {0 0 4 2 roll}] setcolorspace
0.2 0.7 setcolor 50 450 100 100 rectfill
[/CIEBasedABC << /WhitePoint [0.9505 1 1.089] /MatrixLMN [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>] setcolorspace
0.9 0.2 0.1 setcolor 200 450 100 100 rectfill
[/CIEBasedA << /WhitePoint [0.9505 1 1.089] /MatrixA [0.9505 1 1.089] >>] setcolorspace
0.5 setcolor 350 450 100 100 rectfill
gsave 50 250 translate 128 128 scale
[/Separation /SpotOrange /DeviceCMYK {dup 0 mul exch dup 0.6 mul exch dup 1 mul exch 0 mul}] setcolorspace
<< /ImageType 1 /Width 16 /Height 4 /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [16 0 0 -4 0 4]
   /DataSource <0010203040506070808090A0B0C0D0E0F0FF0010203040506070808090A0B0C0D0E0F0FF0010203040506070808090A0B0C0D0E0F0FF0010203040506070808090A0B0C0D0E0F0FF> >> image
grestore
showpage
PS

ps2pdf "$tmp/enc.ps" "$tmp/ps2pdf-encoding.pdf"
ps2pdf "$tmp/colors.ps" "$tmp/ps2pdf-colors.pdf"

/usr/bin/python3 - "$tmp" <<'PY'
import sys
from PIL import Image, ImageCms
d = sys.argv[1]
w, h = 16, 8
pal = Image.new("P", (w, h))
pal.putpalette([v for i in range(6) for v in (i * 40, 255 - i * 40, (i * 97) % 256)])
pal.putdata([(x + y) % 6 for y in range(h) for x in range(w)])
pal.save(f"{d}/palette.png")
pal.save(f"{d}/palette.tif")
Image.frombytes("L", (w, h), bytes((x * 16 + y * 2) % 256 for y in range(h) for x in range(w))).save(f"{d}/gray.png")
cmyk = Image.frombytes("CMYK", (w, h), bytes(v for y in range(h) for x in range(w)
                                                for v in (x * 16, y * 32, (x * y) % 256, 40)))
cmyk.save(f"{d}/cmyk.jpg", quality=95)
rgb = Image.frombytes("RGB", (w, h), bytes(v for y in range(h) for x in range(w) for v in (x * 16, y * 32, 128)))
icc = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
rgb.save(f"{d}/icc.png", icc_profile=icc)
PY
# Separations with exponential and sampled tint transforms, written by hand.
/usr/bin/python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
s3 = bytes(v for i in range(256) for v in (i, 255 - i, (i * 3) % 256))
s4 = bytes(v for i in range(256) for v in (i // 2, 0, 255 - i, i // 4))
objs = [
    b"<</Type/Catalog/Pages 2 0 R>>",
    b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
    b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R"
    b"/Resources<</ColorSpace<</CS0 5 0 R/CS1 6 0 R/CS2 7 0 R/CS3 8 0 R/CS4 10 0 R>>>>>>",
    None,
    b"[/Separation/A/DeviceCMYK<</FunctionType 2/Domain[0 1]/C0[0 0 0 0]/C1[0.1 0.9 0.2 0.05]/N 1>>]",
    b"[/Separation/B/DeviceRGB<</FunctionType 2/Domain[0 1]/C0[1 1 1]/C1[0.2 0.4 0.8]/N 2.2>>]",
    b"[/Separation/C/DeviceGray<</FunctionType 2/Domain[0 1]/C0[1]/C1[0]/N 0.5>>]",
    b"[/Separation/D/DeviceRGB 9 0 R]",
    ("<</FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1]/Size[256]/BitsPerSample 8/Length %d>>" % len(s3)).encode(),
    b"[/Separation/E/DeviceCMYK 11 0 R]",
    ("<</FunctionType 0/Domain[0 1]/Range[0 1 0 1 0 1 0 1]/Size[256]/BitsPerSample 8/Length %d>>" % len(s4)).encode(),
]
content = b"/CS0 cs 0.5 scn 0 0 10 10 re f /CS1 cs 0.5 scn 10 0 10 10 re f /CS2 cs 0.5 scn 20 0 10 10 re f " \
          b"/CS3 cs 0.5 scn 30 0 10 10 re f /CS4 cs 0.5 scn 40 0 10 10 re f"
objs[3] = b"<</Length %d>>" % len(content)
streams = {4: content, 9: s3, 11: s4}
out = b"%PDF-1.4\n"
offs = []
for i, o in enumerate(objs, 1):
    offs.append(len(out))
    out += b"%d 0 obj\n" % i + o
    if i in streams:
        out += b"\nstream\n" + streams[i] + b"\nendstream"
    out += b"\nendobj\n"
x = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for o in offs:
    out += b"%010d 00000 n \n" % o
out += b"trailer\n<</Size %d/Root 1 0 R>>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
open(f"{d}/script-separations.pdf", "wb").write(out)
PY

for n in palette gray icc; do
  img2pdf --producer="" --creationdate=@1700000000 --moddate=@1700000000 -o "$tmp/img2pdf-$n.pdf" "$tmp/$n.png"
done
img2pdf --producer="" --creationdate=@1700000000 --moddate=@1700000000 -o "$tmp/img2pdf-cmyk.pdf" "$tmp/cmyk.jpg"
tiff2pdf -o "$tmp/tiff2pdf-palette.pdf" "$tmp/palette.tif"

for f in script-separations ps2pdf-encoding ps2pdf-colors img2pdf-palette img2pdf-gray img2pdf-icc img2pdf-cmyk tiff2pdf-palette; do
  qpdf --deterministic-id --object-streams=disable "$tmp/$f.pdf" "$out/$f.pdf"
done
