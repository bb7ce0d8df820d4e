# What the Xvfb checks share, sourced at the top of a check script after it set
#   XVFB_TARGETS  build targets the check runs (built first in $BUILD, default build/)
#   XVFB_OUT      folder under $BUILD for logs and screenshots
#   XVFB_SCREEN   the virtual screen (default 1600x1200x24)
#   XVFB_TOOLS    commands needed besides xvfb-run, xdotool and ImageMagick
# XVFB_NO_BUILD=1 runs what is built without building first.
# The script runs itself again under xvfb-run; there OUT is the absolute output
# folder, BUILD absolute, and check/px/finish are defined.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "${BUILD:-build}")
OUT="$BUILD/$XVFB_OUT"
if [ -z "${VM_UNDER_XVFB:-}" ]; then
  for t in xvfb-run xdotool import convert ${XVFB_TOOLS:-}; do
    command -v "$t" >/dev/null || { echo "needs $t (xvfb, xdotool, imagemagick ${XVFB_TOOLS:-})" >&2; exit 2; }
  done
  [ -n "${XVFB_NO_BUILD:-}" ] || cmake --build "$BUILD" --target $XVFB_TARGETS >/dev/null || exit 2
  mkdir -p "$OUT"
  export VM_UNDER_XVFB=1 NO_AT_BRIDGE=1
  exec xvfb-run -a -s "-screen 0 ${XVFB_SCREEN:-1600x1200x24}" "$0" "$@"
fi

fails=0
# check NAME GOT WANT
check() {
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: got [$2], want [$3]"; fails=$((fails + 1)); fi
}
# px IMAGE X Y: the pixel as ImageMagick writes it, e.g. srgb(255,0,0)
px() {
  local p="p{$2,$3}"
  convert "$1" -format "srgb(%[fx:round(255*$p.r)],%[fx:round(255*$p.g)],%[fx:round(255*$p.b)])" info:
}
# finish: the exit status of the check (0 when every check passed)
finish() {
  echo "screenshots in $OUT"
  [ $fails -eq 0 ]
}
