#!/bin/sh
# The binary Word reader's speed on a 500-page document made by LibreOffice from a
# flat ODF source (headings, formatted runs, a small table every five pages):
# bench_convert runs text-only reading, the styled HTML and antiword -w 0 / -x db
# over the same file in one run, and /usr/bin/time gives the peak memory of
# officeprobe and antiword.
#
#   tools/check/doc_speed.sh [build] [pages]
set -e
BUILD=$(cd "${1:-build}" && pwd)
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
(cd "$T" && /usr/bin/python3 "$ROOT/tools/golden/doc_fixtures.py" --long "${2:-500}")
ls -l "$T/long.doc"
cd "$ROOT"
DOC_BENCH_FILE="$T/long.doc" "$BUILD/bin/bench_convert" --benchmark_filter='BM_DOC(Text|StyledHTML|Antiword)'
/usr/bin/time -f 'officeprobe --text: %e s, peak %M KB' "$BUILD/bin/officeprobe" --text "$T/long.doc" > /dev/null
/usr/bin/time -f 'officeprobe --html: %e s, peak %M KB' "$BUILD/bin/officeprobe" --html "$T/long.doc" > /dev/null
/usr/bin/time -f 'antiword -w 0: %e s, peak %M KB' antiword -w 0 "$T/long.doc" > /dev/null
/usr/bin/time -f 'antiword -x db: %e s, peak %M KB' antiword -x db "$T/long.doc" > /dev/null
