#!/usr/bin/python3
"""Makes tests/fixtures/draw/sniff.tsv: (path, MIME type by `file -b --mime-type`) for
every file of adwaita-icon-theme (PNG, SVG, cursors, caches, theme text), the files
of /usr/share/pixmaps (PNG and XPM from whichever packages put them there), the image
codec fixtures, and JPEG, GIF, BMP, ICO and TIFF copies of a few theme PNGs made by
ImageMagick into tests/fixtures/draw/sniff/. The sniffers must agree with `file` on
each. Needs file, imagemagick, adwaita-icon-theme. Run from the source root.
"""
import os, subprocess

OUT_DIR = 'tests/fixtures/draw/sniff'
TABLE = 'tests/fixtures/draw/sniff.tsv'
ICONS = ['/usr/share/icons/Adwaita/16x16/places/folder.png',
         '/usr/share/icons/Adwaita/32x32/legacy/accessories-calculator-symbolic.symbolic.png']
FORMATS = ['jpg', 'gif', 'bmp', 'ico', 'tiff']


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for png in ICONS:
        base = os.path.splitext(os.path.basename(png))[0]
        for ext in FORMATS:
            subprocess.run(['/usr/bin/convert', png, '-strip',
                            os.path.join(OUT_DIR, base + '.' + ext)], check=True)
    listed = subprocess.run(['dpkg', '-L', 'adwaita-icon-theme'], check=True,
                            stdout=subprocess.PIPE, text=True).stdout.split('\n')
    paths = sorted(p for p in listed if os.path.isfile(p) and not os.path.islink(p))
    pixmaps = '/usr/share/pixmaps'
    paths += sorted(p for p in (os.path.join(pixmaps, f) for f in os.listdir(pixmaps))
                    if os.path.isfile(p) and not os.path.islink(p))
    for d in ('tests/fixtures/images', OUT_DIR):
        paths += sorted(os.path.join(d, f) for f in os.listdir(d))
    types = subprocess.run(['file', '-b', '--mime-type', '-f', '-'], check=True,
                           input='\n'.join(paths) + '\n', stdout=subprocess.PIPE,
                           text=True).stdout.split('\n')
    with open(TABLE, 'w') as out:
        out.write('# path\tMIME type (file -b --mime-type); made by tools/golden/image_sniffing.py\n')
        for p, t in zip(paths, types):
            out.write(f'{p}\t{t}\n')


main()
