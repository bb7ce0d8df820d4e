#!/usr/bin/env bash
# A canvas-render scenario as PDF and as PNG: qpdf --check passes and pdftoppm's
# rendering of the page matches the PNG (ImageMagick compare, 10% fuzz) up to the
# anti-aliased edges. Zero-length dashes are left out: poppler draws no square for
# them. Needs qpdf, poppler-utils and imagemagick, and a build in build/ (or BUILD=dir).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake --build "$BUILD" --target canvas-render >/dev/null
tool="$BUILD/src/backends/canvas-render"
tmp=$(mktemp -d)
cat > "$tmp/scene.txt" <<'SCENE'
clear #ffffffff
fill #ff0000 evenodd M10 10 H190 V190 H10 Z M50 50 H150 V150 H50 Z
stroke #0000ff width=8 cap=round join=round M20 180 L100 120 L180 180
stroke #008000 width=6 dash=dash M20 20 H180
fill linear(0,0,200,0,mirror,0:#ffff00,0.5:#00ffff) nonzero M60 60 H140 V140 H60 Z
fill radial(170,100,20,40,170,80,pad,0:#ffffff,1:#000080) nonzero M150 60 H190 V140 H150 Z
cliprect 0 0 100 200
layer 0.5 nonzero M100 100 m-40 0 a40 40 0 1 0 80 0 a40 40 0 1 0 -80 0
fill #000000 nonzero M0 0 H200 V200 H0 Z
pop
pop
rotate 30 100 100
stroke #ff00ff width=3 join=miter M40 100 H160 L150 110
SCENE
"$tool" "$tmp/scene.txt" "$tmp/scene.png"
"$tool" "$tmp/scene.txt" "$tmp/scene.pdf"
qpdf --check "$tmp/scene.pdf" | tail -1
pdftoppm -r 72 -png -singlefile "$tmp/scene.pdf" "$tmp/poppler"
diff=$(compare -metric AE -fuzz 10% "$tmp/scene.png" "$tmp/poppler.png" "$tmp/diff.png" 2>&1 || true)
echo "pixels differing from poppler's rendering: $diff of 40000 (kept in $tmp)"
# Edges: about two pixels along each outline may differ in their anti-aliasing.
[ "${diff%%.*}" -le 1500 ]
