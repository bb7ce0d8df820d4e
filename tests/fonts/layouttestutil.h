// Builders of the shaping tests: small fonts with a character map, metrics, glyph
// outlines and GSUB, GPOS and kern tables made from the records below.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/otffont.h"
#include "tests/fonts/fonttestutil.h"

// The characters of the test fonts; glyph g + 1 stands for kTestChars[g], glyph 0
// is .notdef. Every glyph advances 500 + 10 x its index and is a 100-unit square
// at (0, 0); glyphs from kTestChars.size() + 1 up to kTestGlyphs - 1 are spare
// (ligatures, alternates) and have no character. A constant, so that test files'
// own constants may name glyphs with TG whatever order their initialisers run in.
inline constexpr std::u16string_view kTestChars = u"abcdfilxyAVT \u0301\u0628\u05D0\u0627()[\u221A";
constexpr int kTestGlyphs = 40;
Word TG(Char C);  // the glyph of a test character

// Big-endian writer with offsets filled in later.
class TBlob {
 public:
  TBytes B;
  size_t Pos() const { return B.size(); }
  TBlob& U16(Integer V);
  TBlob& U32(Cardinal V);
  TBlob& Tag(const char* T);
  TBlob& Bytes(const TBytes& Data);
  // Writes V at a place already written.
  void Put16(size_t At, Integer V);
};

TBytes Coverage1(const std::vector<Word>& Glyphs);
TBytes Coverage2(const std::vector<std::array<Word, 2>>& Ranges);  // {start, end}

// A lookup subtable or coverage placed after a fixed header: Head is written with a
// 0 where each child's offset goes (at the given positions), then the children.
TBytes WithChildren(TBlob Head, const std::vector<std::pair<size_t, TBytes>>& Children);

struct TTestLookup {
  Word Type;
  std::vector<TBytes> Subtables;
};
struct TTestFeature {
  const char* Tag;
  std::vector<Word> Lookups;
};
struct TTestScript {
  const char* Tag;
  std::vector<Word> Features;  // of its default language system
};
// A GSUB or GPOS table.
TBytes LayoutTable(const std::vector<TTestScript>& Scripts, const std::vector<TTestFeature>& Features,
                   const std::vector<TTestLookup>& Lookups);

// A format 0 kern subtable (coverage 1 unless given) with the pairs sorted.
struct TTestKernPair {
  Word Left, Right;
  SmallInt Value;
};
TBytes KernSubtable(std::vector<TTestKernPair> Pairs, Word Coverage = 1);
TBytes KernTable(const std::vector<TBytes>& Subtables);

// A TrueType font of the test glyphs with the extra tables ({"GSUB", bytes} ...).
TBytes TestFontBytes(const std::vector<TTestTable>& Extra);
std::unique_ptr<TOTFFont> TestFont(const std::vector<TTestTable>& Extra);

// Glyph indexes of a run.
std::vector<Word> RunGlyphs(const struct THtLayout& Layout);
