#!/usr/bin/env bash
# Makes the 1,000-page bench PDF (the GPL text set by groff, repeated) and its
# flat copy under /tmp/vellumary-bench, then times in one run: bench_pdf, and the
# reference tool on the same jobs (its JSON of every object without stream data,
# and rewriting the file with a classic table). Best of 5 rounds each.
#   tools/check/pdfbench.sh [build-dir]
# Needs: groff, qpdf, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir"
src=$dir/gpl1000.pdf
flat=$dir/gpl1000-flat.pdf
if [ ! -s "$flat" ]; then
  {
    echo ".ps 10"
    for i in $(seq 1 117); do
      echo ".SH"
      echo "Copy $i"
      sed -e 's/^\./\\\&./' -e "s/^'/\\\\\&'/" -e '/^$/s/^/.PP/' /usr/share/common-licenses/GPL-3
    done
  } | groff -ms -Tpdf > "$src"
  qpdf --object-streams=disable "$src" "$flat" || [ $? -eq 3 ]
  qpdf --object-streams=generate "$src" "$dir/gpl1000-objstm.pdf" || [ $? -eq 3 ]
fi
echo "pages: $(qpdf --show-npages "$flat"), bytes: $(stat -c %s "$flat")"
. tools/check/timing.sh
echo "qpdf --json=2 --json-key=qpdf --json-stream-data=none: $(best qpdf --json=2 --json-key=qpdf --json-stream-data=none "$flat")"
echo "qpdf --object-streams=disable f.pdf out.pdf:           $(best qpdf --object-streams=disable "$flat" "$dir/out.pdf")"
for f in "$flat" "$dir/gpl1000-objstm.pdf"; do
  echo "== $(basename "$f")"
  echo "qpdf --json=2 --json-key=qpdf --json-stream-data=none: $(best qpdf --json=2 --json-key=qpdf --json-stream-data=none "$f")"
  echo "qpdf --stream-data=uncompress f.pdf out.pdf:         $(best qpdf --stream-data=uncompress "$f" "$dir/out.pdf")"
  echo "peak memory, qpdf --stream-data=uncompress: $(peak qpdf --stream-data=uncompress "$f" "$dir/out.pdf")"
  echo "peak memory, pdfprobe decodeall:            $(peak "$build/bin/pdfprobe" decodeall "$f")"
done
VM_PDF_BENCH_FILE=$flat "$build/bin/bench_pdf" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
