/*
 * Assembles font tables as big-endian bytes in memory, so that a shaping test can state exactly
 * what the font engine will read. TBlob's chained calls append to one buffer, and where an offset
 * is not known yet a 0 is written and Put16 patches it once the target's position is reached. The
 * coverage, lookup and kern builders return plain bytes that the caller nests into larger tables.
 * TestFontBytes joins such tables with a fixed set of basic ones, and TestFont loads the result
 * into a font.
 */
#include "tests/fonts/layouttestutil.h"

#include <algorithm>
#include <array>

#include "fonts/otflayout.h"

Word TG(Char C) {
  const size_t i = kTestChars.find(C);
  return i == std::u16string::npos ? 0 : Word(i + 1);
}

// Keeps just the low 16 bits, so negative numbers come out in two's complement: -100 is written as
// FF 9C. Kern values and the cmap deltas depend on this.
TBlob& TBlob::U16(Integer V) {
  B.push_back(uint8_t(V >> 8));
  B.push_back(uint8_t(V));
  return *this;
}

TBlob& TBlob::U32(Cardinal V) {
  U16(Integer(V >> 16));
  return U16(Integer(V & 0xFFFF));
}

TBlob& TBlob::Tag(const char* T) {
  B.insert(B.end(), T, T + 4);
  return *this;
}

TBlob& TBlob::Bytes(const TBytes& Data) {
  B.insert(B.end(), Data.begin(), Data.end());
  return *this;
}

// Overwrites two bytes without growing the buffer, so At + 1 must already be inside it.
void TBlob::Put16(size_t At, Integer V) {
  B[At] = uint8_t(V >> 8);
  B[At + 1] = uint8_t(V);
}

TBytes Coverage1(const std::vector<Word>& Glyphs) {
  TBlob b;
  b.U16(1).U16(Integer(Glyphs.size()));
  for (Word g : Glyphs) b.U16(g);
  return b.B;
}

TBytes Coverage2(const std::vector<std::array<Word, 2>>& Ranges) {
  TBlob b;
  b.U16(2).U16(Integer(Ranges.size()));
  Integer index = 0;
  for (auto [s, e] : Ranges) {
    // The third word is the coverage index of the range's first glyph: {5, 7} and {10, 10} get 0
    // and 3. Ranges are written in the order given, so the caller passes them ascending.
    b.U16(s).U16(e).U16(index);
    index += e - s + 1;
  }
  return b.B;
}

TBytes WithChildren(TBlob Head, const std::vector<std::pair<size_t, TBytes>>& Children) {
  for (const auto& [at, child] : Children) {
    // The length before the child is appended is the child's offset from the start of Head. With a
    // 6-byte head and a 4-byte first child, the offsets are 6 and 10.
    Head.Put16(at, Integer(Head.Pos()));
    Head.Bytes(child);
  }
  return Head.B;
}

TBytes LayoutTable(const std::vector<TTestScript>& Scripts, const std::vector<TTestFeature>& Features,
                   const std::vector<TTestLookup>& Lookups) {
  TBlob scripts;
  scripts.U16(Integer(Scripts.size()));
  std::vector<size_t> at;
  for (const TTestScript& s : Scripts) {
    scripts.Tag(s.Tag);
    at.push_back(scripts.Pos());
    scripts.U16(0);
  }
  for (size_t i = 0; i < Scripts.size(); ++i) {
    scripts.Put16(at[i], Integer(scripts.Pos()));
    scripts.U16(4).U16(0);  // default language system right after, no others
    // No lookup order, and 0xFFFF for no required feature; then come the indexes into the feature
    // list.
    scripts.U16(0).U16(0xFFFF).U16(Integer(Scripts[i].Features.size()));
    for (Word f : Scripts[i].Features) scripts.U16(f);
  }

  TBlob features;
  features.U16(Integer(Features.size()));
  at.clear();
  for (const TTestFeature& f : Features) {
    features.Tag(f.Tag);
    at.push_back(features.Pos());
    features.U16(0);
  }
  for (size_t i = 0; i < Features.size(); ++i) {
    features.Put16(at[i], Integer(features.Pos()));
    features.U16(0).U16(Integer(Features[i].Lookups.size()));
    for (Word l : Features[i].Lookups) features.U16(l);
  }

  TBlob lookups;
  lookups.U16(Integer(Lookups.size()));
  at.clear();
  for (size_t i = 0; i < Lookups.size(); ++i) {
    at.push_back(lookups.Pos());
    lookups.U16(0);
  }
  for (size_t i = 0; i < Lookups.size(); ++i) {
    // Subtable offsets count from their own lookup, while the lookup's offset counts from the
    // start of the list, so both bases are needed.
    const size_t start = lookups.Pos();
    lookups.Put16(at[i], Integer(start));
    const TTestLookup& l = Lookups[i];
    lookups.U16(l.Type).U16(0).U16(Integer(l.Subtables.size()));
    std::vector<size_t> sub;
    for (size_t j = 0; j < l.Subtables.size(); ++j) {
      sub.push_back(lookups.Pos());
      lookups.U16(0);
    }
    for (size_t j = 0; j < l.Subtables.size(); ++j) {
      lookups.Put16(sub[j], Integer(lookups.Pos() - start));
      lookups.Bytes(l.Subtables[j]);
    }
  }

  TBlob t;
  // The header is five 16-bit words, hence 10. One script with one feature takes 20 bytes, which
  // puts the feature list at 30.
  const size_t scriptAt = 10, featureAt = scriptAt + scripts.Pos(), lookupAt = featureAt + features.Pos();
  t.U16(1).U16(0).U16(Integer(scriptAt)).U16(Integer(featureAt)).U16(Integer(lookupAt));
  t.Bytes(scripts.B).Bytes(features.B).Bytes(lookups.B);
  return t.B;
}

TBytes KernSubtable(std::vector<TTestKernPair> Pairs, Word Coverage) {
  std::sort(Pairs.begin(), Pairs.end(), [](const TTestKernPair& a, const TTestKernPair& b) {
    return (a.Left << 16 | a.Right) < (b.Left << 16 | b.Right);
  });
  TBlob b;
  // 14 is the 6-byte subtable header plus four words of pair count and search fields; two pairs
  // give a length of 26.
  b.U16(0).U16(Integer(14 + 6 * Pairs.size())).U16(Coverage);
  b.U16(Integer(Pairs.size())).U16(0).U16(0).U16(0);
  for (const TTestKernPair& p : Pairs) b.U16(p.Left).U16(p.Right).U16(p.Value);
  return b.B;
}

TBytes KernTable(const std::vector<TBytes>& Subtables) {
  TBlob b;
  b.U16(0).U16(Integer(Subtables.size()));
  for (const TBytes& s : Subtables) b.Bytes(s);
  return b.B;
}

namespace {

TBytes TestCmap() {
  // Format 4, one segment per character, sorted, then the closing segment.
  std::vector<std::pair<Char, Word>> map;
  // The glyph is paired with its character before sorting, so it still follows the order of
  // kTestChars.
  for (size_t i = 0; i < kTestChars.size(); ++i) map.push_back({kTestChars[i], Word(i + 1)});
  std::sort(map.begin(), map.end());
  const Integer segs = Integer(map.size()) + 1;
  TBlob f;
  f.U16(4).U16(16 + 8 * segs).U16(0).U16(segs * 2).U16(0).U16(0).U16(0);
  for (auto [c, g] : map) f.U16(c);
  f.U16(0xFFFF).U16(0);
  for (auto [c, g] : map) f.U16(c);
  f.U16(0xFFFF);
  // Deltas work modulo 65536: 'a' is 97 and glyph 1, so its delta is -96, stored as 0xFFA0.
  for (auto [c, g] : map) f.U16(Integer(g) - c);
  // Delta 1 wraps 0xFFFF round to glyph 0.
  f.U16(1);
  for (Integer i = 0; i < segs; ++i) f.U16(0);
  TBlob t;
  t.U16(0).U16(1).U16(3).U16(1).U32(12).Bytes(f.B);
  return t.B;
}

}  // namespace

TBytes TestFontBytes(const std::vector<TTestTable>& Extra) {
  TBlob hmtx, glyf, loca;
  for (Integer g = 0; g < kTestGlyphs; ++g) {
    hmtx.U16(500 + 10 * g).U16(0);
    loca.U32(Cardinal(glyf.Pos()));
    // A 100-unit square.
    glyf.U16(1).U16(0).U16(0).U16(100).U16(100).U16(3).U16(0);
    glyf.B.insert(glyf.B.end(), {1, 1, 1, 1});
    // Coordinates are steps from the previous point, all x before all y: (0, 0), (100, 0), (100,
    // 100), (0, 100).
    glyf.U16(0).U16(100).U16(0).U16(-100 & 0xFFFF);
    glyf.U16(0).U16(0).U16(100).U16(0);
  }
  // One entry more than there are glyphs, because a glyph's length is the distance to the next
  // offset.
  loca.U32(Cardinal(glyf.Pos()));
  std::vector<TTestTable> tables = {{"head", TestHead(1, 1000)},
                                    {"hhea", TestHhea(kTestGlyphs)},
                                    {"maxp", TestMaxp(kTestGlyphs)},
                                    {"hmtx", hmtx.B},
                                    {"cmap", TestCmap()},
                                    {"loca", loca.B},
                                    {"glyf", glyf.B}};
  tables.insert(tables.end(), Extra.begin(), Extra.end());
  return BuildSfnt(0x00010000, tables);
}

std::unique_ptr<TOTFFont> TestFont(const std::vector<TTestTable>& Extra) {
  auto font = std::make_unique<TOTFFont>();
  font->LoadFromBytes(TestFontBytes(Extra));
  return font;
}

std::vector<Word> RunGlyphs(const THtLayout& Layout) {
  std::vector<Word> g;
  for (const THtLayoutGlyph& x : Layout.Glyphs) g.push_back(x.GlyphIndex);
  return g;
}
