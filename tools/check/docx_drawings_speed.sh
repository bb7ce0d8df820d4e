#!/bin/sh
# The DOCX reader's speed on drawings: a python3-docx document of 200 inline
# pictures and 200 DrawingML shapes (rectangles, ellipses, lines and arrows in
# anchored drawings). bench_convert runs the styled HTML with pictures embedded
# and with lazy picture URLs, and pandoc -f docx -t html, over the same file in
# one run; /usr/bin/time gives officeprobe's and pandoc's peak memory.
#
#   tools/check/docx_drawings_speed.sh [build]
set -e
BUILD=${1:-build}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 - "$T" "$(dirname "$0")/../golden" <<'PY'
import io, sys
sys.path.insert(0, sys.argv[2])
import docx
from docx_drawings import png
from docx.oxml import parse_xml
from docx.shared import Emu

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')
SHAPE = """<w:drawing %s><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0"
 relativeHeight="1" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>
 <wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH><wp:positionV
 relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="914400" cy="457200"/>
 <wp:wrapSquare wrapText="bothSides"/><wp:docPr id="%d" name="Shape %d"/><a:graphic><a:graphicData
 uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:spPr><a:xfrm><a:off x="0"
 y="0"/><a:ext cx="914400" cy="457200"/></a:xfrm><a:prstGeom prst="%s"><a:avLst/></a:prstGeom><a:solidFill>
 <a:srgbClr val="4F81BD"/></a:solidFill><a:ln w="12700"><a:solidFill><a:srgbClr val="1F3763"/></a:solidFill>
 </a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>shape %d</w:t></w:r></w:p></w:txbxContent></wps:txbx>
 <wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"""
words = open("/usr/share/common-licenses/GPL-3").read().split()
d = docx.Document()
pictures = [png(64 + n % 7, 48, (n * 40 % 256, 90, 200)) for n in range(8)]
for n in range(200):
    p = d.add_paragraph(" ".join(words[n * 12:n * 12 + 12]) + " ")
    p.add_run().add_picture(io.BytesIO(pictures[n % 8]), width=Emu(914400), height=Emu(685800))
    q = d.add_paragraph(" ".join(words[n * 12 + 6:n * 12 + 30]))
    prst = ("rect", "ellipse", "line", "rightArrow")[n % 4]
    q.add_run()._r.append(parse_xml(SHAPE % (NS, (n % 5) * 457200, 1000 + n, n, prst, n)))
d.save(sys.argv[1] + "/drawings.docx")
PY
BUILD=$(cd "$BUILD" && pwd)
DOCX_DRAWINGS_BENCH_FILE="$T/drawings.docx" "$BUILD/bin/bench_convert" --benchmark_filter='BM_DOCXDrawings'
/usr/bin/time -f 'officeprobe --html: %e s, peak %M KB' "$BUILD/bin/officeprobe" --html "$T/drawings.docx" > /dev/null
/usr/bin/time -f 'officeprobe --html --no-embed: %e s, peak %M KB' "$BUILD/bin/officeprobe" --html --no-embed "$T/drawings.docx" > /dev/null
/usr/bin/time -f 'pandoc -t html: %e s, peak %M KB' pandoc -f docx -t html "$T/drawings.docx" > /dev/null
