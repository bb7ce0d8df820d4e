#!/bin/sh
# Writes data/shapes/presetShapeDefinitions.xml: the ECMA-376 Part 1 preset shape
# definitions as Debian's libapache-poi-java 4.0.1-4 packages them (an entry of its
# main jar). The package is downloaded, not installed; the entry is checked by its
# hash and by its 187 presets before it is written.
#
#   tools/gen/preset_shapes.sh
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
entry=org/apache/poi/sl/draw/geom/presetShapeDefinitions.xml
want=a7dad593d27bd70536b41da9b761fa16409536cc0c25ef2b6c7a61c5d9b3e738
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
chmod 777 "$tmp"
apt-get download libapache-poi-java=4.0.1-4 >/dev/null
dpkg-deb -x libapache-poi-java_4.0.1-4_all.deb x
jar=$(find x -name 'poi-4.0.1.jar' | head -n 1)
unzip -p "$jar" "$entry" > defs.xml
got=$(sha256sum defs.xml | cut -d' ' -f1)
if [ "$got" != "$want" ]; then
  echo "preset_shapes.sh: $entry has SHA-256 $got, not $want" >&2
  exit 1
fi
/usr/bin/python3 - defs.xml <<'PY'
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
if root.tag != "presetShapeDefinitons" or len(root) != 187:
    sys.exit("preset_shapes.sh: unexpected root %s with %d children" % (root.tag, len(root)))
PY
cp defs.xml "$root/data/shapes/presetShapeDefinitions.xml"
