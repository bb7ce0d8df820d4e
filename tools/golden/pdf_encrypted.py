#!/usr/bin/python3
"""Golden tables of the encrypted PDF fixtures (tools/golden/pdf_encrypted.sh).

  pdf_encrypted.py --golden
      For every tests/fixtures/pdf/encrypted/*.pdf writes
      tests/pdf/golden/encrypted/<name>.document: the lines of pdf_documents.py
      (pages, page, title, toc, stream: qpdf and pdfinfo reading the encrypted
      file, with the user password "secret" for the secret-* files and the long
      one for long-*), and
        password <text>        the user password the file needs
        key <hex>              qpdf --show-encryption-key
        uri <object> <text>    the URI of each URI action (its own object or one
                               inside an annotation): qpdf's decrypted string and
                               the number of the object that holds it
  pdf_encrypted.py --pick-rounds DIR OUT
      Of the revision-6 files DIR/r6-*.pdf, copies to OUT (as r6-rounds-N.pdf) those
      whose file key comes out wrong when the rounds of the revision-6 hash are
      counted from 0 in the stop rule; checks first that the standard's rule gives
      qpdf's key for every file.
Needs: qpdf, poppler-utils, python3-cryptography.
"""
import glob
import hashlib
import json
import os
import shutil
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_documents  # noqa: E402

ROOT = pdf_documents.ROOT
LONG_PASSWORD = "forty characters, of which 32 count: xyz"
run = pdf_documents.run


def objects(path, pw=()):
    return json.loads(run("qpdf", *pw, "--json=2", "--json-key=qpdf", "--json-stream-data=none", path))["qpdf"][1]


def key_of(path, pw=()):
    out = run("qpdf", *pw, "--show-encryption", "--show-encryption-key", path).decode()
    return next(l.split("=", 1)[1].strip() for l in out.splitlines() if l.startswith("Encryption key"))


def text(v):
    return v[2:] if v.startswith("u:") else bytes.fromhex(v[2:]).decode("latin-1")


def uris(objs):
    out = []
    for key, entry in objs.items():
        if not key.startswith("obj:") or "value" not in entry:
            continue
        v = entry["value"]
        # An action of its own, or one written inside its annotation.
        for a in (v, v.get("/A") if isinstance(v, dict) else None):
            if isinstance(a, dict) and a.get("/S") == "/URI" and isinstance(a.get("/URI"), str):
                out.append((int(key[4:].split()[0]), text(a["/URI"])))
    return [f"uri {n} {t}" for n, t in sorted(out)]


def golden():
    gold = os.path.join(ROOT, "tests/pdf/golden/encrypted")
    os.makedirs(gold, exist_ok=True)
    for old in glob.glob(os.path.join(gold, "*.document")):
        os.remove(old)
    for path in sorted(glob.glob(os.path.join(ROOT, "tests/fixtures/pdf/encrypted/*.pdf"))):
        name = os.path.basename(path)[:-4]
        password = "secret" if name.startswith("secret-") else LONG_PASSWORD if name.startswith("long-") else None
        pw = (f"--password={password}",) if password else ()
        lines = [f"# {name}.pdf: qpdf and pdfinfo, by tools/golden/pdf_encrypted.py"]
        if password:
            lines.append("password " + password)
        lines.append("key " + key_of(path, pw))
        lines += pdf_documents.document_lines(path, password)
        lines += uris(objects(path, pw))
        with open(os.path.join(gold, name + ".document"), "w") as f:
            f.write("\n".join(lines) + "\n")
        print(name, len(lines))


def aes(key, iv, data, encrypt):
    c = Cipher(algorithms.AES(key), modes.CBC(iv))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def hash_r6(k, offset):
    """The revision-6 hash of K (empty password, no user data); the loop stops after
    round i (from 0) when i >= 63 and E's last byte <= i - offset."""
    i = 0
    while True:
        e = aes(k[:16], k[16:32], k * 64, True)
        k = [hashlib.sha256, hashlib.sha384, hashlib.sha512][sum(e[:16]) % 3](e).digest()
        if i >= 63 and e[-1] <= i - offset:
            return k[:32]
        i += 1


def file_key(enc, offset):
    u = bytes.fromhex(enc["/U"][2:])
    ue = bytes.fromhex(enc["/UE"][2:])
    k = hash_r6(hashlib.sha256(u[40:48]).digest(), offset)
    return aes(k, bytes(16), ue[:32], False).hex()


def pick_rounds(src, out):
    kept = 0
    files = sorted(glob.glob(os.path.join(src, "r6-*.pdf")), key=lambda p: int(p.rsplit("-", 1)[1][:-4]))
    for path in files:
        objs = objects(path)
        enc = objs["obj:" + objs["trailer"]["value"]["/Encrypt"]]["value"]
        want = key_of(path)
        assert file_key(enc, 31) == want, path
        if file_key(enc, 32) != want:
            kept += 1
            shutil.copy(path, os.path.join(out, "r6-rounds-" + os.path.basename(path)[3:]))
    print(f"revision 6: {kept} of {len(files)} files depend on the round count")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--golden"]:
        golden()
    elif sys.argv[1:2] == ["--long-password"]:
        print(LONG_PASSWORD)
    elif sys.argv[1:2] == ["--pick-rounds"] and len(sys.argv) == 4:
        pick_rounds(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
