#!/usr/bin/env bash
# Encrypted copies of the 1,000-page bench PDF (tools/check/pdfbench.sh makes it)
# by qpdf, with the empty user password: AES-256, AES-128 and RC4-128, object
# streams kept as in the clear file; then the open-and-decode benchmark of each,
# and the rendering benchmarks (text-only text, styled HTML with pictures off) of
# the clear file beside its AES-256 copy.
#   tools/check/pdf_encrypted_bench.sh [build-dir]
# Needs: groff, qpdf.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
dir=/tmp/vellumary-bench
[ -s "$dir/gpl1000.pdf" ] || tools/check/pdfbench.sh "$build" > /dev/null
enc() { qpdf --allow-weak-crypto --encrypt "" owner "$@" -- "$dir/gpl1000.pdf" "$dir/$out" || [ $? -eq 3 ]; }
out=gpl1000-aes256.pdf enc 256
out=gpl1000-aes128.pdf enc 128 --use-aes=y
out=gpl1000-rc4.pdf enc 128
ls -l "$dir"/gpl1000*.pdf
"$build/bin/bench_pdf" --benchmark_filter=OpenAndDecodeEncrypted --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
for f in gpl1000.pdf gpl1000-aes256.pdf; do
  echo "== rendering $f"
  VM_PDF_RENDER_FILE=$dir/$f "$build/bin/bench_pdf" --benchmark_filter=Render --benchmark_repetitions=7 \
    --benchmark_report_aggregates_only=true
done
