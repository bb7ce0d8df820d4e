#!/usr/bin/env bash
# Page rendering speed: the GPL text set by groff through ps2pdf as 1,000 and
# 2,000 pages under /tmp/vellumary-bench, then in one run, best of 5 rounds:
# text-only extraction beside `pdftotext -raw`, styled HTML (pictures off)
# beside `pdftotext -bbox`, the peak memory of each, and bench_pdf's rendering
# benchmarks.
#   tools/check/pdf_render_bench.sh [build-dir]
# Needs: groff, ghostscript, poppler-utils, qpdf, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir"
make_pdf() {  # copies of the text, output file
  [ -s "$2" ] && return
  {
    echo ".ps 10"
    for i in $(seq 1 "$1"); do
      echo ".SH"
      echo "Copy $i"
      sed -e 's/^\./\\\&./' -e "s/^'/\\\\\&'/" -e '/^$/s/^/.PP/' /usr/share/common-licenses/GPL-3
    done
  } | groff -ms -Tps > "$dir/gpl.ps"
  ps2pdf "$dir/gpl.ps" "$2"
}
make_pdf 117 "$dir/gplps1000.pdf"
make_pdf 234 "$dir/gplps2000.pdf"
. tools/check/timing.sh
for f in "$dir/gplps1000.pdf" "$dir/gplps2000.pdf"; do
  echo "== $(basename "$f"): $(qpdf --show-npages "$f") pages, $(stat -c %s "$f") bytes"
  echo "pdftotext -raw:              $(best pdftotext -raw "$f" -)   peak $(peak pdftotext -raw "$f" -)"
  echo "pdfprobe text (text-only):   $(best "$build/bin/pdfprobe" text "$f")   peak $(peak "$build/bin/pdfprobe" text "$f")"
  echo "pdftotext -bbox:             $(best pdftotext -bbox "$f" -)   peak $(peak pdftotext -bbox "$f" -)"
  echo "pdfprobe html (pictures off): $(best "$build/bin/pdfprobe" html "$f")   peak $(peak "$build/bin/pdfprobe" html "$f")"
done
VM_PDF_RENDER_FILE=$dir/gplps1000.pdf "$build/bin/bench_pdf" --benchmark_filter=Render \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
