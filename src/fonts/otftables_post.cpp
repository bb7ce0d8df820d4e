#include "fonts/otftables_post.h"

#include <algorithm>

#include "fonts/fonttables.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_maxp.h"

VM_IMPLEMENT_CLASS(TOTFPostScriptTable)

namespace {
constexpr Cardinal kVersion20 = 0x00020000;
constexpr Cardinal kVersion30 = 0x00030000;
}  // namespace

void TOTFPostScriptTable::ReadData(TOTFReader& R) {
  version = R.U32();
  italicAngle = R.U32();
  underlinePosition = R.S16();
  underlineThickness = R.S16();
  isFixedPitch = R.U32();
  minMemType42 = R.U32();
  maxMemType42 = R.U32();
  minMemType1 = R.U32();
  maxMemType1 = R.U32();
  if (version != kVersion20) return;
  numGlyphs = R.U16();
  glyphNameIndex.resize(numGlyphs);
  for (Word& i : glyphNameIndex) i = R.U16();
  // One length-prefixed string per index above 257, in sequence; the k-th is
  // the font's own name number k.
  for (Word i : glyphNameIndex) {
    if (i <= 257) continue;
    if (!R.Remaining()) break;
    const uint8_t len = R.U8();
    Names.push_back(R.Bytes(len));
  }
}

void TOTFPostScriptTable::WriteData(TOTFWriter& W) {
  // Names are written for every glyph of the saved font: glyphs beyond the
  // names are .notdef, names beyond the glyphs are dropped.
  size_t glyphs = glyphNameIndex.size();
  const TOTFGlyphTable* glyf = Font ? Font->Glyf : nullptr;
  if (glyf && glyf->HasRecords())
    glyphs = glyf->Glyphs.size();
  else if (Font && Font->Maxp)
    glyphs = Font->Maxp->numGlyphs;
  const bool names = !glyphNameIndex.empty() && glyphs > 0;
  version = names ? kVersion20 : kVersion30;
  numGlyphs = Word(names ? glyphs : glyphNameIndex.size());
  W.U32(version);
  W.U32(italicAngle);
  W.S16(underlinePosition);
  W.S16(underlineThickness);
  W.U32(isFixedPitch);
  W.U32(minMemType42);
  W.U32(maxMemType42);
  W.U32(minMemType1);
  W.U32(maxMemType1);
  if (!names) return;
  W.U16(numGlyphs);
  for (size_t i = 0; i < glyphs; ++i) {
    const Word index = i < glyphNameIndex.size() ? glyphNameIndex[i] : 0;
    // An index naming a string the table lacks would make the file unreadable.
    W.U16(index >= 258 + Names.size() ? 0 : index);
  }
  for (const TBytes& name : Names) {
    const size_t len = std::min<size_t>(name.size(), 255);
    W.U8(uint8_t(len));
    W.Bytes(name.data(), len);
  }
}

String TOTFPostScriptTable::GetGlyphName(Integer Glyph) const {
  if (Glyph < 0 || Glyph >= Integer(numGlyphs) || size_t(Glyph) >= glyphNameIndex.size()) return String();
  const Word index = glyphNameIndex[size_t(Glyph)];
  if (index <= 257) return String(MacGlyphNames[index]);
  const size_t own = size_t(index) - 258;
  if (own >= Names.size()) return String();
  const TBytes& b = Names[own];
  return Latin1ToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}
