#!/bin/sh
# The binary presentation reader's speed on a 200-slide deck that LibreOffice
# makes (tools/gen/ppt_fixtures.py --big): bench_convert runs text and styled
# HTML in process and officeprobe --text beside catppt as whole processes in the
# same run; hyperfine times both as whole processes (wall, user and system CPU,
# the median of 40 runs is what to compare on a loaded machine); /usr/bin/time
# gives peak memory.
#
#   tools/check/ppt_speed.sh [build]
set -e
BUILD=$(cd "${1:-build}" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
/usr/bin/python3 tools/gen/ppt_fixtures.py --big "$T"
ls -l "$T/deck200.ppt"
PPT_BENCH_FILE="$T/deck200.ppt" PPT_BENCH_PROBE="$BUILD/bin/officeprobe" \
  "$BUILD/bin/bench_convert" --benchmark_filter='BM_PPT|BM_OfficeArt'
hyperfine -N -w 5 -r 40 "$BUILD/bin/officeprobe --text $T/deck200.ppt" "catppt $T/deck200.ppt"
/usr/bin/time -f 'officeprobe --text: %e s, peak %M KB' "$BUILD/bin/officeprobe" --text "$T/deck200.ppt" > /dev/null
/usr/bin/time -f 'officeprobe --html: %e s, peak %M KB' "$BUILD/bin/officeprobe" --html "$T/deck200.ppt" > /dev/null
/usr/bin/time -f 'catppt: %e s, peak %M KB' catppt "$T/deck200.ppt" > /dev/null
