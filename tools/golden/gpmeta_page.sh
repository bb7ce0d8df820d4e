#!/bin/sh
# Writes tests/fixtures/backends/gpmeta/page.emf: one page recorded by the
# GDI+-role print canvas (a fill, a gradient, a path, a picture and a footer
# with the page-count placeholder), the seed of the metafile fuzz target.
# Usage: tools/golden/gpmeta_page.sh BUILD_DIR
set -e
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/page.txt" <<SCENE
rect #FFFFFFFF 0 0 200 120
rect gradient(90,10,10,110,40,0:#FF2040C0,1:#FFE0C020) 10 10 100 30
path #80208020 evenodd M 120 10 C 150 0 190 30 170 60 L 120 60 Z
outline #FF000000 width=2 dashes=3,1 M 10 50 L 110 50 L 60 90 Z
image 130 70 14 10 $root/tests/fixtures/images/ga8.png
save
intersect 0 0 150 120
text 10 95 180 20 family=DejaVu_Sans size=12 color=#FF000000 Page 1 of \$\$|\$#
restore
SCENE
"$build/bin/canvas-render" --canvas gpmeta "$tmp/page.txt" "$tmp/out"
cp "$tmp/out-1.emf" "$root/tests/fixtures/backends/gpmeta/page.emf"
