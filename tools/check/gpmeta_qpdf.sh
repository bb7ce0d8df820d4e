#!/bin/sh
# The PDFs the paged GDI+-role canvas makes from the canvasgpmeta fuzz inputs
# (seeds and corpus) through `qpdf --check`: a nightly check of the PDF output.
# Usage: tools/check/gpmeta_qpdf.sh BUILD_ASAN_DIR
set -e
build=${1:-build-asan}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
dirs="$root/fuzz/seeds/canvasgpmeta"
[ -d "$root/fuzz/corpus/canvasgpmeta" ] && dirs="$dirs $root/fuzz/corpus/canvasgpmeta"
# shellcheck disable=SC2086
VM_GPMETA_PDF_DIR="$out" "$build/bin/fuzz_replay" canvasgpmeta $dirs > /dev/null
n=0
bad=0
for f in "$out"/*.pdf; do
  n=$((n + 1))
  if ! qpdf --check "$f" > /dev/null 2>&1; then
    bad=$((bad + 1))
    echo "qpdf --check fails: $f"
  fi
done
echo "$n PDFs, $bad failing"
[ "$bad" -eq 0 ]
