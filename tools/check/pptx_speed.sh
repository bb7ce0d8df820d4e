#!/bin/sh
# The PPTX reader's speed on a 200-slide deck an office suite writes (titles,
# bullet lists, a table and shapes on every slide): bench_convert runs the styled
# HTML beside a python3 xml.etree reading of every slide, layout and master and
# beside the suite's own HTML export (whole process, with an empty deck's export
# timed to be subtracted), all in one run; /usr/bin/time gives officeprobe's
# peak memory.
#
#   tools/check/pptx_speed.sh [build]
set -e
BUILD=${1:-build}
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 - "$T" "$(dirname "$0")" <<'PY'
import sys
t = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from pptx_frames import presentation
words = open("/usr/share/common-licenses/GPL-3").read().replace("&", "and").replace("<", "(").split()
pages = []
for i in range(200):
    w = lambda k, n: " ".join(words[(i * 97 + k * 13) % 5000:][:n])
    items = "".join("<text:list-item><text:p>%s</text:p></text:list-item>" % w(k, 8) for k in range(5))
    cells = "".join("<table:table-row>%s</table:table-row>" % "".join(
        "<table:table-cell><text:p>%s</text:p></table:table-cell>" % w(r * 3 + c, 2) for c in range(3)) for r in range(3))
    pages.append(
        '<draw:page draw:name="p%d" draw:master-page-name="Default">'
        '<draw:frame presentation:class="title" svg:x="1cm" svg:y="1cm" svg:width="30cm" svg:height="2.5cm">'
        '<draw:text-box><text:p>Slide %d: %s</text:p></draw:text-box></draw:frame>'
        '<draw:frame presentation:class="outline" svg:x="1cm" svg:y="4cm" svg:width="18cm" svg:height="8cm">'
        '<draw:text-box><text:list>%s</text:list></draw:text-box></draw:frame>'
        '<draw:frame svg:x="1cm" svg:y="13cm" svg:width="18cm" svg:height="4cm"><table:table>'
        '<table:table-column table:number-columns-repeated="3"/>%s</table:table></draw:frame>'
        '<draw:rect svg:x="21cm" svg:y="5cm" svg:width="5cm" svg:height="3cm"/>'
        '<draw:ellipse svg:x="27cm" svg:y="5cm" svg:width="4cm" svg:height="3cm"/></draw:page>'
        % (i + 1, i + 1, w(0, 4), items, cells))
open(t + "/deck.fodp", "w").write(presentation(pages, "33.867cm", "19.05cm"))
open(t + "/empty.fodp", "w").write(
    presentation(['<draw:page draw:name="p1" draw:master-page-name="Default"/>'], "33.867cm", "19.05cm"))
PY
BUILD=$(cd "$BUILD" && pwd)
PROFILE=-env:UserInstallation=file:///tmp/pptx_bench_profile
(cd "$T" && soffice --headless $PROFILE --convert-to pptx deck.fodp empty.fodp > /dev/null 2>&1)
# The suite's first start makes its profile; that is not the export's time.
(cd /tmp && soffice --headless $PROFILE --convert-to html --outdir /tmp/pptx_bench_out "$T/empty.pptx" > /dev/null 2>&1)
PPTX_BENCH_FILE="$T/deck.pptx" PPTX_BENCH_EMPTY="$T/empty.pptx" "$BUILD/bin/bench_convert" --benchmark_filter='BM_PPTX'
/usr/bin/time -f 'officeprobe --html: %e s, peak %M KB' "$BUILD/bin/officeprobe" --html "$T/deck.pptx" > /dev/null
/usr/bin/time -f 'suite --convert-to html: %e s, peak %M KB' sh -c "cd /tmp && soffice --headless $PROFILE --convert-to html --outdir /tmp/pptx_bench_out '$T/deck.pptx' > /dev/null 2>&1"
rm -rf /tmp/pptx_bench_out
