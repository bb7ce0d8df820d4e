#!/usr/bin/python3
"""AES-CBC cases for TPDFEncryption.AESCrypt from python3-cryptography, written to
tests/pdf/golden/aes_cases.txt, one case a line:

  dec <key> <data> <unpadded> <whole>
      <data> is a 16-byte vector and the cipher text, whose length may not be whole
      blocks (a partial last block is dropped); <whole> is the plain text of the
      whole blocks with nothing removed (the no-unpad mode), <unpadded> the same
      with valid PKCS#7 padding removed (bad padding is kept). Data of 16 bytes or
      less has no vector in it: the vector is zero and all of it is cipher text.
  enc <key> <data> <result>
      <data> is a vector and whole blocks of plain text; <result> the cipher text.
Empty fields are "-". Fixed seed, so the file is the same on every run.
Needs: python3-cryptography.
"""
import os
import random

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def cbc(key, iv, data, encrypt):
    c = Cipher(algorithms.AES(key), modes.CBC(iv))
    op = c.encryptor() if encrypt else c.decryptor()
    return op.update(data) + op.finalize()


def h(b):
    return b.hex() if b else "-"


def main():
    rnd = random.Random(20261212)
    rb = lambda n: bytes(rnd.randrange(256) for _ in range(n))
    lines = []
    for i in range(60):
        key = rb(rnd.choice((16, 24, 32)))
        iv = rb(16)
        kind = i % 4
        if kind == 0:  # padded by PKCS#7
            p = padding.PKCS7(128).padder()
            plain = rb(rnd.randrange(0, 70))
            data = iv + cbc(key, iv, p.update(plain) + p.finalize(), True)
        elif kind == 1:  # random cipher text: padding almost always bad
            data = iv + rb(16 * rnd.randrange(1, 5))
        elif kind == 2:  # a partial last block, or 16 bytes or less
            data = rb(rnd.choice((0, 5, 16, 17, 31, 33, 47, 70)))
        else:  # padding that looks right in its last byte only
            body = rb(16 * rnd.randrange(1, 4) - 3) + bytes([1, 2, 3])
            data = iv + cbc(key, iv, body, True)
        if len(data) > 16:
            v, ct = data[:16], data[16:]
        else:
            v, ct = bytes(16), data
        ct = ct[: len(ct) - len(ct) % 16]
        whole = cbc(key, v, ct, False) if ct else b""
        try:
            u = padding.PKCS7(128).unpadder()
            unpadded = u.update(whole) + u.finalize() if whole else b""
        except ValueError:
            unpadded = whole
        lines.append(f"dec {h(key)} {h(data)} {h(unpadded)} {h(whole)}")
    for i in range(12):
        key = rb((16, 24, 32)[i % 3])
        iv = rb(16)
        plain = rb(16 * rnd.randrange(1, 5))
        lines.append(f"enc {h(key)} {h(iv + plain)} {h(cbc(key, iv, plain, True))}")
    with open(os.path.join(ROOT, "tests/pdf/golden/aes_cases.txt"), "w") as f:
        f.write("# AESCrypt cases from python3-cryptography, by tools/golden/pdf_aes.py\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
