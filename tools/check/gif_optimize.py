#!/usr/bin/python3
"""Optimize of animations against their sources and gifsicle -O3.

Twenty-two animations are made from Adwaita's icons (adwaita-icon-theme) with
ImageMagick and gifsicle, with each frame disposal (none, background, previous),
ImageMagick's layer optimisations and gifsicle's own -O3 output. Each goes
through the GIF codec's Optimize (imageprobe gifopt ... all); every frame of the
result composed by ImageMagick (-coalesce) and by PIL must equal the source's,
and the size is set beside gifsicle -O3 of the same source.

    tools/check/gif_optimize.py [build dir]        (run from the source root)
"""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
PROBE = os.path.join(BUILD, "bin", "imageprobe")
CONVERT = "/usr/bin/convert"


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def coalesced(path):
    raw = np.frombuffer(run(CONVERT, path, "-coalesce", "-depth", "8", "rgba:-"), np.uint8).reshape(-1, 4).copy()
    raw[raw[:, 3] == 0] = 0
    return raw


def pil_frames(path):
    im = Image.open(path)
    out = []
    for i in range(getattr(im, "n_frames", 1)):
        im.seek(i)
        a = np.asarray(im.convert("RGBA")).reshape(-1, 4).copy()
        a[a[:, 3] == 0] = 0
        out.append(a)
    return out


def icons(size, n, start=0):
    names = sorted(glob.glob("/usr/share/icons/Adwaita/%dx%d/*/*.png" % (size, size)))
    names = [p for p in names if "symbolic" not in p]
    return names[start:start + n]


def make(tmp):
    anims = {}

    def im(name, *args):
        path = os.path.join(tmp, name + ".gif")
        run(CONVERT, *args, path)
        anims[name] = path

    def gs(name, src, *args):
        path = os.path.join(tmp, name + ".gif")
        run("gifsicle", *args, src, "-o", path)
        anims[name] = path

    a48, b48 = icons(48, 6), icons(48, 6, 40)
    a64 = icons(48, 5, 80)
    for disposal in ("None", "Background", "Previous"):
        im("icons48-" + disposal.lower(), "-delay", "20", "-loop", "0", "-dispose", disposal, "-background", "none",
           *a48)
        im("iconsb-" + disposal.lower(), "-delay", "15", "-dispose", disposal, "-background", "none", *a64)
    # A small icon moving over a big one: frames of a part of the canvas.
    big = icons(512, 1, 5)[0]
    sprite = icons(24, 1, 20)[0]
    for disposal in ("Background", "Previous", "None"):
        args = ["-delay", "10", "-loop", "0", "-dispose", "None", "(", big, "-resize", "128x128", ")", "-dispose", disposal]
        for i in range(6):
            args += ["(", sprite, "-repage", "+%d+%d" % (8 + 14 * i, 40 + 6 * i), ")"]
        im("sprite-" + disposal.lower(), *args, "-set", "page", "128x128+%[fx:page.x]+%[fx:page.y]")
    # The first frame disposed to the previous state, the next inside it.
    im("first-previous", "-delay", "20", "-dispose", "Previous", "-background", "none", a48[0], "-dispose", "None",
       "(", icons(24, 1, 7)[0], "-repage", "48x48+8+8", ")", a48[2], "(", icons(24, 1, 9)[0], "-repage",
       "48x48+4+12", ")")
    # Opaque frames inside a frame that is cleared away after it is shown.
    im("inside", "-delay", "20", "-loop", "0", "-background", "white",
       "(", a48[3], "-flatten", ")", "(", icons(24, 1, 30)[0], "-flatten", "-repage", "48x48+12+12", ")",
       "(", icons(24, 1, 31)[0], "-flatten", "-repage", "48x48+20+4", ")", "(", a48[4], "-flatten", ")")
    for disposal in ("background", "previous"):
        gs("inside-" + disposal, anims["inside"], "--disposal=" + disposal)
    im("layers-optimize", "-delay", "12", "-loop", "0", "-background", "none", *b48, "-layers", "Optimize")
    im("layers-transparency", "-delay", "12", "-background", "none", *a48, "-coalesce", "-layers",
       "OptimizeTransparency")
    im("layers-plus", "-delay", "12", "-background", "none", *a64, "-coalesce", "-layers", "OptimizePlus")
    im("fade", "-delay", "8", "-loop", "0", *[x for i in range(6) for x in
                                               ("(", a64[0], "-fill", "white", "-colorize", "%d" % (12 * i), ")")])
    gs("gifsicle-o3-icons", anims["icons48-none"], "-O3")
    gs("gifsicle-o3-sprite", anims["sprite-background"], "-O3")
    gs("gifsicle-background", anims["icons48-none"], "--disposal=background")
    gs("gifsicle-previous", anims["iconsb-none"], "--disposal=previous")
    gs("gifsicle-colors", anims["layers-plus"], "--colors", "32", "-O2")
    return anims


def main():
    bad = 0
    sizes = []
    with tempfile.TemporaryDirectory() as tmp:
        anims = make(tmp)
        for name, path in sorted(anims.items()):
            out = os.path.join(tmp, "opt-" + name + ".gif")
            run(PROBE, "gifopt", path, out, "all")
            o3 = os.path.join(tmp, "o3-" + name + ".gif")
            run("gifsicle", "-O3", path, "-o", o3)
            same_im = np.array_equal(coalesced(path), coalesced(out))
            a, b = pil_frames(path), pil_frames(out)
            same_pil = len(a) == len(b) and all(np.array_equal(x, y) for x, y in zip(a, b))
            ratio = os.path.getsize(out) / os.path.getsize(o3)
            sizes.append(ratio)
            ok = same_im and same_pil
            bad += not ok
            print("%-22s %7d -> %7d bytes, gifsicle -O3 %7d (%.2fx); frames equal: ImageMagick %s, PIL %s" % (
                name, os.path.getsize(path), os.path.getsize(out), os.path.getsize(o3), ratio, same_im, same_pil))
        total = np.exp(np.mean(np.log(sizes)))
        print("%d of %d optimised animations compose to their source's frames; size %.2fx gifsicle -O3 "
              "(geometric mean)" % (len(anims) - bad, len(anims), total))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
