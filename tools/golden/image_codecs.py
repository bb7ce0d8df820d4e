#!/usr/bin/python3
"""Makes the image codec fixtures (tests/fixtures/images) and their golden tables.

Pictures are written here byte by byte (PNG, BMP) or made by ImageMagick and
gifsicle (JPEG, GIF); the expected pixels come from other decoders: ImageMagick's
`convert x -depth 8 bgra:-`, `djpeg`, PIL for palette indices, `gifsicle -I` and
`identify` for frame properties. Needs imagemagick, libjpeg-turbo-progs, gifsicle,
python3-pil. Run from the source root:
    tools/golden/image_codecs.py            # fixtures + codecs.golden
    tools/golden/image_codecs.py --icons    # also icons.golden (every theme PNG)
"""
import os, random, re, struct, subprocess, sys, zlib

OUT = 'tests/fixtures/images'
rnd = random.Random(44)


def run(args, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, **kw).stdout


# ---- PNG writer -----------------------------------------------------------------

def chunk(tag, data):
    return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))


def png(path, w, h, depth, ctype, rows, plte=None, trns=None):
    raw = b''.join(b'\0' + r for r in rows)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0))
    if plte: data += chunk(b'PLTE', plte)
    if trns is not None: data += chunk(b'tRNS', trns)
    data += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)


def pack(vals, depth):
    if depth >= 8:
        return b''.join(v.to_bytes(depth // 8, 'big') for v in vals)
    out, acc, n = bytearray(), 0, 0
    for v in vals:
        acc = acc << depth | v; n += depth
        if n == 8: out.append(acc); acc = n = 0
    if n: out.append(acc << (8 - n))
    return bytes(out)


def samples(w, h, chans, depth, maxv=None):
    m = (1 << depth) - 1 if maxv is None else maxv
    return [pack([rnd.randint(0, m) for _ in range(w * chans)], depth) for _ in range(h)]


def make_pngs():
    w, h = 7, 5
    pal = bytes(rnd.randint(0, 255) for _ in range(3 * 256))
    for d in (1, 2, 4, 8, 16):
        png(f'{OUT}/grey{d}.png', w, h, d, 0, samples(w, h, 1, d))
    rows = [pack([0, 1, 2, 3, 3, 2, 1], 2)] * h
    png(f'{OUT}/grey2trns.png', w, h, 2, 0, rows, trns=struct.pack('>H', 2))
    png(f'{OUT}/grey8trns.png', w, h, 8, 0, [bytes([9, 200, 9, 7, 9, 1, 9])] * h, trns=struct.pack('>H', 9))
    png(f'{OUT}/grey16trns.png', w, h, 16, 0, samples(w, h, 1, 16), trns=struct.pack('>H', 3))
    png(f'{OUT}/rgb8.png', w, h, 8, 2, samples(w, h, 3, 8))
    key = [bytes([1, 2, 3]) if (x + y) % 3 == 0 else bytes([200, 100, x]) for y in range(h) for x in range(w)]
    png(f'{OUT}/rgb8trns.png', w, h, 8, 2, [b''.join(key[y * w:(y + 1) * w]) for y in range(h)],
        trns=struct.pack('>HHH', 1, 2, 3))
    png(f'{OUT}/rgb16.png', w, h, 16, 2, samples(w, h, 3, 16))
    png(f'{OUT}/ga8.png', w, h, 8, 4, samples(w, h, 2, 8))
    png(f'{OUT}/ga16.png', w, h, 16, 4, samples(w, h, 2, 16))
    png(f'{OUT}/rgba8.png', w, h, 8, 6, samples(w, h, 4, 8))
    png(f'{OUT}/rgba16.png', w, h, 16, 6, samples(w, h, 4, 16))
    for d in (1, 2, 4, 8):
        n = 1 << d
        png(f'{OUT}/pal{d}.png', w, h, d, 3, samples(w, h, 1, d), plte=pal[:3 * n])
    png(f'{OUT}/pal4trns.png', w, h, 4, 3, samples(w, h, 1, 4), plte=pal[:48], trns=bytes([0, 128, 255, 7]))
    png(f'{OUT}/pal8trns.png', w, h, 8, 3, samples(w, h, 1, 8, 15), plte=pal[:48], trns=bytes([0, 128]))
    # An interlaced one, made by ImageMagick from the RGB picture.
    run(['convert', f'{OUT}/rgb8.png', '-interlace', 'PNG', '-define', 'png:exclude-chunk=date,time',
         f'{OUT}/rgb8interlaced.png'])


# ---- BMP writer -----------------------------------------------------------------

def bmp(path, w, h, bits, rows, palette=b'', compression=0, masks=None, topdown=False, core=False,
        v5=False):
    stride = (w * bits + 31) // 32 * 4
    body = b''.join(r.ljust(stride, b'\0') for r in (rows if topdown else rows[::-1]))
    if core:
        header = struct.pack('<IHHHH', 12, w, h, 1, bits)
    else:
        size = 124 if v5 else 40
        header = struct.pack('<IiiHHIIiiII', size, w, -h if topdown else h, 1, bits, compression, len(body),
                             2835, 2835, 0, 0)
        if v5:
            header += struct.pack('<IIII', *masks) + b'\0' * (124 - 56)
        elif masks:
            palette = struct.pack('<' + 'I' * len(masks), *masks) + palette
    off = 14 + len(header) + len(palette)
    open(path, 'wb').write(b'BM' + struct.pack('<IHHI', off + len(body), 0, 0, off) + header + palette + body)


def make_bmps():
    w, h = 6, 4
    pal4 = b''.join(bytes([rnd.randint(0, 255) for _ in range(3)]) + b'\0' for _ in range(256))
    bmp(f'{OUT}/bmp1.bmp', w, h, 1, samples(w, h, 1, 1), pal4[:8])
    bmp(f'{OUT}/bmp4.bmp', w, h, 4, samples(w, h, 1, 4), pal4[:64])
    bmp(f'{OUT}/bmp8.bmp', w, h, 8, samples(w, h, 1, 8), pal4)
    bmp(f'{OUT}/bmp8topdown.bmp', w, h, 8, samples(w, h, 1, 8), pal4, topdown=True)
    pal3 = b''.join(pal4[i * 4:i * 4 + 3] for i in range(256))
    bmp(f'{OUT}/bmp8core.bmp', w, h, 8, samples(w, h, 1, 8), pal3, core=True)
    le = lambda vals, n: b''.join(v.to_bytes(n, 'little') for v in vals)
    bmp(f'{OUT}/bmp16.bmp', w, h, 16, [le([rnd.randint(0, 0x7FFF) for _ in range(w)], 2) for _ in range(h)])
    bmp(f'{OUT}/bmp16_565.bmp', w, h, 16, [le([rnd.randint(0, 0xFFFF) for _ in range(w)], 2) for _ in range(h)],
        compression=3, masks=(0xF800, 0x07E0, 0x001F))
    bmp(f'{OUT}/bmp24.bmp', w, h, 24, samples(w, h, 3, 8))
    bmp(f'{OUT}/bmp24topdown.bmp', w, h, 24, samples(w, h, 3, 8), topdown=True)
    bmp(f'{OUT}/bmp32.bmp', w, h, 32, [le([rnd.randint(0, 0xFFFFFF) for _ in range(w)], 4) for _ in range(h)])
    bmp(f'{OUT}/bmp32alpha.bmp', w, h, 32, samples(w, h, 4, 8), compression=3,
        masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000), v5=True)


# ---- JPEG and GIF by ImageMagick and gifsicle -------------------------------------

def make_jpegs():
    for wd in range(1, 6):
        run(['convert', '-seed', str(wd), '-size', f'{wd}x3', 'xc:', '+noise', 'Random', f'{OUT}/colour{wd}.jpg'])
    run(['convert', '-seed', '7', '-size', '9x6', 'xc:', '+noise', 'Random', '-type', 'Grayscale', f'{OUT}/grey.jpg'])
    run(['convert', '-seed', '8', '-size', '40x24', 'plasma:', '-interlace', 'Plane', f'{OUT}/progressive.jpg'])
    run(['convert', '-seed', '9', '-size', '8x5', 'plasma:', '-colorspace', 'CMYK', f'{OUT}/cmyk.jpg'])


def make_gifs():
    run(['convert', '-delay', '10', '-dispose', 'None', '-size', '12x8', 'xc:red',
         '-delay', '25', '-dispose', 'Background', '(', '-size', '5x4', 'xc:blue', '-repage', '+2+1', ')',
         '-delay', '40', '-dispose', 'Previous', '(', '-size', '6x3', 'xc:lime', '-fill', 'white', '-draw',
         'point 1,1', '-transparent', 'white', '-repage', '+6+5', ')', '-loop', '2', f'{OUT}/anim_loop2.gif'])
    run(['convert', '-delay', '5', '-size', '4x4', 'xc:yellow', '-size', '4x4', 'xc:navy', '-loop', '0',
         f'{OUT}/anim_forever.gif'])
    run(['gifsicle', '--no-loopcount', '--disposal=background', f'{OUT}/anim_forever.gif', '-o',
         f'{OUT}/anim_noloop.gif'])
    run(['convert', '-seed', '3', '-size', '16x16', 'plasma:', '-colors', '32', '-interlace', 'GIF',
         f'{OUT}/interlaced.gif'])


# ---- Expected values --------------------------------------------------------------

def crc(b): return '%08x' % (zlib.crc32(b) & 0xFFFFFFFF)


def ihdr(path):
    b = open(path, 'rb').read()
    w, h, d, ct = struct.unpack('>IIBB', b[16:26])
    return w, h, d, ct, b'tRNS' in b


def png_bits(path):
    """The decoded depth the engine promises for this PNG (0: not decoded)."""
    w, h, d, ct, trns = ihdr(path)
    if ct in (0, 3) and not trns and d in (1, 4): return d
    if d == 16: return 0 if (trns or ct in (4, 6)) else 48
    if ct == 2 and not trns: return 24
    return 32


def expected(path, bits):
    """Packed rows (no padding) of the buffer a decoder should make."""
    if bits in (1, 4):
        from PIL import Image
        im = Image.open(path)
        idx = list(im.getdata()) if im.mode == 'P' else [v >> (8 - bits) for v in im.convert('L').getdata()]
        if im.mode == '1': idx = [1 if v else 0 for v in im.getdata()]
        w = im.size[0]
        return b''.join(pack(idx[y * w:(y + 1) * w], bits) for y in range(im.size[1]))
    if bits == 48:
        return run(['convert', path, '-depth', '16', '-endian', 'LSB', 'bgr:-'])
    if bits == 16:
        return None
    raw = run(['convert', path, '-depth', '8', 'bgra:-'])
    if bits == 24: return b''.join(raw[i:i + 3] for i in range(0, len(raw), 4))
    return raw


def size_of(path):
    return [int(v) for v in run(['identify', '-format', '%w %h\n', path]).split()[:2]]


def decode_line(path, name, bits):
    if bits == 0: return f'decode {name} fail'
    w, h = size_of(path)
    return f'decode {name} {bits} {w} {h} {crc(expected(path, bits))}'


def golden():
    lines = []
    for f in sorted(os.listdir(OUT)):
        p = f'{OUT}/{f}'
        if f.endswith('.png'):
            lines.append(decode_line(p, f, png_bits(p)))
        elif f.endswith('.bmp'):
            b = open(p, 'rb').read()
            hdr = struct.unpack('<I', b[14:18])[0]
            bits = struct.unpack('<H', b[24:26])[0] if hdr == 12 else struct.unpack('<H', b[28:30])[0]
            comp = 0 if hdr == 12 else struct.unpack('<I', b[30:34])[0]
            out = bits if bits in (1, 4, 24) or (bits == 16 and comp == 0) else 32
            if out == 16:  # x1r5g5b5 kept as stored: the file's rows, top row first
                w, h = size_of(p)
                stride = (w * 2 + 3) // 4 * 4
                rows = [b[len(b) - (y + 1) * stride:][:w * 2] for y in range(h)]
                lines.append(f'decode {f} 16 {w} {h} {crc(b"".join(rows))}')
            else:
                lines.append(decode_line(p, f, out))
        elif f.endswith('.jpg'):
            w, h = size_of(p)
            if 'cmyk' in f:
                lines.append(f'jpeg {f} 4 {w} {h} -')
                continue
            ppm = run(['djpeg', '-pnm', p])
            body = ppm[len(ppm) - w * h * (1 if ppm[:2] == b'P5' else 3):]
            if ppm[:2] == b'P5':
                lines.append(f'jpeg {f} 1 {w} {h} {crc(body)}')
            else:
                bgr = bytearray(body)
                bgr[0::3], bgr[2::3] = body[2::3], body[0::3]
                lines.append(f'jpeg {f} 3 {w} {h} {crc(bytes(bgr))}')
        elif f.endswith('.gif'):
            info = run(['gifsicle', '-I', p]).decode()
            m = re.search(r'loop (forever|count (\d+))', info)
            loops = 1 if not m else 0 if m.group(1) == 'forever' else int(m.group(2)) + 1
            sw, sh = map(int, re.search(r'logical screen (\d+)x(\d+)', info).groups())
            props = run(['identify', '-format', '%T %X %Y %w %h\n', p]).decode().split('\n')[:-1]
            images = re.split(r'\n  \+ image #\d+', info)[1:]
            lines.append(f'gif {f} {sw} {sh} {loops} {len(props)}')
            for i, (pr, im) in enumerate(zip(props, images)):
                delay, x, y, w, h = pr.split()
                disp = {'none': 0, 'asis': 1, 'background': 2, 'previous': 3}
                dm = re.search(r'disposal (\w+)', im)
                tm = re.search(r'transparent (\d+)', im)
                raw = bytearray(run(['convert', f'{p}[{i}]', '-depth', '8', 'bgra:-']))
                for k in range(0, len(raw), 4):
                    if raw[k + 3] == 0: raw[k:k + 4] = b'\0\0\0\0'
                lines.append(f'frame {f} {i} {int(x)} {int(y)} {w} {h} {delay} '
                             f'{disp[dm.group(1)] if dm else 0} {tm.group(1) if tm else -1} {crc(bytes(raw))}')
    open(f'{OUT}/codecs.golden', 'w').write('\n'.join(lines) + '\n')


def icon_line(p):
    return decode_line(p, p, png_bits(p))


def icons():
    from multiprocessing import Pool
    paths = []
    for root in ('/usr/share/icons/Adwaita', '/usr/share/icons/hicolor'):
        for d, _, fs in sorted(os.walk(root)):
            paths += [os.path.join(d, f) for f in sorted(fs)
                      if f.endswith('.png') and not os.path.islink(os.path.join(d, f))]
    with Pool(4) as pool:
        lines = pool.map(icon_line, paths, chunksize=16)
    open(f'{OUT}/icons.golden', 'w').write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    make_pngs(); make_bmps(); make_jpegs(); make_gifs()
    golden()
    if '--icons' in sys.argv: icons()
