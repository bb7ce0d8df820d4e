#!/usr/bin/python3
"""Fonts whose layout tables join characters in ways a join check must see, made
from the fontTools subset of DejaVu Sans in fuzz/seeds/fontdx/dejavusans-subset
(glyphs of "Helo wrd", fonts-dejavu-core), renamed "Join Test":

- tests/fixtures/fonts/classzero.ttf: 'calt' holds a class-based chained context
  rule that turns "H o" into "H e" when the two glyphs after the o are of class 0
  (any glyph the lookahead class table leaves out: "Horw" but not "Hor"), and a
  'kern' pair "l d" that moves its second glyph, which steps over the pair "d l"
  after an l ("ldl" is not "ld" with the kerning of "dl"). The glyphs the tables
  list for the rule are H and o only.
- fuzz/seeds/fontdx/classzero-context: the same font as a fuzz_fontdx seed.
- tests/fixtures/fonts/wordjoin.ttf, from the glyphs of "Helo wrd.,12" of the
  installed DejaVuSans.ttf, renamed "Word Join Test": 'calt' turns the e of
  "H e r" into a w (a rule of three glyphs, none of whose pairs alone fires
  it); 'kern' of the positioning table, under 'latn' only, kerns "1 ." by -300;
  the kern table, applied where the script has no 'kern' feature (digits and
  punctuation alone), kerns ", 2" by -250. No other layout tables.
- fuzz/seeds/fontdx/wordjoin-kern: that font as a fuzz_fontdx seed, drawing "Her".
- tests/fixtures/fonts/valuejoin.ttf, from the glyphs of "Helo wrd" of the
  installed DejaVuSans.ttf, renamed "Value Join Test": 'kern' of the positioning
  table runs a single adjustment widening o by 37 units, pair kerning of one value
  per pair ("d e" -64, "l o" and "w o" -33, "r d" and "e l" -17) and a second pair
  lookup that also kerns after H ("H e" -31 on top of the first lookup's -33, "H o"
  -64): at 13 px "H e" is not as wide as "d e" although both lose 64 units.
  'liga' of the substitution table turns "e l l" into the glyph of w, which
  kerns with a d (-50) where an l does not: "Helld" draws "Hwd".
- fuzz/seeds/fontdx/valuejoin-kern: that font as a fuzz_fontdx seed, drawing "He".
- tests/fixtures/fonts/classjoin.ttf, from the glyphs of "Helo wrd" of the
  installed DejaVuSans.ttf, renamed "Class Join Test": 'kern' of the positioning
  table holds one class-based pair subtable covering H and r, whose class tables
  list only H (first) and o (second): H kerns -25 before every glyph but o, and
  r (covered, of first class 0) -40 before every glyph but o, the values of
  second class 0, which no class table lists.
- fuzz/seeds/fontdx/classjoin-kern: that font as a fuzz_fontdx seed, drawing "Hero".

Run from the source root: /usr/bin/python3 tools/gen/join_fonts.py
"""
import io

from fontTools import subset
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables as ot
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

SEED = "fuzz/seeds/fontdx/dejavusans-subset"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
FAMILY = "Join Test"
WORD_FAMILY = "Word Join Test"


def class_def(mapping):
    c = ot.ClassDef()
    c.classDefs = dict(mapping)
    return c


def coverage(glyphs):
    c = ot.Coverage()
    c.glyphs = list(glyphs)
    return c


def lookup(kind, subtables, flag=0):
    l = ot.Lookup()
    l.LookupType = kind
    l.LookupFlag = flag
    l.SubTable = subtables
    l.SubTableCount = len(subtables)
    return l


def script_record(tag, features):
    ls = ot.LangSys()
    ls.ReqFeatureIndex = 0xFFFF
    ls.FeatureIndex = features
    ls.FeatureCount = len(features)
    ls.LookupOrder = None
    script = ot.Script()
    script.DefaultLangSys = ls
    script.LangSysRecord = []
    script.LangSysCount = 0
    sr = ot.ScriptRecord()
    sr.ScriptTag = tag
    sr.Script = script
    return sr


def substitute_first(rule):
    """The rule runs lookup 0 (the single substitution) at its first input glyph."""
    rec = ot.SubstLookupRecord()
    rec.SequenceIndex = 0
    rec.LookupListIndex = 0
    rule.SubstLookupRecord = [rec]
    rule.SubstCount = 1


def table(tag, feature_tag, lookups, feature_lookups, scripts=(("latn", [0]),)):
    t = newTable(tag)
    inner = getattr(ot, tag)()
    inner.Version = 0x00010000
    inner.ScriptList = ot.ScriptList()
    inner.ScriptList.ScriptRecord = [script_record(s, f) for s, f in scripts]
    inner.ScriptList.ScriptCount = len(scripts)
    feature = ot.Feature()
    feature.FeatureParams = None
    feature.LookupListIndex = feature_lookups
    feature.LookupCount = len(feature_lookups)
    fr = ot.FeatureRecord()
    fr.FeatureTag = feature_tag
    fr.Feature = feature
    inner.FeatureList = ot.FeatureList()
    inner.FeatureList.FeatureRecord = [fr]
    inner.FeatureList.FeatureCount = 1
    inner.LookupList = ot.LookupList()
    inner.LookupList.Lookup = lookups
    inner.LookupList.LookupCount = len(lookups)
    t.table = inner
    return t


def main():
    raw = open(SEED, "rb").read()
    header = 5 + raw[3] % 8 * 2 + raw[4] % 32
    font = TTFont(io.BytesIO(raw[header:]))
    # o -> e, run only from the context rule.
    single = ot.SingleSubst()
    single.Format = 1
    single.mapping = {"o": "e"}
    # Backtrack H (class 1), input o (class 1), lookahead class 0 twice.
    rule = ot.ChainSubClassRule()
    rule.Backtrack = [1]
    rule.BacktrackGlyphCount = 1
    rule.Input = []
    rule.InputGlyphCount = 1
    rule.LookAhead = [0, 0]
    rule.LookAheadGlyphCount = 2
    substitute_first(rule)
    rules = ot.ChainSubClassSet()
    rules.ChainSubClassRule = [rule]
    rules.ChainSubClassRuleCount = 1
    ctx = ot.ChainContextSubst()
    ctx.Format = 2
    ctx.Coverage = coverage(["o"])
    ctx.BacktrackClassDef = class_def({"H": 1})
    ctx.InputClassDef = class_def({"o": 1})
    ctx.LookAheadClassDef = class_def({"H": 1})
    ctx.ChainSubClassSet = [None, rules]
    ctx.ChainSubClassSetCount = 2
    font["GSUB"] = table("GSUB", "calt", [lookup(1, [single]), lookup(6, [ctx])], [1])
    # l d: the l loses 300 units and the d 200 (a second glyph with its own
    # value), so after "l" the pair "d l" (the d losing 100) is stepped over.
    pair = ot.PairPos()
    pair.Format = 1
    pair.Coverage = coverage(["d", "l"])
    pair.ValueFormat1 = 4
    pair.ValueFormat2 = 4
    sets = []
    for second, first_value, second_value in (("l", -100, 0), ("d", -300, -200)):
        pvr = ot.PairValueRecord()
        pvr.SecondGlyph = second
        pvr.Value1 = ot.ValueRecord()
        pvr.Value1.XAdvance = first_value
        pvr.Value2 = ot.ValueRecord()
        pvr.Value2.XAdvance = second_value
        ps = ot.PairSet()
        ps.PairValueRecord = [pvr]
        ps.PairValueCount = 1
        sets.append(ps)
    pair.PairSet = sets
    pair.PairSetCount = len(sets)
    font["GPOS"] = table("GPOS", "kern", [lookup(2, [pair])], [0])
    save(font, FAMILY, "tests/fixtures/fonts/classzero.ttf", "fuzz/seeds/fontdx/classzero-context", "Horw")
    word_join()
    value_join()
    class_join()


def save(font, family, fixture, seed, text):
    """Writes the font without glyph classes, under a family of its own (a subset
    of so few letters loses to the installed DejaVu Sans of the same name, which
    covers the language asked for), and as a seed drawing text."""
    if "GDEF" in font:
        del font["GDEF"]
    for rec in font["name"].names:
        if rec.nameID in (1, 4, 16):
            rec.string = family
        elif rec.nameID == 6:
            rec.string = family.replace(" ", "")
    out = io.BytesIO()
    font.save(out)
    data = out.getvalue()
    open(fixture, "wb").write(data)
    name = family.encode()
    chars = text.encode("utf-16-le")
    open(seed, "wb").write(bytes([16, 0, 0, len(text), len(name)]) + chars + name + data)


def dejavu_subset(text, features):
    """The installed DejaVu Sans cut down to the glyphs of text, keeping the
    layout features listed."""
    options = subset.Options()
    options.layout_features = features
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = False
    font = TTFont(DEJAVU, recalcTimestamp=False)
    sub = subset.Subsetter(options)
    sub.populate(text=text)
    sub.subset(font)
    return font


def word_join():
    font = dejavu_subset("Helo wrd.,12", ["*"])
    cmap = font.getBestCmap()
    glyph = {c: cmap[ord(c)] for c in "Helowrd.,12"}
    # e -> w after H and before r, run only from the rule of three coverages.
    single = ot.SingleSubst()
    single.Format = 1
    single.mapping = {glyph["e"]: glyph["w"]}
    ctx = ot.ChainContextSubst()
    ctx.Format = 3
    ctx.BacktrackCoverage = [coverage([glyph["H"]])]
    ctx.BacktrackGlyphCount = 1
    ctx.InputCoverage = [coverage([glyph["e"]])]
    ctx.InputGlyphCount = 1
    ctx.LookAheadCoverage = [coverage([glyph["r"]])]
    ctx.LookAheadGlyphCount = 1
    substitute_first(ctx)
    font["GSUB"] = table("GSUB", "calt", [lookup(1, [single]), lookup(6, [ctx])], [1],
                         (("DFLT", [0]), ("latn", [0])))
    pair = ot.PairPos()
    pair.Format = 1
    pair.Coverage = coverage([glyph["1"]])
    pair.ValueFormat1 = 4
    pair.ValueFormat2 = 0
    pvr = ot.PairValueRecord()
    pvr.SecondGlyph = glyph["."]
    pvr.Value1 = ot.ValueRecord()
    pvr.Value1.XAdvance = -300
    ps = ot.PairSet()
    ps.PairValueRecord = [pvr]
    ps.PairValueCount = 1
    pair.PairSet = [ps]
    pair.PairSetCount = 1
    font["GPOS"] = table("GPOS", "kern", [lookup(2, [pair])], [0], (("DFLT", []), ("latn", [0])))
    kern = newTable("kern")
    kern.version = 0
    sub_table = KernTable_format_0()
    sub_table.version = 0
    sub_table.format = 0
    sub_table.coverage = 1
    sub_table.kernTable = {(glyph[","], glyph["2"]): -250}
    kern.kernTables = [sub_table]
    font["kern"] = kern
    save(font, WORD_FAMILY, "tests/fixtures/fonts/wordjoin.ttf", "fuzz/seeds/fontdx/wordjoin-kern", "Her")


def pair_lookup(glyph, pairs):
    """A pair-kerning lookup: (first, second, units) moving the first glyph only."""
    pair = ot.PairPos()
    pair.Format = 1
    firsts = sorted({f for f, _, _ in pairs}, key=lambda c: glyph[c])
    pair.Coverage = coverage([glyph[f] for f in firsts])
    pair.ValueFormat1 = 4
    pair.ValueFormat2 = 0
    sets = []
    for f in firsts:
        ps = ot.PairSet()
        ps.PairValueRecord = []
        for first, second, units in sorted(pairs, key=lambda p: glyph[p[1]]):
            if first != f:
                continue
            pvr = ot.PairValueRecord()
            pvr.SecondGlyph = glyph[second]
            pvr.Value1 = ot.ValueRecord()
            pvr.Value1.XAdvance = units
            ps.PairValueRecord.append(pvr)
        ps.PairValueCount = len(ps.PairValueRecord)
        sets.append(ps)
    pair.PairSet = sets
    pair.PairSetCount = len(sets)
    return lookup(2, [pair])


def bare_subset(text):
    """The installed DejaVu Sans cut down to the glyphs of text, without layout
    tables, and its glyph of each character but the space."""
    font = dejavu_subset(text, [])
    for tag in ("GSUB", "GPOS", "kern"):
        if tag in font:
            del font[tag]
    cmap = font.getBestCmap()
    return font, {c: cmap[ord(c)] for c in text if c != " "}


def value_join():
    font, glyph = bare_subset("Helo wrd")
    single = ot.SinglePos()
    single.Format = 1
    single.Coverage = coverage([glyph["o"]])
    single.ValueFormat = 4
    single.Value = ot.ValueRecord()
    single.Value.XAdvance = 37
    first = pair_lookup(glyph, [("d", "e", -64), ("l", "o", -33), ("w", "o", -33), ("r", "d", -17),
                                ("e", "l", -17), ("H", "e", -33), ("w", "d", -50)])
    second = pair_lookup(glyph, [("H", "e", -31), ("H", "o", -64)])
    font["GPOS"] = table("GPOS", "kern", [lookup(1, [single]), first, second], [0, 1, 2],
                         (("DFLT", [0]), ("latn", [0])))
    ligature = ot.Ligature()
    ligature.LigGlyph = glyph["w"]
    ligature.Component = [glyph["l"], glyph["l"]]
    ligature.CompCount = 3
    ligatures = ot.LigatureSubst()
    ligatures.ligatures = {glyph["e"]: [ligature]}
    font["GSUB"] = table("GSUB", "liga", [lookup(4, [ligatures])], [0], (("DFLT", [0]), ("latn", [0])))
    save(font, "Value Join Test", "tests/fixtures/fonts/valuejoin.ttf", "fuzz/seeds/fontdx/valuejoin-kern", "Helld")


def class_join():
    font, glyph = bare_subset("Helo wrd")
    pair = ot.PairPos()
    pair.Format = 2
    pair.Coverage = coverage(sorted([glyph["H"], glyph["r"]], key=font.getGlyphID))
    pair.ValueFormat1 = 4
    pair.ValueFormat2 = 0
    pair.ClassDef1 = class_def({glyph["H"]: 1})
    pair.ClassDef2 = class_def({glyph["o"]: 1})
    pair.Class1Count = 2
    pair.Class2Count = 2
    values = [[-40, 0], [-25, 0]]  # first class (r 0, H 1) by second class (o 1, the rest 0)
    pair.Class1Record = []
    for row in values:
        r1 = ot.Class1Record()
        r1.Class2Record = []
        for units in row:
            r2 = ot.Class2Record()
            r2.Value1 = ot.ValueRecord()
            r2.Value1.XAdvance = units
            r2.Value2 = None
            r1.Class2Record.append(r2)
        pair.Class1Record.append(r1)
    font["GPOS"] = table("GPOS", "kern", [lookup(2, [pair])], [0], (("DFLT", [0]), ("latn", [0])))
    save(font, "Class Join Test", "tests/fixtures/fonts/classjoin.ttf", "fuzz/seeds/fontdx/classjoin-kern", "Hero")


if __name__ == "__main__":
    main()
