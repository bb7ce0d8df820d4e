#!/usr/bin/python3
"""Sweep over the machine's fonts: load and save each with the font engine and
compare the results with fontTools (python3-fonttools), the reference reader.

    tools/check/fontsweep.py [--build build] [--limit N] [font ...]

Without font arguments every .ttf and .otf under /usr/share/fonts is checked,
except fonts with CFF outlines (tools/check/cffcheck.py checks those).
For each font the engine's helper (build/bin/otfcheck) loads the font
and writes its glyph names, advances, character maps and the font saved as
TrueType and WOFF; then:
  - the engine's character maps equal fontTools' reading of the original;
  - fontTools reads every table of the saved TrueType file;
  - each character map of the saved file equals the original's map of the same
    platform, encoding and format; the maps the save leaves out are format 0
    maps of a font with a format 4 map;
  - the engine's glyph names equal the post table names fontTools reads (for
    fonts with version 2.0 names), and its advances equal fontTools' hmtx;
  - tables the engine keeps as bytes are byte-identical in the saved file, and
    each glyph keeps its bytes;
  - a WOFF made by fontTools from the original loads in the engine to the same
    names, advances and maps as the original;
  - fontTools reads the engine's WOFF, and its tables equal those of the
    engine's TrueType file.
Prints one line per failing font and a summary; exits 1 when a font failed.
"""
import argparse
import glob
import io
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont

# Tables the engine parses and writes with recomputed values; all others must
# come back byte for byte.
PARSED = {"cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "loca", "glyf"}


def read_engine_dump(outdir):
    with open(os.path.join(outdir, "names.txt"), encoding="latin-1") as f:
        names = f.read().split("\n")[:-1]
    with open(os.path.join(outdir, "advances.txt")) as f:
        advances = [int(x) for x in f.read().split()]
    cmaps = []
    with open(os.path.join(outdir, "cmap.txt")) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "subtable":
                cmaps.append(((int(parts[1]), int(parts[2]), int(parts[3])), {}))
            else:
                cmaps[-1][1][int(parts[0])] = int(parts[1])
    return names, advances, cmaps


def reference_cmaps(font):
    """Per subtable: ((platform, encoding, format), {code: glyph id})."""
    order = {n: i for i, n in enumerate(font.getGlyphOrder())}
    out = []
    for st in font["cmap"].tables:
        if st.format == 14:
            out.append(((st.platformID, st.platEncID, st.format), {}))
            continue
        m = {c: order[g] for c, g in st.cmap.items() if order.get(g, 0) != 0}
        out.append(((st.platformID, st.platEncID, st.format), m))
    return out


def reference_names(font):
    post = font["post"]
    if post.formatType != 2.0:
        return None
    # fontTools makes names unique ("a#1") and names nameless glyphs; its
    # mapping holds the names as stored.
    mapping = getattr(post, "mapping", {})
    return [mapping.get(g, g) for g in font.getGlyphOrder()]


def raw_tables(path):
    f = TTFont(path, lazy=True)
    return {tag: f.reader[tag] for tag in f.reader.keys()}, f


def glyph_bytes(font):
    """Per glyph the stored bytes without trailing padding."""
    glyf = font.reader["glyf"]
    loca = font["loca"]
    out = []
    for i in range(len(loca) - 1):
        out.append(glyf[loca[i]:loca[i + 1]])
    return out


def trim_glyph(b):
    # The engine pads every glyph to 4 bytes, other tools to 2 or not at all.
    return b.rstrip(b"\0")


def check_font(path, otfcheck, work):
    problems = []
    outdir = tempfile.mkdtemp(dir=work)
    r = subprocess.run([otfcheck, path, outdir], capture_output=True, text=True)
    if r.returncode != 0:
        return ["engine failed: " + r.stderr.strip()]
    names, advances, cmaps = read_engine_dump(outdir)
    orig = TTFont(path)
    ref_cmaps = reference_cmaps(orig)

    # The engine reads the original's maps as fontTools does.
    if [k for k, _ in cmaps] != [k for k, _ in ref_cmaps]:
        problems.append("subtables differ: %s vs %s" % ([k for k, _ in cmaps], [k for k, _ in ref_cmaps]))
    else:
        for (k, m), (_, rm) in zip(cmaps, ref_cmaps):
            if k[2] != 14 and m != rm:
                problems.append("engine reads cmap %s differently" % (k,))

    # Names and advances.
    ref_names = reference_names(orig)
    if ref_names is not None:
        if names != ref_names[:len(names)] or len(names) != len(ref_names):
            bad = next((i for i, (a, b) in enumerate(zip(names, ref_names)) if a != b), None)
            problems.append("glyph names differ (first at %s)" % bad)
    elif any(names):
        problems.append("glyph names without version 2.0 post names")
    ref_adv = [orig["hmtx"][g][0] for g in orig.getGlyphOrder()]
    if advances != ref_adv:
        problems.append("advances differ")

    # The saved TrueType file.
    saved_path = os.path.join(outdir, "saved.ttf")
    try:
        saved = TTFont(saved_path)
        saved.ensureDecompiled()
        for tag in saved.keys():
            saved[tag]
    except Exception as e:  # noqa: BLE001 - any failure of the reference reader counts
        return problems + ["fontTools cannot read the saved file: %r" % e]
    saved_cmaps = reference_cmaps(saved)
    has4 = any(k[2] == 4 for k, _ in ref_cmaps)
    for k, m in saved_cmaps:
        same = [rm for rk, rm in ref_cmaps if rk == k]
        if not same and k[:2] == (3, 1):
            same = [rm for rk, rm in ref_cmaps if rk[:2] == (0, 3) and rk[2] == k[2]]
        if not same:
            problems.append("saved cmap %s has no original" % (k,))
        elif m not in same:
            problems.append("saved cmap %s differs from the original" % (k,))
    for k, _ in ref_cmaps:
        if not any(sk == k for sk, _ in saved_cmaps) and not (k[2] == 0 and has4):
            problems.append("saved file lost cmap %s" % (k,))
    recs = [(t.platformID, t.platEncID) for t in saved["cmap"].tables]
    if recs != sorted(recs):
        problems.append("cmap records not sorted")

    orig_raw, _ = raw_tables(path)
    saved_raw, saved_lazy = raw_tables(saved_path)
    for tag, data in orig_raw.items():
        if tag == "FFTM":
            if tag in saved_raw:
                problems.append("FFTM kept")
            continue
        if tag not in saved_raw:
            problems.append("table %s lost" % tag)
        elif tag not in PARSED and saved_raw[tag] != data:
            problems.append("table %s changed" % tag)
    if "glyf" in orig_raw and "glyf" in saved_raw:
        a = [trim_glyph(b) for b in glyph_bytes(TTFont(path, lazy=True))]
        b = [trim_glyph(x) for x in glyph_bytes(saved_lazy)]
        if a != b:
            problems.append("glyph bytes differ")
    if [n for n in saved["hmtx"].metrics.values()] != [n for n in orig["hmtx"].metrics.values()]:
        problems.append("hmtx changed")
    for rec in orig["name"].names:
        if saved["name"].getName(rec.nameID, rec.platformID, rec.platEncID, rec.langID) is None:
            problems.append("name record %d lost" % rec.nameID)
            break

    # A WOFF made by fontTools loads to the same data.
    ref_woff = os.path.join(outdir, "ref.woff")
    w = TTFont(path)
    w.flavor = "woff"
    w.save(ref_woff)
    woffdir = tempfile.mkdtemp(dir=work)
    r = subprocess.run([otfcheck, ref_woff, woffdir], capture_output=True, text=True)
    if r.returncode != 0:
        problems.append("engine fails on fontTools' WOFF: " + r.stderr.strip())
    elif read_engine_dump(woffdir) != (names, advances, cmaps):
        problems.append("fontTools' WOFF loads differently from the TrueType file")

    # The engine's WOFF holds the tables of its TrueType file.
    try:
        ours = TTFont(os.path.join(outdir, "saved.woff"))
        ours.ensureDecompiled()
        for tag in saved_raw:
            if tag == "head":
                continue
            if ours.reader[tag] != saved_raw[tag]:
                problems.append("engine WOFF table %s differs from its TrueType file" % tag)
    except Exception as e:  # noqa: BLE001
        problems.append("fontTools cannot read the engine's WOFF: %r" % e)
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("fonts", nargs="*")
    args = ap.parse_args()
    otfcheck = os.path.join(args.build, "bin", "otfcheck")
    fonts = args.fonts or sorted(glob.glob("/usr/share/fonts/**/*.ttf", recursive=True) +
                                 glob.glob("/usr/share/fonts/**/*.otf", recursive=True))
    # Fonts with CFF outlines load as TrueType outlines: tools/check/cffcheck.py
    # checks them.
    fonts = [f for f in fonts if "CFF " not in TTFont(f, lazy=True).reader.keys()]
    if args.limit:
        fonts = fonts[:args.limit]
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for path in fonts:
            problems = check_font(path, otfcheck, work)
            if problems:
                failed += 1
                print("FAIL %s: %s" % (path, "; ".join(problems)))
    print("%d fonts checked, %d failed" % (len(fonts), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
