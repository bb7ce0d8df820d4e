#!/usr/bin/env bash
# Vector graphics speed: a matplotlib scatter of 10,000 markers and a 50-page
# groff -p drawing set (boxes, arrows, circles, dashes, ellipses, splines,
# labels) under /tmp/vellumary-bench, then in one run, best of 5:
# pdfprobe pictures (styled HTML, pictures on) beside pdftocairo -svg of the same
# file, output sizes and peak memory, and bench_pdf's path benchmarks.
#   tools/check/pdf_paths_bench.sh [build-dir]
# Needs: python3-matplotlib, groff, poppler-utils, time.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
mkdir -p "$dir"
[ -s "$dir/mpl-scatter.pdf" ] || /usr/bin/python3 - "$dir/mpl-scatter.pdf" <<'PY'
import random, sys
import matplotlib
matplotlib.use("pdf")
import matplotlib.pyplot as plt
random.seed(5)
f, ax = plt.subplots(figsize=(4, 3))
ax.scatter([random.random() for _ in range(10000)], [random.random() for _ in range(10000)], s=2)
f.savefig(sys.argv[1])
PY
[ -s "$dir/groff50.pdf" ] || /usr/bin/python3 - "$dir/groff50.pdf" <<'PY'
import subprocess, sys
pages = []
for p in range(50):
    rows = []
    for r in range(10):
        rows.append('B%d: box "P%d.%d" wid 0.9 ht 0.4 at (0, -%g)' % (r, p, r, r * 0.9))
        rows.append('arrow from B%d.e right 0.5' % r)
        rows.append('circle "c" rad 0.25')
        rows.append('arrow dashed right 0.5')
        rows.append('ellipse "e%d" wid 0.8 ht 0.35' % r)
        rows.append('spline from last ellipse.e right 0.4 up 0.2 then right 0.4 down 0.3 then right 0.3 up 0.1')
        rows.append('line dotted from B%d.s down 0.25 right 3' % r)
    pages.append(".PS\n" + "\n".join(rows) + "\n.PE\n")
pdf = subprocess.run(["groff", "-p", "-Tpdf"], input="\n.bp\n".join(pages).encode(), capture_output=True, check=True)
open(sys.argv[1], "wb").write(pdf.stdout)
PY
. tools/check/timing.sh
for f in "$dir/mpl-scatter.pdf" "$dir/groff50.pdf"; do
  svg=$dir/$(basename "$f" .pdf).svg
  html=$dir/$(basename "$f" .pdf).html
  pdftocairo -svg "$f" "$svg"
  "$build/bin/pdfprobe" pictures "$f" > "$html"
  echo "== $(basename "$f"): $(stat -c %s "$f") bytes"
  echo "pdftocairo -svg:    $(best pdftocairo -svg "$f" "$svg")   peak $(peak pdftocairo -svg "$f" "$svg")   size $(stat -c %s "$svg")"
  echo "pdfprobe pictures:  $(best "$build/bin/pdfprobe" pictures "$f")   peak $(peak "$build/bin/pdfprobe" pictures "$f")   size $(stat -c %s "$html")"
done
"$build/bin/bench_pdf" --benchmark_filter=Paths --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
