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

Run from the source root: /usr/bin/python3 tools/gen/join_fonts.py
"""
import io

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables as ot

SEED = "fuzz/seeds/fontdx/dejavusans-subset"
FAMILY = "Join Test"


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


def table(tag, feature_tag, lookups, feature_lookups):
    t = newTable(tag)
    inner = getattr(ot, tag)()
    inner.Version = 0x00010000
    ls = ot.LangSys()
    ls.ReqFeatureIndex = 0xFFFF
    ls.FeatureIndex = [0]
    ls.FeatureCount = 1
    ls.LookupOrder = None
    script = ot.Script()
    script.DefaultLangSys = ls
    script.LangSysRecord = []
    script.LangSysCount = 0
    sr = ot.ScriptRecord()
    sr.ScriptTag = "latn"
    sr.Script = script
    inner.ScriptList = ot.ScriptList()
    inner.ScriptList.ScriptRecord = [sr]
    inner.ScriptList.ScriptCount = 1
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
    rec = ot.SubstLookupRecord()
    rec.SequenceIndex = 0
    rec.LookupListIndex = 0
    rule.SubstLookupRecord = [rec]
    rule.SubstCount = 1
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
    if "GDEF" in font:
        del font["GDEF"]
    # A family of its own: a subset of so few letters loses to the installed
    # DejaVu Sans of the same name, which covers the language asked for.
    for rec in font["name"].names:
        if rec.nameID in (1, 4, 16):
            rec.string = FAMILY
        elif rec.nameID == 6:
            rec.string = FAMILY.replace(" ", "")
    out = io.BytesIO()
    font.save(out)
    data = out.getvalue()
    open("tests/fixtures/fonts/classzero.ttf", "wb").write(data)
    family = FAMILY.encode()
    text = "Horw".encode("utf-16-le")
    open("fuzz/seeds/fontdx/classzero-context", "wb").write(bytes([16, 0, 0, 4, len(family)]) + text + family + data)


if __name__ == "__main__":
    main()
