#!/bin/sh
# The PDF writer's files for the pdffontsubset fuzz inputs (any bytes as a font
# program, a page of text drawn in it) through `qpdf --check`: the nightly check
# that hostile fonts never give a broken file. Inputs: the seeds, the kept
# corpus when there is one, and any directories given after the build.
# Usage: tools/check/pdfsubset_qpdf.sh BUILD_ASAN_DIR [CORPUS_DIR...]
set -e
build=${1:-build-asan}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
dirs="$root/fuzz/seeds/pdffontsubset"
[ -d "$root/fuzz/corpus/pdffontsubset" ] && dirs="$dirs $root/fuzz/corpus/pdffontsubset"
dirs="$dirs $*"
# shellcheck disable=SC2086
VM_PDFSUBSET_PDF_DIR="$out" "$build/bin/fuzz_replay" pdffontsubset $dirs > /dev/null
n=0
bad=0
for f in "$out"/*.pdf; do
  [ -e "$f" ] || continue
  n=$((n + 1))
  # Exit 0 and no warning: qpdf exits 3 on warnings alone.
  if ! qpdf --check "$f" > "$out/check.txt" 2>&1 || grep -qi warning "$out/check.txt"; then
    bad=$((bad + 1))
    echo "qpdf --check fails: $f"
    sed 's/^/  /' "$out/check.txt" | head -5
  fi
done
echo "$n PDFs, $bad failing"
[ "$n" -gt 0 ] && [ "$bad" -eq 0 ]
