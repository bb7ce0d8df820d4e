#!/usr/bin/env bash
# Speed of taking the fonts out of PDF files: the 35 URW fonts set by groff
# -Tpdf -P-e (made by pdf_fonts_check.py --groff35) and the office suite's
# fixture, each loaded with its styled HTML (pictures off, font faces on) by
# pdfprobe, beside a fontTools script that opens each program `mutool extract`
# wrote and draws every glyph through a pen. Best of 5, peak memory of each.
# Then the same work without either side's process start-up: bench_pdf's
# BM_FontsStyledHTML (engine started once) beside the fontTools script's own
# time after its imports.
#   tools/check/pdf_fonts_bench.sh [build-dir]
# Needs: groff, mupdf-tools, python3-fonttools, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
. tools/check/timing.sh
[ -s /tmp/vellumary-bench/groff35.pdf ] || /usr/bin/python3 tools/check/pdf_fonts_check.py --groff35 /dev/null > /dev/null 2>&1 || true
cat > /tmp/vellumary-bench/draw_programs.py <<'EOF2'
import glob, sys, time
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen
from fontTools.t1Lib import T1Font
from fontTools.ttLib import TTFont
n = 0
t0 = time.perf_counter()
for path in sorted(glob.glob(sys.argv[1] + "/font-*")):
    if path.endswith((".pfa", ".pfb")):
        t1 = T1Font(path); t1.parse(); gs = t1.getGlyphSet(); names = list(t1.font["CharStrings"].keys())
    elif path.endswith((".cff", ".cid")):
        cff = CFFFontSet(); cff.decompile(open(path, "rb"), None); top = cff[cff.fontNames[0]]
        gs = top.CharStrings; names = top.charset
    else:
        f = TTFont(path); gs = f.getGlyphSet(); names = f.getGlyphOrder()
    for name in names:
        pen = RecordingPen(); gs[name].draw(pen); n += 1
print(n, "glyphs", "%.1f ms after imports" % ((time.perf_counter() - t0) * 1000))
EOF2
for f in /tmp/vellumary-bench/groff35.pdf tests/fixtures/pdf/fonts/libreoffice-fonts.pdf; do
  dir=$(mktemp -d)
  (cd "$dir" && mutool extract "$(cd - > /dev/null && realpath "$f")" > /dev/null 2>&1)
  echo "== $(basename "$f"): $(ls "$dir" | grep -c font-) programs"
  echo "pdfprobe html:             $(best "$build/bin/pdfprobe" html "$f")   peak $(peak "$build/bin/pdfprobe" html "$f")"
  echo "fontTools, every glyph:    $(best /usr/bin/python3 /tmp/vellumary-bench/draw_programs.py "$dir")   peak $(peak /usr/bin/python3 /tmp/vellumary-bench/draw_programs.py "$dir")"
  py=$(for _ in 1 2 3 4 5; do /usr/bin/python3 /tmp/vellumary-bench/draw_programs.py "$dir" | awk '{print $3}'; done | sort -n | head -1)
  ours=$(VM_PDF_FONTS_FILE="$(realpath "$f")" "$build/bin/bench_pdf" --benchmark_filter=BM_FontsStyledHTML \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | awk '/_median/ {print $2}')
  echo "in process: ours ${ours} ms (median of 5), fontTools ${py} ms (best of 5)"
  rm -rf "$dir"
done
