#!/bin/sh
# Archives written by the zip writer pass `unzip -t`, list with `unzip -l`, and read
# back in python3's zipfile with the bytes the writer was given.
#   tools/check/zip_writer_check.sh [build folder]
set -e
build=${1:-build}
out=$(mktemp /tmp/zipcheckXXXXXX.zip)
trap 'rm -f "$out"' EXIT
VM_ZIP_CHECK_OUT="$out" "$build/bin/test_zip" --gtest_filter='*OtherReadersAccept' >/dev/null
unzip -t "$out"
unzip -l "$out"
/usr/bin/python3 - "$out" <<'PY'
import sys, zipfile
pattern = b"glyph outline kerning "
want = {"source.txt": (pattern * 4000)[:70000], "stored/source.txt": (pattern * 4000)[:70000],
        "caf\u00e9/bytes.txt": "bytes \u00e9".encode(), "empty/": b""}
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    got = {i.filename: z.read(i) for i in z.infolist()}
    assert got == want, sorted(got)
    assert z.getinfo("stored/source.txt").compress_type == zipfile.ZIP_STORED
    assert z.getinfo("source.txt").compress_type == zipfile.ZIP_DEFLATED
print("python3 zipfile: %d entries equal" % len(want))
PY
