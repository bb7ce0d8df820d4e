#!/bin/bash
# Whether two builds lay out real pages alike: the border boxes of every element,
# every flow's lines (at 1000 and 600 px) and computed styles of python3-doc and
# nodejs-doc pages, as docprobe reports them, compared byte for byte. For changes
# that must not move anything (speed work): build the commit before the change
# in a worktree of its own and name both builds.
#
#   tools/check/layout_same.sh BUILD OTHER_BUILD
set -e
[ $# -eq 2 ] || { echo "usage: $0 BUILD OTHER_BUILD" >&2; exit 2; }
PAGES="/usr/share/doc/nodejs/api/all.html /usr/share/doc/nodejs/api/fs.html
/usr/share/doc/python3-doc/html/library/curses.html /usr/share/doc/python3-doc/html/library/json.html
/usr/share/doc/python3-doc/html/library/os.html /usr/share/doc/python3-doc/html/howto/logging.html"
PROPS=display,font-size,font-family,line-height,margin-left,margin-top,width,color,font-weight,white-space
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
dump() {
  local probe=$1/bin/docprobe out=$2
  mkdir -p "$out"
  for p in $PAGES; do
    [ -f "$p" ] || continue
    n=$(basename "$(dirname "$p")")_$(basename "$p" .html)
    "$probe" boxes --select '*' --width 1000 "$p" > "$out/$n.boxes" &
    "$probe" lines --all 1 --width 1000 "$p" > "$out/$n.lines" &
    "$probe" lines --all 1 --width 600 "$p" > "$out/$n.lines600" &
    "$probe" style --select '*' --props $PROPS --width 1000 "$p" > "$out/$n.style" &
  done
  wait
}
dump "$1" "$T/a"
dump "$2" "$T/b"
if diff -rq "$T/a" "$T/b"; then echo "same: $(ls "$T/a" | wc -l) dumps"; else echo "different"; exit 1; fi
