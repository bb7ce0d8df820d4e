#!/bin/sh
# The XLSX and XLS readers beside openpyxl and xlrd: writes a 100,000 x 10 workbook with
# openpyxl (numbers, texts repeating every 500 rows) and runs the sheet benchmarks
# on it; openpyxl's read-only reading of every value runs in the same program.
# Each runs three times (the peers as fresh processes; ours in one process, so
# only our first run starts with no memory of its own: it is the cold figure).
#   tools/check/sheets_speed.sh [build folder]     (default: build)
set -e
BUILD=${1:-build}
FILE=/tmp/sheets_speed_100k.xlsx
[ -f "$FILE" ] || /usr/bin/python3 - "$FILE" <<'PY'
import sys
import openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
for r in range(100000):
    ws.append([r * 10 + c + c / 8 if c % 3 != 2 else "text %d" % ((r + c) % 500) for c in range(10)])
wb.save(sys.argv[1])
PY
XLSX_BENCH_FILE="$FILE" "$BUILD/bin/bench_convert" --benchmark_filter='BM_XLSX(OpenpyxlReadOnly|HTML|Text)/' \
  --benchmark_repetitions=3
# The binary reader: 65,000 rows of the same kind saved by LibreOffice as
# "MS Excel 97", beside xlrd reading every value.
XLS=/tmp/sheets_speed_65k.xls
if [ ! -f "$XLS" ]; then
  TMP=$(mktemp -d /tmp/sheets_speed.XXXXXX)
  /usr/bin/python3 - "$TMP/sheets_speed_65k.xlsx" <<'PY'
import sys
import openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
for r in range(65000):
    ws.append([r * 10 + c + c / 8 if c % 3 != 2 else "text %d" % ((r + c) % 500) for c in range(10)])
wb.save(sys.argv[1])
PY
  soffice -env:UserInstallation=file://$TMP/profile --headless --convert-to 'xls:MS Excel 97' --outdir "$TMP" \
    "$TMP/sheets_speed_65k.xlsx" > /dev/null 2>&1
  mv "$TMP/sheets_speed_65k.xls" "$XLS"
  rm -rf "$TMP"
fi
XLS_BENCH_FILE="$XLS" "$BUILD/bin/bench_convert" --benchmark_filter='BM_XLS(Xlrd|HTML)' --benchmark_repetitions=3
