/*
 * Turns text into a run of glyphs, shapes the run, and measures or draws it. Layout resets the run
 * and maps each code unit through the cmap; Shape then changes the same glyph array in place by
 * mirroring, substitution, advances, kerning and positioning, in that order. Advances stay 0 until
 * Shape has run, so measure and draw afterwards. The glyphs hold whole font units, and UnitScale
 * turns them into output units on the way out.
 */
#include "fonts/otflayout.h"

#include <algorithm>

#include "core/bidi.h"
#include "core/numutils.h"
#include "draw/paths.h"
#include "fonts/fonttables.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otflookups.h"
#include "fonts/otftables_layout.h"

namespace {

// Only the first four characters of a list entry count. A tag that is not in the list gives
// ftOther, so all unknown tags share that one number.
Integer FeatureIndexOfTag(StringView Tag) {
  for (Integer i = 0; i < FeatureTagCount; ++i)
    if (FeatureTags[i].substr(0, 4) == Tag) return i;
  return ftOther;
}

// Font units to output units; 0 for a font without a usable units per em.
double UnitScale(const THtLayout& L) {
  if (!L.Font || !L.Font->Head || !L.Font->Head->unitsPerEm) return 0;
  return double(L.Size) / L.Font->Head->unitsPerEm;
}

}  // namespace

const THtFeatureSet& DefaultFeatures() {
  static const THtFeatureSet set = [] {
    THtFeatureSet s;
    for (StringView tag : {u"abvm", u"abvs", u"akhn", u"blwf", u"blwm", u"blws", u"calt", u"ccmp", u"cfar", u"chws",
                           u"cjct", u"clig", u"curs", u"dist", u"fina", u"half", u"haln", u"halt", u"ital", u"kern",
                           u"liga", u"ljmo", u"locl", u"ltra", u"mark", u"medi", u"mkmk", u"nukt", u"pres", u"pstf",
                           u"psts", u"rclt", u"rkrf", u"rlig", u"rtla", u"vatu", u"vjmo"})
      s.Include(FeatureIndexOfTag(tag));
    return s;
  }();
  return set;
}

// ---- the run --------------------------------------------------------------------------

void THtLayout::RemoveGlyphs(size_t At, size_t Count) {
  if (At < FHoleAt || At > GlyphCount() || Count > GlyphCount() - At) return;
  // The glyphs between the hole and At move up over the removed ones.
  const size_t first = FHoleAt + FHole;
  const size_t before = At - FHoleAt;
  // Example: with an empty hole at 3, removing 2 glyphs at 4 moves glyph 3 from slot 3 to slot 5,
  // and slots 3 and 4 become the hole. The ranges can overlap and the target lies higher, hence
  // the backward move.
  std::move_backward(Glyphs.begin() + first, Glyphs.begin() + first + before,
                     Glyphs.begin() + first + before + Count);
  FHole += Count;
}

void THtLayout::MoveHoleTo(size_t At) {
  // An empty hole may jump anywhere, as no glyph has to move. Otherwise glyphs cross it one at a
  // time, so a whole forward pass copies each glyph at most once here.
  if (!FHole) {
    FHoleAt = At;
    return;
  }
  for (; FHoleAt < At && FHoleAt < GlyphCount(); ++FHoleAt) Glyphs[FHoleAt] = Glyphs[FHoleAt + FHole];
}

void THtLayout::CloseHole() {
  if (FHole) {
    std::move(Glyphs.begin() + FHoleAt + FHole, Glyphs.end(), Glyphs.begin() + FHoleAt);
    Glyphs.resize(Glyphs.size() - FHole);
  }
  // Position 0 matters even with no hole left: RemoveGlyphs refuses positions before FHoleAt.
  FHoleAt = 0;
  FHole = 0;
}

Single THtLayout::Width() const {
  Int64 sum = 0;
  for (const THtLayoutGlyph& g : Glyphs) sum += Integer(g.XOffset) + g.Advance;
  // One gap fewer than glyphs; the empty run is handled apart because size() - 1 would wrap.
  // Example: 1500 units at size 20 and 1000 units per em give 30, and three glyphs spaced by 2
  // make it 34.
  const double gaps = Glyphs.empty() ? 0 : double(Glyphs.size() - 1);
  return Single(UnitScale(*this) * double(sum) + double(LetterSpacing) * gaps);
}

Single THtLayout::Ascent() const {
  return Font && Font->Hhea ? Single(Font->Hhea->ascender * UnitScale(*this)) : 0;
}

Single THtLayout::Descent() const {
  return Font && Font->Hhea ? Single(Font->Hhea->descender * UnitScale(*this)) : 0;
}

void THtLayout::GetPath(THtPath& Path) const {
  Path.SetFillModeWinding(true);
  const double scale = UnitScale(*this);
  auto draw = [&](const THtLayoutGlyph& g, double x) {
    // Not in the glyph table: nothing to draw.
    if (const TOTFGlyph* glyph = Font ? Font->ReadyGlyph(g.GlyphIndex) : nullptr)
      glyph->AddToPath(*Font->Glyf, Single(x), Single(g.YOffset * scale), Path, Single(scale));
  };
  // The pen starts at the right edge and steps back over a glyph's offset and advance before
  // drawing it. In the other branch the offset stays in the pen: at scale 0.02, offset 50 and
  // advance 500 draw at 1 and leave the pen at 11.
  if (IsRightToLeft()) {
    double x = Width();
    for (const THtLayoutGlyph& g : Glyphs) {
      x -= (Integer(g.XOffset) + g.Advance) * scale;
      draw(g, x);
    }
  } else {
    double pen = 0;
    for (const THtLayoutGlyph& g : Glyphs) {
      const double x = pen + g.XOffset * scale;
      draw(g, x);
      pen = x + g.Advance * scale;
    }
  }
}

String THtLayout::AsSVG(const String& SvgAttributes, const String& PathAttributes) const {
  THtCustomPath path;
  GetPath(path);
  String s = u"<svg width=\"";
  s += FloatToStrDot(Width(), 2);
  s += u"\" height=\"";
  // The descender is a signed height, normally below zero, so subtracting adds: 16 - (-4) gives
  // 20.
  s += FloatToStrDot(Ascent() - Descent(), 2);
  s += u"\" ";
  s += SvgAttributes;
  s += u"><path fill-rule=\"nonzero\" ";
  s += PathAttributes;
  s += u" d=\"";
  s += path.AsString();
  s += u"\"/></svg>";
  return s;
}

// ---- shaping ------------------------------------------------------------------------------

bool TOTFFont::Layout(const String& Text, Single Size, THtLayout& ALayout) {
  ALayout = THtLayout();
  ALayout.Glyphs.resize(Text.size());
  ALayout.Flags = {lfKern, lfGSUB, lfGPOS};
  ALayout.Font = this;
  ALayout.Size = Size;
  ALayout.Features = DefaultFeatures();
  if (!Cmap) return false;
  // A cmap without subtables maps nothing.
  const std::vector<Word> glyphs = Cmap->SubtableCount() ? Cmap->TextToGlyphs(Text) : std::vector<Word>(Text.size());
  bool result = true;
  for (size_t i = 0; i < Text.size(); ++i) {
    THtLayoutGlyph& g = ALayout.Glyphs[i];
    g.Char = Text[i];
    g.GlyphIndex = glyphs[i];
    // One right-to-left character turns the whole run.
    if (ScriptTable[CharScripts[Text[i]]].RightToLeft) ALayout.Flags.Include(lfRightToLeft);
    if (!g.GlyphIndex) result = false;
  }
  return result;
}

void TOTFFont::SetAdvances(THtLayout& ALayout) const {
  // Overwrites the advance, so it must follow substitution and precede kerning and positioning,
  // which add to it.
  for (THtLayoutGlyph& g : ALayout.Glyphs) g.Advance = SmallInt(GetAdvanceWidth(g.GlyphIndex));
}

// The script that decides a run's kerning: the first character's that belongs
// to one (spaces, digits and punctuation go with any).
Cardinal RunScriptTag(const THtLayout& ALayout) {
  for (const THtLayoutGlyph& g : ALayout.Glyphs) {
    const Integer script = g.Char < 65536 ? CharScripts[g.Char] : 0;
    if (script > 0 && script < ScriptCount) return ScriptTags[script];
  }
  return ScriptTags[0];
}

void TOTFFont::MirrorRightToLeft(THtLayout& ALayout) {
  if (!ALayout.IsRightToLeft()) return;
  std::vector<Word> rtlm;
  bool looked = false;
  for (size_t i = 0; i < ALayout.Glyphs.size(); ++i) {
    const Cardinal c = ALayout.Glyphs[i].Char;
    if (c > 0xFFFF || !IsBidiMirrored(Char(c))) continue;
    // The rtlm lookups are fetched at most once, and only if the run has a mirrored character.
    if (!looked) {
      looked = true;
      if (GSUB && ALayout.UseGSUB()) rtlm = GSUB->FeatureLookups(RunScriptTag(ALayout), OTFTag("rtlm"));
    }
    const Word before = ALayout.Glyphs[i].GlyphIndex;
    // Mirrored forms are single substitutions; another lookup type here could
    // only come from a damaged font.
    for (Word li : rtlm) {
      const TLookupTable* lookup = GSUB->Lookup(li);
      if (lookup->Header.LookupType != 1) continue;
      for (Integer s = 0; s < lookup->SubtableCount(); ++s)
        if (lookup->Subtable(s)->Apply(ALayout, Integer(i))) break;
    }
    // A glyph changed by rtlm is done; else the cmap glyph of the mirror character is used, such
    // as that of ) for (. Char keeps the original.
    if (ALayout.Glyphs[i].GlyphIndex != before) continue;
    const Char mirror = BidiMirror(Char(c));
    if (mirror != c && Cmap)
      if (const Word g = Cmap->CharToGlyph(mirror)) ALayout.Glyphs[i].GlyphIndex = g;
  }
}

void TOTFFont::Shape(THtLayout& ALayout) {
  MirrorRightToLeft(ALayout);
  if (GSUB && ALayout.UseGSUB()) GSUB->Apply(ALayout);
  SetAdvances(ALayout);
  // A font that kerns in GPOS keeps its kern table for older programs: the
  // pairs are in both, and are applied once.
  const bool gposKerns = GPOS && ALayout.UseGPOS() && GPOS->HasFeature(RunScriptTag(ALayout), OTFTag("kern"));
  if (Kern && ALayout.UseKern() && !gposKerns) Kern->Apply(ALayout);
  if (GPOS && ALayout.UseGPOS()) GPOS->Apply(ALayout);
}
