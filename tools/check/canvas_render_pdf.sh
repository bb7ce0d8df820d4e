#!/usr/bin/env bash
# A canvas-render scenario as PDF and as PNG: qpdf --check passes and pdftoppm's
# rendering of the page matches the PNG (ImageMagick compare, 10% fuzz) up to the
# anti-aliased edges. Zero-length dashes are left out: poppler draws no square for
# them. Needs qpdf, poppler-utils and imagemagick, and a build in build/ (or BUILD=dir).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake --build "$BUILD" --target canvas-render >/dev/null
tool="$BUILD/bin/canvas-render"
tmp=$(mktemp -d)
cp tests/fixtures/backends/scene.txt "$tmp/scene.txt"
"$tool" "$tmp/scene.txt" "$tmp/scene.png"
"$tool" "$tmp/scene.txt" "$tmp/scene.pdf"
qpdf --check "$tmp/scene.pdf" | tail -1
pdftoppm -r 72 -png -singlefile "$tmp/scene.pdf" "$tmp/poppler"
diff=$(compare -metric AE -fuzz 10% "$tmp/scene.png" "$tmp/poppler.png" "$tmp/diff.png" 2>&1 || true)
echo "pixels differing from poppler's rendering: $diff of 40000 (kept in $tmp)"
# Edges: about two pixels along each outline may differ in their anti-aliasing.
[ "${diff%%.*}" -le 1500 ]
