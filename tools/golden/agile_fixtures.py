#!/usr/bin/python3
"""Writes encrypted packages for the package decryption under
tests/fixtures/agile/: a small zip package encrypted by a test-side encryptor
written from the Office cryptography standard's Agile method (python3-cryptography),
stored in a compound file by tools/golden/cdf_fixtures.py's writer. Each case that
names a hash python3-msoffcrypto-tool knows is decrypted by it back to the package
(checked here). The plain package is package.zip.

    tools/golden/agile_fixtures.py
"""
import base64
import hashlib
import io
import os
import random
import struct
import sys
import zipfile

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdf_fixtures import write_cdf  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "tests", "fixtures", "agile")
PASSWORD = "p\u00e4ssword"
BLOCK_INPUT = bytes.fromhex("fea7d2763b4b9e79")
BLOCK_HASH = bytes.fromhex("d7aa0f6d3061344e")
BLOCK_KEY = bytes.fromhex("146e0be7abacd0d6")
HASHES = {"SHA1": hashlib.sha1, "SHA-1": hashlib.sha1, "SHA256": hashlib.sha256, "SHA512": hashlib.sha512}


def aes(key, iv, data):
    data = data + b"\0" * (-len(data) % 16)
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return e.update(data) + e.finalize()


def derive(h, salt, password, spins, bits, block):
    d = h(salt + password.encode("utf-16-le")).digest()
    for i in range(spins):
        d = h(struct.pack("<I", i) + d).digest()
    d = h(d + block).digest()
    n = bits // 8
    return d[:n] if len(d) >= n else d + b"\x36" * (n - len(d))


def encrypt(package, hash_name, bits, spins, seed, short_verifier=False, written_spins=None, written_hash=None):
    r = random.Random(seed)
    h = HASHES[hash_name]
    key_salt, data_salt = r.randbytes(16), r.randbytes(16)
    secret, verifier = r.randbytes(bits // 8), r.randbytes(16)
    k1 = derive(h, key_salt, PASSWORD, spins, bits, BLOCK_INPUT)
    k2 = derive(h, key_salt, PASSWORD, spins, bits, BLOCK_HASH)
    k3 = derive(h, key_salt, PASSWORD, spins, bits, BLOCK_KEY)
    verifier_hash = h(verifier).digest()
    if short_verifier:
        verifier_hash = verifier_hash[:16]
    body = b""
    for i in range(0, len(package), 4096):
        iv = h(data_salt + struct.pack("<I", i // 4096)).digest()[:16]
        body += aes(secret, iv, package[i:i + 4096])
    hsize = len(h(b"").digest())
    attrs = ('saltSize="16" blockSize="16" keyBits="%d" hashSize="%d" cipherAlgorithm="AES" '
             'cipherChaining="ChainingModeCBC" hashAlgorithm="%s"' % (bits, hsize, written_hash or hash_name))
    b64 = lambda b: base64.b64encode(b).decode()  # noqa: E731
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           '<keyData %s saltValue="%s"/><dataIntegrity encryptedHmacKey="%s" encryptedHmacValue="%s"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           '<p:encryptedKey spinCount="%d" %s saltValue="%s" encryptedVerifierHashInput="%s" '
           'encryptedVerifierHashValue="%s" encryptedKeyValue="%s"/></keyEncryptor></keyEncryptors></encryption>'
           % (attrs, b64(data_salt), b64(r.randbytes(32)), b64(r.randbytes(64)),
              spins if written_spins is None else written_spins, attrs, b64(key_salt),
              b64(aes(k1, key_salt, verifier)), b64(aes(k2, key_salt, verifier_hash)), b64(aes(k3, key_salt, secret))))
    info = struct.pack("<HHI", 4, 4, 0x40) + xml.encode()
    return info, struct.pack("<Q", len(package)) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types><Override PartName="/word/document.xml"/></Types>')
        z.writestr("word/document.xml", "<w:document><w:body>" + "<w:p>text</w:p>" * 400 + "</w:body></w:document>")
        z.writestr("word/media/noise.bin", random.Random(5).randbytes(5000))
    package = buf.getvalue()
    assert len(package) % 16, "the plain size must not be a multiple of 16"
    with open(os.path.join(OUT, "package.zip"), "wb") as f:
        f.write(package)
    cases = {"sha512-256": ("SHA512", 256, False), "sha1-128": ("SHA1", 128, False),
             "sha-1-256": ("SHA-1", 256, False), "sha256-128": ("SHA256", 128, False),
             "short-verifier": ("SHA512", 256, True)}
    # Descriptors that lie: a spin count of 2^31 - 1 and the hash MD4; the
    # format's largest spin count (10,000,000), which a wrong password must also
    # run once (bench/convert/packages_bench.cpp times it).
    lies = {"huge-spin": (2147483647, None), "md4": (None, "MD4"), "max-spin": (10000000, None)}
    for seed, (name, (hash_name, bits, short)) in enumerate(sorted(cases.items())):
        info, enc = encrypt(package, hash_name, bits, 1000, seed, short)
        path = os.path.join(OUT, name + ".cfb")
        write_cdf(path, 9, [("EncryptionInfo", info), ("EncryptedPackage", enc)], [])
        if hash_name != "SHA-1" and not short:
            import msoffcrypto
            with open(path, "rb") as f:
                office = msoffcrypto.OfficeFile(f)
                office.load_key(password=PASSWORD)
                out = io.BytesIO()
                office.decrypt(out)
            assert out.getvalue()[:len(package)] == package, name
        print(name, os.path.getsize(path))
    for name, (spins, hash_name) in lies.items():
        info, enc = encrypt(package, "SHA512", 256, 1000, 9, written_spins=spins, written_hash=hash_name)
        write_cdf(os.path.join(OUT, name + ".cfb"), 9, [("EncryptionInfo", info), ("EncryptedPackage", enc)], [])


if __name__ == "__main__":
    main()
