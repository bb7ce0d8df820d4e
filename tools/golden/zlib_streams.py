#!/usr/bin/python3
"""Makes the zlib streams that the core tests decompress, with Python's zlib as
an inflater/deflater independent of ours, and records the MD5 of each output.

    tools/golden/zlib_streams.py            # writes tests/fixtures/core/*.zz and zlib_streams.txt
    tools/golden/zlib_streams.py check F S  # checks that stream file F inflates to source file S
"""
import hashlib
import os
import random
import sys
import zlib

OUT = os.path.join(os.path.dirname(__file__), '..', '..', 'tests', 'fixtures', 'core')


def payload(size, seed):
    # A random 4 KiB block repeated, with a byte changed every 64 KiB: literals,
    # long matches and a small stream.
    rnd = random.Random(seed)
    block = bytes(rnd.randrange(256) for _ in range(4096))
    data = bytearray((block * (size // 4096 + 1))[:size])
    for at in range(0, size, 65536):
        data[at] = rnd.randrange(256)
    return bytes(data)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'check':
        stream = open(sys.argv[2], 'rb').read()
        src = open(sys.argv[3], 'rb').read()
        ok = zlib.decompress(stream) == src
        print('inflates to the source' if ok else 'MISMATCH')
        return 0 if ok else 1
    cases = [
        ('block_exact', 1048576, 9),          # exactly one read block
        ('blocks_2_5', 2 * 1048576 + 524289, 6),  # crosses two block boundaries
    ]
    lines = ['# name output_size md5_of_output (made by tools/golden/zlib_streams.py)']
    for name, size, level in cases:
        data = payload(size, name)
        with open(os.path.join(OUT, name + '.zz'), 'wb') as f:
            f.write(zlib.compress(data, level))
        lines.append('%s %d %s' % (name, size, hashlib.md5(data).hexdigest()))
    with open(os.path.join(OUT, 'zlib_streams.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
