#!/usr/bin/python3
"""Makes tests/fixtures/images/wic.golden: for every picture of the codec fixtures
(tests/fixtures/images: PNG, BMP, JPEG, GIF), the size of its first frame and a
CRC-32 of that frame's pixels as 8-bit blue, green, red, alpha premultiplied,
from ImageMagick's `convert x[0] -depth 8 bgra:-`. The imaging role of the canvas
back end (platform/d2d/wincodec) must give the same rows. GIF frames are taken
as stored (their own rectangle), not composed; beside them, for each animation,
every frame as `convert -coalesce` composes it on the logical screen
("coalesce name index crc32"), which the canvas's composition of frames is
compared with.

Pictures of 16 bits a sample are read at 16 bits and rounded to 8 (v / 257,
nearest), since ImageMagick's own -depth 8 rounds down. Premultiplying rounds as
the rasteriser does: t = c * a + 128; (t + (t >> 8)) >> 8.
Needs imagemagick. Run from the source root.
"""
import os, subprocess, zlib

DIR = 'tests/fixtures/images'
OUT = os.path.join(DIR, 'wic.golden')


def premultiply(data):
    out = bytearray(data)
    for i in range(0, len(out), 4):
        a = out[i + 3]
        for k in range(3):
            t = out[i + k] * a + 128
            out[i + k] = (t + (t >> 8)) >> 8
    return bytes(out)


def main():
    rows = ['# file width height crc32 of the first frame, premultiplied BGRA; made by tools/golden/wic_frames.py']
    for name in sorted(os.listdir(DIR)):
        if os.path.splitext(name)[1] not in ('.png', '.bmp', '.jpg', '.gif'):
            continue
        path = os.path.join(DIR, name)
        size = subprocess.run(['/usr/bin/identify', '-format', '%w %h\n', path + '[0]'], check=True,
                              stdout=subprocess.PIPE, text=True).stdout.split()
        depth = subprocess.run(['/usr/bin/identify', '-format', '%z\n', path + '[0]'], check=True,
                               stdout=subprocess.PIPE, text=True).stdout.split()[0]
        if depth == '16':
            wide = subprocess.run(['/usr/bin/convert', path + '[0]', '-depth', '16', '-endian', 'LSB', 'bgra:-'],
                                  check=True, stdout=subprocess.PIPE).stdout
            data = bytes((int.from_bytes(wide[i:i + 2], 'little') * 255 + 32895) >> 16 for i in range(0, len(wide), 2))
        else:
            data = subprocess.run(['/usr/bin/convert', path + '[0]', '-depth', '8', 'bgra:-'], check=True,
                                  stdout=subprocess.PIPE).stdout
        w, h = int(size[0]), int(size[1])
        assert len(data) == w * h * 4, name
        rows.append(f'{name} {w} {h} {zlib.crc32(premultiply(data)):08x}')
    for name in sorted(os.listdir(DIR)):
        if not name.endswith('.gif'):
            continue
        path = os.path.join(DIR, name)
        w, h = (int(v) for v in subprocess.run(['/usr/bin/identify', '-format', '%W %H\n', path + '[0]'], check=True,
                                                stdout=subprocess.PIPE, text=True).stdout.split())
        data = subprocess.run(['/usr/bin/convert', path, '-coalesce', '-depth', '8', 'bgra:-'], check=True,
                              stdout=subprocess.PIPE).stdout
        size = w * h * 4
        for i in range(len(data) // size):
            rows.append(f'coalesce {name} {i} {zlib.crc32(premultiply(data[i * size:(i + 1) * size])):08x}')
    open(OUT, 'w').write('\n'.join(rows) + '\n')


main()
