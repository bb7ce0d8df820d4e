#!/bin/sh
# The package readers beside pandoc and msoffcrypto-tool on the same files, same
# run: a 50-chapter EPUB with pictures made by pandoc from generated chapters
# (pandoc b.epub -t html beside it) and a package encrypted with 100,000 spins by
# the test-side encryptor (msoffcrypto-tool -p beside it). Best of three, ms.
#   tools/check/packages_speed.sh [build]
set -e
B=${1:-build}
dir=$(mktemp -d /tmp/packagesXXXXXX)
trap 'rm -rf "$dir"' EXIT
/usr/bin/python3 - "$dir" <<'PY'
import os, random, shutil, subprocess, sys
sys.path.insert(0, "tools/golden")
from agile_fixtures import encrypt
from cdf_fixtures import write_cdf
d = sys.argv[1]
words = open("/usr/share/common-licenses/GPL-3").read().split()
pics = sorted(p for p in __import__("glob").glob("/usr/share/icons/**/*.png", recursive=True)
              if os.path.getsize(p) > 2000)[:10]
r = random.Random(1)
parts = []
for c in range(50):
    text = "\n\n".join(" ".join(r.choice(words) for _ in range(120)) for _ in range(40))
    shutil.copy(pics[c % len(pics)], os.path.join(d, "p%d.png" % c))
    parts.append("# Chapter %d\n\n%s\n\n![picture %d](p%d.png)\n" % (c, text, c, c))
open(os.path.join(d, "book.md"), "w").write("\n\n".join(parts))
subprocess.run(["pandoc", "-o", "b.epub", "book.md", "--metadata", "title=Bench"],
               cwd=d, check=True)
package = open("tests/fixtures/agile/package.zip", "rb").read()
info, enc = encrypt(package, "SHA512", 256, 100000, 3)
write_cdf(os.path.join(d, "enc.docx"), 9, [("EncryptionInfo", info), ("EncryptedPackage", enc)], [])
PY
EPUB_BENCH_FILE="$dir/b.epub" AGILE_BENCH_FILE="$dir/enc.docx" "$B/bin/bench_convert" \
  --benchmark_filter='BM_EPUBToHTML|BM_DecryptPackage' 2>/dev/null | grep BM_
/usr/bin/python3 - "$dir" <<'PY'
import subprocess, sys, time
d = sys.argv[1]
for name, cmd in (("pandoc -t html", ["pandoc", d + "/b.epub", "-t", "html", "-o", d + "/b.html"]),
                  ("msoffcrypto-tool", ["msoffcrypto-tool", "-p", "p\u00e4ssword", d + "/enc.docx", d + "/out.zip"])):
    best = min(__import__("timeit").repeat(lambda: subprocess.run(cmd, check=True), number=1, repeat=3))
    print("%-18s %8.0f ms" % (name, best * 1000))
PY
