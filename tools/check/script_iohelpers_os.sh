#!/bin/sh
# TDirectory, TPath and TFile seen from a script against python3's os and os.path
# on a generated tree: listings (sorted by name, patterns), sizes, existence and
# the parts of path names. Prints both tables and fails on a difference.
#   tools/check/script_iohelpers_os.sh [build folder]
set -e
build=${1:-build}
work=$(mktemp -d /tmp/iocheckXXXXXX)
trap 'rm -rf "$work"' EXIT
dir=$work/tree
mkdir "$dir"

/usr/bin/python3 - "$dir" <<'PY'
import os, sys
d = sys.argv[1]
for sub in ("b", "a", "a/deep", "Caps", "with space"):
    os.makedirs(os.path.join(d, sub), exist_ok=True)
files = {"z.txt": 3, "a.txt": 0, "B.txt": 10, "readme": 7, "x.tar.gz": 5, ".hidden": 2,
         "a/one.txt": 1, "a/deep/two.md": 4, "with space/é.txt": 6}
for name, size in files.items():
    with open(os.path.join(d, name), "wb") as f:
        f.write(b"x" * size)
PY

paths="/d/e.txt|/d/e.tar.gz|/d.x/e|e|/d/.hidden|/d/e.|a/b/|/|rel/x.y.z|/d/e f.t"

# The script's table.
cat > "$work/io.vt" <<EOF
procedure List(a: variant);
var i: integer;
begin
  s := '';
  for i := 0 to Length(a) - 1 do s := s + TPath.GetFileName(a[i]) + ',';
  print(s);
end;
d := '$dir';
List(TDirectory.GetFiles(d, '*'));
List(TDirectory.GetFiles(d, '*.txt'));
List(TDirectory.GetFiles(d, '?.txt'));
List(TDirectory.GetDirectories(d, '*'));
List(TDirectory.GetFiles(d + '/a', ''));
print(TFile.GetSize(d + '/B.txt'), ' ', TFile.GetSize(d + '/a.txt'), ' ', TFile.Exists(d + '/readme'), ' ',
  TFile.Exists(d + '/a'), ' ', TDirectory.Exists(d + '/a'), ' ', TDirectory.Exists(d + '/z.txt'));
p := '$paths' + '|';
while p <> '' do begin
  n := Pos('|', p); x := Copy(p, 1, n - 1); p := Copy(p, n + 1, Length(p));
  print(x, ' -> ', TPath.GetFileName(x), ' [', TPath.GetExtension(x), '] ', TPath.GetFileNameWithoutExtension(x), ' | ',
    TPath.GetDirectoryName(x), ' | ', TPath.Combine(x, 'k'), ' | ', TPath.Combine('base', x));
end;
EOF
"$build/bin/vtrun" "$work/io.vt" > "$work/script.out"

# The same table by os and os.path.
/usr/bin/python3 - "$dir" "$paths" > "$work/python.out" <<'PY'
import fnmatch, os, sys
d, paths = sys.argv[1], sys.argv[2].split("|")
def listing(folder, pattern, dirs):
    names = sorted(n for n in os.listdir(folder)
                   if os.path.isdir(os.path.join(folder, n)) == dirs and fnmatch.fnmatchcase(n, pattern))
    print("".join(n + "," for n in names))
listing(d, "*", False)
listing(d, "*.txt", False)
listing(d, "?.txt", False)
listing(d, "*", True)
listing(os.path.join(d, "a"), "*", False)
b = lambda v: "True" if v else "False"
print(os.path.getsize(os.path.join(d, "B.txt")), os.path.getsize(os.path.join(d, "a.txt")),
      b(os.path.isfile(os.path.join(d, "readme"))), b(os.path.isfile(os.path.join(d, "a"))),
      b(os.path.isdir(os.path.join(d, "a"))), b(os.path.isdir(os.path.join(d, "z.txt"))))
for x in paths:
    base = os.path.basename(x)
    stem, ext = os.path.splitext(base)
    # Known difference: os.path takes a name starting with its only dot (".hidden")
    # as having no extension; the run time's TPath takes the whole name as one.
    if base.startswith(".") and not ext:
        stem, ext = "", base
    parent = os.path.dirname(x)
    print("%s -> %s [%s] %s | %s | %s | %s" % (x, base, ext, stem, parent, os.path.join(x, "k"), os.path.join("base", x)))
PY

if diff -u "$work/python.out" "$work/script.out"; then
  echo "TDirectory, TPath and TFile agree with os and os.path ($(wc -l < "$work/python.out") lines)"
else
  exit 1
fi
