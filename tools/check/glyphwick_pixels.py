#!/usr/bin/python3
"""Screenshots of Glyphwick read against fontTools, for tools/check/glyphwick_xvfb.sh.

  count SHOT X Y W H            the number of glyph cells wholly in the panel area
  cells SHOT X Y W H            the glyph table's picture boxes found in the panel
                                area (X, Y, W, H in screen pixels), one "x y" a line
  ink SHOT X Y W H FONT         per visible cell: black ink in the picture box
                                exactly when fontTools draws an outline for the glyph
  crop SHOT X Y W H INDEX OUT   the picture box of cell INDEX as a PNG
  diff A B                      pixels of two equal-sized pictures differing by more
                                than 25 % in a channel
  editor SHOT X Y W H FONT GLYPH   the editor's scale (screen pixels per unit) and
                                the screen place of each outline point, "k x y" a line
  moved BEFORE AFTER GLYPH K DX DY  fontTools: point K of GLYPH moved by (DX, DY)
                                units and no other point of any glyph changed
  sample SHOT X Y FONT TEXT     the sample text drawn with its top left at (X, Y)
                                against hb-shape's run at 40 px: pixels apart from
                                it and from the unkerned run ("kerned N unkerned M")
  kernpairs SHOT X Y H BOXES FONT GLYPH   the kerning box: BOXES is docprobe's
                                boxes of ".kernpair svg" in the editor's page, drawn
                                at (X, Y) and H high on screen; each pair in view
                                against fontTools (the second glyph at the first's
                                advance plus the kern value, 26 px), one line each
  hover X Y PX PY MS            the screen pixel (X, Y) sampled every ~2 ms for MS
                                ms after the pointer moves to (PX, PY): each change
                                as "ms r,g,b" (0 is the move)
  largetable X Y W H BARX T0FILE OUT SECONDS   the glyph table (screen area)
                                while a large font opens, once T0FILE appears, in
                                epoch seconds: "first T" (its first picture, saved
                                as OUT), "notch T LATENCY_MS building|whole" per
                                wheel notch over it (to its repaint), "whole T"
                                (the scroll bar column BARX changes its thumb)
  fontforge T0 NAME SECONDS     ms from T0 to FontForge's font view (titled with
                                NAME) showing its glyph grid, and the window: "MS WID"
Uses Debian's python3 (PIL, fontTools), rsvg-convert and libX11.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont
from PIL import Image

BAND = (238, 238, 238)  # the glyph name's background and the cells' borders
CELL = 82  # 80 px and a border each side


def area(args):
    shot = Image.open(args[0]).convert("RGB")
    x, y, w, h = (int(v) for v in args[1:5])
    return shot, x, y, w, h


def boxes(shot, x, y, w, h):
    """The 50 x 50 picture boxes of the cells wholly in the area, in order."""
    px = shot.load()
    rows, run = [], None
    # Just inside each cell's left border, the name band is #eee and the rest white.
    for yy in range(y, y + h):
        band = px[x + 3, yy] == BAND
        if band and run is None:
            run = yy
        elif not band and run is not None:
            if yy - run > 8:  # a name band (a bottom border alone is one row)
                rows.append(yy)  # first row under the band
            run = None
    out = []
    for top in rows:
        pic_top = top + 10
        if pic_top + 50 > y + h:
            break
        for c in range(w // CELL):
            left = x + c * CELL + 16
            if left + 50 <= x + w:
                out.append((left, pic_top))
    return out


def count(shot, x, y, w, h):
    """The cells wholly in the area, named or not: rows lie between the runs of
    border (or name band) colour down the first cell's middle; a cell is there
    when its right border is."""
    px = shot.load()
    ends, run = [], False
    for yy in range(y, y + h):
        band = px[x + CELL // 2, yy] == BAND
        if run and not band:
            ends.append(yy)
        run = band
    n = 0
    for top, bottom in zip(ends, ends[1:] + [y + h]):
        if bottom - top < 40 or (bottom == y + h and px[x + CELL // 2, bottom - 1] != BAND):
            continue  # not a row, or one cut by the area's bottom
        mid = (top + bottom) // 2
        n += sum(1 for c in range(w // CELL) if px[x + c * CELL + CELL - 1, mid] == BAND)
    return n


def has_ink(shot, left, top):
    px = shot.load()
    return any(max(px[left + i, top + j]) < 100 for i in range(50) for j in range(50))


def drawn_glyphs(path, n):
    font = TTFont(path)
    gs = font.getGlyphSet()
    out = []
    for name in font.getGlyphOrder()[:n]:
        pen = BoundsPen(gs)
        gs[name].draw(pen)
        out.append((name, pen.bounds is not None))
    return out


def run_picture(font, run, size, width, height, fx, fy, bg):
    """A run of (glyph name, x in font units) drawn as the font engine draws text
    (y down from hhea's ascender, size px per em), offset by (fx, fy) pixels, on
    a width x height picture."""
    from fontTools.pens.svgPathPen import SVGPathPen
    from fontTools.pens.transformPen import TransformPen
    gs, asc = font.getGlyphSet(), font["hhea"].ascent
    s = size / font["head"].unitsPerEm
    paths = []
    for name, x in run:
        pen = SVGPathPen(gs)
        gs[name].draw(TransformPen(pen, (s, 0, 0, -s, fx + x * s, fy + asc * s)))
        paths.append(pen.getCommands())
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"><rect width="100%%" height="100%%" '
           'fill="%s"/><path d="%s"/></svg>' % (width, height, bg, " ".join(paths)))
    with tempfile.TemporaryDirectory() as d:
        open(os.path.join(d, "r.svg"), "w").write(svg)
        subprocess.run(["rsvg-convert", os.path.join(d, "r.svg"), "-o", os.path.join(d, "r.png")], check=True)
        return Image.open(os.path.join(d, "r.png")).convert("RGB")


def apart(a, b):
    pa, pb = a.load(), b.load()
    return sum(1 for i in range(a.width) for j in range(a.height)
               if max(abs(u - v) for u, v in zip(pa[i, j], pb[i, j])) > 64)


def hb_run(path, text, kern):
    out = subprocess.run(["hb-shape", "--no-glyph-names", "--no-clusters"] + ([] if kern else ["--features=-kern"])
                         + [path, text], check=True, capture_output=True, text=True).stdout
    order, run, pen = TTFont(path).getGlyphOrder(), [], 0
    for item in out.strip().strip("[]").split("|"):
        # "glyph[@x,y]+advance"
        place, advance = item.split("+")
        gid, _, off = place.partition("@")
        run.append((order[int(gid)], pen + (int(off.split(",")[0]) if off else 0)))
        pen += int(advance)
    return run, pen


class XScreen:
    """The X screen read and driven through libX11 and libXtst: areas as PIL
    pictures, wheel notches as a real button press."""

    def __init__(self):
        import ctypes
        import ctypes.util
        c = ctypes
        self.c = c
        x11 = c.cdll.LoadLibrary(c.util.find_library("X11"))
        x11.XOpenDisplay.restype = c.c_void_p
        x11.XOpenDisplay.argtypes = [c.c_char_p]
        x11.XDefaultRootWindow.restype = c.c_ulong
        x11.XDefaultRootWindow.argtypes = [c.c_void_p]
        x11.XGetImage.restype = c.c_void_p
        x11.XGetImage.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint, c.c_uint, c.c_ulong, c.c_int]
        x11.XGetPixel.restype = c.c_ulong
        x11.XGetPixel.argtypes = [c.c_void_p, c.c_int, c.c_int]
        x11.XDestroyImage.argtypes = [c.c_void_p]
        x11.XFlush.argtypes = [c.c_void_p]
        self.x11 = x11
        self.d = x11.XOpenDisplay(None)
        self.root = x11.XDefaultRootWindow(self.d)

    def image(self, x, y, w, h):
        """The screen area as an RGB picture."""
        c = self.c

        class XImage(c.Structure):
            _fields_ = [("width", c.c_int), ("height", c.c_int), ("xoffset", c.c_int), ("format", c.c_int),
                        ("data", c.c_void_p), ("byte_order", c.c_int), ("bitmap_unit", c.c_int),
                        ("bitmap_bit_order", c.c_int), ("bitmap_pad", c.c_int), ("depth", c.c_int),
                        ("bytes_per_line", c.c_int), ("bits_per_pixel", c.c_int)]
        im = self.x11.XGetImage(self.d, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        xi = c.cast(im, c.POINTER(XImage)).contents
        raw = c.string_at(xi.data, xi.bytes_per_line * h)
        self.x11.XDestroyImage(im)
        return Image.frombuffer("RGB", (w, h), raw, "raw", "BGRX", xi.bytes_per_line, 1)

    def wheel(self, down):
        """One wheel notch where the pointer is."""
        xtst = self.c.cdll.LoadLibrary(self.c.util.find_library("Xtst"))
        button = 5 if down else 4
        xtst.XTestFakeButtonEvent(self.c.c_void_p(self.d), button, True, 0)
        xtst.XTestFakeButtonEvent(self.c.c_void_p(self.d), button, False, 0)
        self.x11.XFlush(self.d)


def wait_for(test, until, step=0.005):
    """Polls test() until it answers something true or the time until (epoch
    seconds) passes; its answer, or None."""
    import time
    while time.time() < until:
        r = test()
        if r:
            return r
        time.sleep(step)
    return None


def thumb(column):
    """The scroll bar's thumb in a column of it, as (first row, length): the
    pixels unlike the column's commonest colour (its trough)."""
    px = list(column.getdata())
    trough = max(set(px), key=px.count)
    rows = [i for i, p in enumerate(px) if sum(abs(a - b) for a, b in zip(p, trough)) > 30]
    return (rows[0] if rows else -1), len(rows)


def large_table(x, y, w, h, bar_x, t0_file, out, seconds):
    """The glyph table while a large font opens, from the moment T0_FILE appears
    (written as the font is chosen): its first picture (the second cell's border
    after the emptied table; the picture saved as OUT), then wheel notches
    over it one at a time, down and up in turn, each timed from the press to the
    table's repaint; the scroll bar's thumb marks the whole table in place: it
    changes length, or (when the start shown while the rest is laid out is tall
    enough for the thumb to be near its least length already) it stays where it
    is over two notches in a row, where a notch over the start moves it by
    pixels. Prints epoch seconds: "first T", "notch T LATENCY_MS
    building|whole" a notch, and "whole T"."""
    import time
    scr = XScreen()
    wait_for(lambda: os.path.exists(t0_file), time.time() + 60, 0.001)
    until = time.time() + seconds
    # The second cell's left border (a font without glyph names has no name band).
    band = lambda: scr.image(x + 82, y + 40, 1, 1).getpixel((0, 0))
    # The table shown before is emptied first.
    if not wait_for(lambda: band() == (255, 255, 255), until) or not wait_for(lambda: band() == (238, 238, 238), until):
        print("first never")
        return
    print("first %.3f" % time.time())
    scr.image(x, y, w, h).save(out)
    column = lambda: scr.image(x + 41, y, 1, h).tobytes()
    bar = lambda: thumb(scr.image(bar_x, y, 1, h))
    start_thumb, whole, after, down = bar()[1], None, 0, True
    still = None  # when the thumb first stayed put over a notch (of a run)
    while time.time() < until and after < 6:
        before, bar_before = column(), bar()[0]
        sent = time.time()
        scr.wheel(down)
        changed = wait_for(lambda: column() != before, sent + 3, 0.001)
        latency = "%.1f" % ((time.time() - sent) * 1000) if changed else "never"
        if whole is None and changed:
            # The scroll bar is a widget of its own: it may repaint a frame later.
            moved = wait_for(lambda: abs(bar()[0] - bar_before) >= 2, time.time() + 0.1)
            if abs(bar()[1] - start_thumb) > 2:
                whole = time.time()
            elif not moved:
                if still is not None:
                    whole = still
                still = still or sent
            else:
                still = None
            if whole is not None:
                print("whole %.3f" % whole)
        print("notch %.3f %s %s" % (sent, latency, "building" if whole is None else "whole"))
        after += whole is not None
        down = not down
        time.sleep(0.03)
    if whole is None:
        print("whole never")


def fontforge_grid(t0, name, seconds):
    """The ms from T0 (epoch seconds: FontForge started with a font) to its font
    view, titled with NAME, showing its glyph grid (rows of dark lines across);
    prints "MS WINDOW"."""
    import time
    scr = XScreen()
    until = time.time() + seconds

    def window():
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
        return r.stdout.split()[0] if r.stdout.split() else None
    wid = wait_for(window, until, 0.02)
    if not wid:
        print("never")
        return
    geo = dict(l.split("=") for l in subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                                                    capture_output=True, text=True).stdout.split())
    gx, gy, gw, gh = (int(geo[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def grid():
        im = scr.image(gx, gy, gw, gh).convert("L")
        rows = sum(1 for r in range(gh) if sum(1 for c in range(0, gw, 4) if im.getpixel((c, r)) < 90) > gw // 8)
        return rows >= 3
    if wait_for(grid, until, 0.01):
        print("%.0f %s" % ((time.time() - t0) * 1000, wid))
    else:
        print("never %s" % wid)


def sample_pixels(x, y, px, py, ms):
    """(ms since the pointer moved, (r, g, b)) each time the pixel changes."""
    import time
    screen = XScreen()
    x11, d, root = screen.x11, screen.d, screen.root

    def pixel():
        im = x11.XGetImage(d, root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        v = x11.XGetPixel(im, 0, 0)
        x11.XDestroyImage(im)
        return (v >> 16) & 255, (v >> 8) & 255, v & 255

    out = [(0.0, pixel())]
    subprocess.run(["xdotool", "mousemove", str(px), str(py)], check=True)
    t0 = time.monotonic()
    while (now := (time.monotonic() - t0) * 1000) < ms:
        p = pixel()
        if p != out[-1][1]:
            out.append((now, p))
        time.sleep(0.002)
    return out


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "cells":
        for b in boxes(*area(args)):
            print(*b)
    elif cmd == "count":
        print(count(*area(args)))
    elif cmd == "ink":
        shot, x, y, w, h = area(args)
        cells = boxes(shot, x, y, w, h)
        glyphs = drawn_glyphs(args[5], len(cells))
        bad = [f"{i}:{name}(fontTools {'ink' if want else 'none'})"
               for i, ((name, want), (l, t)) in enumerate(zip(glyphs, cells)) if has_ink(shot, l, t) != want]
        print(f"{len(glyphs)} cells, {sum(w for _, w in glyphs)} with outlines, mismatches: {' '.join(bad) or 'none'}")
    elif cmd == "crop":
        shot, x, y, w, h = area(args)
        left, top = boxes(shot, x, y, w, h)[int(args[5])]
        shot.crop((left, top, left + 50, top + 50)).save(args[6])
    elif cmd == "diff":
        a, b = (Image.open(p).convert("RGB") for p in args[:2])
        pa, pb = a.load(), b.load()
        print(sum(1 for i in range(a.width) for j in range(a.height)
                  if max(abs(u - v) for u, v in zip(pa[i, j], pb[i, j])) > 64))
    elif cmd == "editor":
        shot, x, y, w, h = area(args)
        font = TTFont(args[5])
        glyph = font["glyf"][args[6]]
        advance = font["hmtx"][args[6]][0]
        px = shot.load()
        # The advance rectangle is the white box from the glyph's origin, its top at
        # yMax (its side bearing tinted yellow); the copy button (top left) and the
        # kerning box (right) are left out.
        white = [(i, j) for j in range(y, y + h) for i in range(x + 150, x + w - 160)
                 if px[i, j][:2] == (255, 255) and px[i, j][2] >= 170]
        left = min(i for i, _ in white)
        top = min(j for _, j in white)
        right = max(i for i, j in white if j == top + 5)
        scale = (right + 1 - left) / advance
        print("scale", scale)
        coords = glyph.getCoordinates(font["glyf"])[0]
        for k, (cx, cy) in enumerate(coords):
            print(k, round(left + cx * scale), round(top + (glyph.yMax - cy) * scale))
    elif cmd == "moved":
        before, after = TTFont(args[0]), TTFont(args[1])
        name, k, dx, dy = args[2], int(args[3]), int(args[4]), int(args[5])
        changes = []
        for g in before.getGlyphOrder():
            a = before["glyf"][g].getCoordinates(before["glyf"])[0] if before["glyf"][g].numberOfContours > 0 else []
            b = after["glyf"][g].getCoordinates(after["glyf"])[0] if after["glyf"][g].numberOfContours > 0 else []
            if len(a) != len(b):
                changes.append(f"{g}: {len(a)} -> {len(b)} points")
                continue
            for i, (p, q) in enumerate(zip(a, b)):
                want = (p[0] + dx, p[1] + dy) if (g, i) == (name, k) else p
                if tuple(q) != tuple(want):
                    changes.append(f"{g}[{i}]: {tuple(p)} -> {tuple(q)}")
        print("; ".join(changes) or "as expected")
    elif cmd == "sample":
        shot = Image.open(args[0]).convert("RGB")
        x, y, path, text = int(args[1]), int(args[2]), args[3], args[4]
        font = TTFont(path)
        s = 40 / font["head"].unitsPerEm
        h = math.ceil((font["hhea"].ascent - font["hhea"].descent) * s) + 2
        got = {}
        for kern in (True, False):
            run, width = hb_run(path, text, kern)
            w = math.ceil(width * s) + 2
            ours = shot.crop((x, y, x + w, y + h))
            got[kern] = apart(ours, run_picture(font, run, 40, w, h, 0, 0, "#%02x%02x%02x" % shot.getpixel((x, y))))
        print("kerned", got[True], "unkerned", got[False])
    elif cmd == "hover":
        for t, (r, g, b) in sample_pixels(*(int(v) for v in args[:5])):
            print(f"{t:.0f} {r},{g},{b}")
    elif cmd == "largetable":
        x, y, w, h, bar_x = (int(v) for v in args[:5])
        large_table(x, y, w, h, bar_x, args[5], args[6], float(args[7]))
    elif cmd == "fontforge":
        fontforge_grid(float(args[0]), args[1], float(args[2]))
    elif cmd == "kernpairs":
        shot = Image.open(args[0]).convert("RGB")
        x, y, hview = (float(v) for v in args[1:4])
        pictures = json.load(open(args[4]))["elements"]
        font, left = TTFont(args[5]), args[6]
        cmap = font.getBestCmap()
        order = font.getGlyphOrder()
        # The pairs in the box's order: subtables in table order, pairs as stored.
        pairs = [(right, v) for t in font["kern"].kernTables for (l, right), v in t.kernTable.items() if l == left]
        print("pairs", len(pairs), "boxes", len(pictures))
        s = 26 / font["head"].unitsPerEm
        adv = font["hmtx"][left][0]
        for (right, value), b in zip(pairs, pictures):
            if b["y"] + b["h"] > hview:
                break
            bx, by = x + b["x"], y + b["y"]
            ox, oy = math.floor(bx), math.floor(by)
            w, h = math.ceil(b["w"]) + 2, math.ceil(b["h"]) + 2
            ours = shot.crop((ox, oy, ox + w, oy + h))
            bg = "#%02x%02x%02x" % shot.getpixel((ox, oy))
            # A glyph no character maps to is drawn as glyph 0 (its character code is 0).
            shown = right if right in cmap.values() else order[0]
            kerned = apart(ours, run_picture(font, [(left, 0), (shown, adv + value)], 26, w, h, bx - ox, by - oy, bg))
            plain = apart(ours, run_picture(font, [(left, 0), (shown, adv)], 26, w, h, bx - ox, by - oy, bg))
            print(f"{left}{right} kern {value} ({value * s:.2f} px): kerned {kerned} unkerned {plain}")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
