// CFF programs: INDEX and DICT reading, charsets, font dictionaries, and their
// damaged forms.
#include <gtest/gtest.h>

#include "fonts/cfffont.h"
#include "fonts/fonts_init.h"
#include "tests/fonts/cfftestutil.h"
#include "tests/fonts/fonttestutil.h"

namespace {

class CFFTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitFontTests();
    InitializeFonts();
  }
};

TEST_F(CFFTest, DictOperands) {
  struct {
    const char* what;
    TBytes bytes;
    double value;
  } cases[] = {
      {"28: signed 16-bit", {28, 0xFF, 0x38}, -200},
      {"29: signed 32-bit", {29, 0xFF, 0xFF, 0xFF, 0xFE}, -2},
      {"one byte", {139}, 0},
      {"247 first of the positive pairs", {247, 0}, 108},
      {"251 first of the negative pairs", {251, 0}, -108},
      {"real -2.5", {30, 0xE2, 0xA5, 0xFF}, -2.5},
      {"real 1E-3", {30, 0x1C, 0x3F}, 0.001},
      {"real 2.5E2, D ignored", {30, 0x2A, 0x5B, 0x2D, 0xFF}, 250},
  };
  for (const auto& c : cases) {
    TBytes dict = c.bytes;
    dict.push_back(17);
    TCFFDict d;
    TCFFFont::ParseDict(dict, d);
    ASSERT_EQ(d.size(), 1u) << c.what;
    EXPECT_EQ(d[0].Op, 17) << c.what;
    ASSERT_EQ(d[0].Operands.size(), 1u) << c.what;
    EXPECT_NEAR(d[0].Operands[0], c.value, 1e-6) << c.what;
  }
  // Two-byte operators, the last occurrence wins, operands without operator
  // belong to nothing, and a truncated operand reads zeros.
  TCFFDict d;
  TCFFFont::ParseDict({139 + 5, 12, 7, 139 + 1, 17, 139 + 2, 17, 139 + 9, 28, 0x01}, d);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].Op, 12 * 256 + 7);
  EXPECT_EQ(GetDictInt(d, 17, -1), 2);
  EXPECT_EQ(GetDictInt(d, 18, -1), -1);
  EXPECT_EQ(FindDictValue(d, 12 * 256 + 7)->Operands, std::vector<double>{5});
}

TEST_F(CFFTest, IndexOffsetSizes) {
  const std::vector<TBytes> entries = {{1, 2, 3}, {}, {4}, TBytes(300, 7)};
  for (int size = 2; size <= 4; ++size) {  // 305 bytes of entries need two
    TBytes data = BuildIndex(entries, size);
    data.push_back(0xAB);
    TCFFFont f;
    f.LoadCFF(TBytes(data.size(), 0));  // a copy budget for data of this size
    TOTFReader R(data);
    TPSSubroutines got;
    f.ReadIndex(R, got);
    EXPECT_EQ(got, entries) << size;
    EXPECT_EQ(R.U8(), 0xAB) << "the reader ends after the INDEX, size " << size;
  }
  TCFFFont f;
  f.LoadCFF(TBytes(64, 0));
  struct {
    const char* what;
    TBytes data;
    size_t entries, end;
  } cases[] = {
      {"count 0 is two bytes", {0, 0, 9}, 0, 2},
      {"offset size 5 reads nothing", {0, 1, 5, 0, 0, 0, 0, 1}, 0, 3},
      {"offsets cut short", {0, 200, 1, 1, 2}, 1, 6},
      {"offsets going back", {0, 2, 1, 1, 3, 2, 9, 9}, 2, 7},
  };
  for (const auto& c : cases) {
    TOTFReader R(c.data);
    TPSSubroutines got;
    f.ReadIndex(R, got);
    EXPECT_EQ(got.size(), c.entries) << c.what;
    EXPECT_EQ(R.Pos(), c.end) << c.what;
  }
}

TEST_F(CFFTest, ProgramFields) {
  TTestCFF spec;
  spec.Strings = {"Custom.alt", "My Family", "1.002"};
  spec.CharStrings = {TCS().Op(14), TCS().Op(14), TCS().Op(14), TCS().Op(14)};
  spec.Charset = {34, 391, 5000};  // "A", a custom name, an id without a string
  spec.TopExtra = {{0, {393}},
                   {3, {392}},
                   {12 * 256 + 7, {1.0 / 2048, 0, 0, 1.0 / 2048, 0, 0}},
                   {12 * 256 + 2, {-12}},
                   {12 * 256 + 1, {1}}};
  spec.PrivateExtra = {{20, {500}}, {21, {-30}}};
  TCFFFont f;
  f.LoadCFF(BuildCFF(spec));
  EXPECT_TRUE(f.FIsCFF);
  EXPECT_FALSE(f.FIsCIDFont);
  EXPECT_EQ(f.FFontName, u"TestFont");
  EXPECT_EQ(f.FVersion, u"1.002");
  EXPECT_EQ(f.FFamilyName, u"My Family");
  EXPECT_EQ(f.FWeight, u"");
  EXPECT_EQ(f.FItalicAngle, -12);
  EXPECT_EQ(f.FUnderlinePosition, -100);
  EXPECT_EQ(f.FUnderlineThickness, 50);
  EXPECT_TRUE(f.FIsFixedPitch);
  EXPECT_NEAR(f.FFontMatrix[0], 1.0 / 2048, 1e-9);
  EXPECT_EQ(f.FDefaultWidthX, 500);
  EXPECT_EQ(f.FNominalWidthX, -30);
  ASSERT_EQ(f.FCharset.size(), 4u);
  EXPECT_EQ(f.FCharset[1].Name, u"A");
  EXPECT_EQ(f.FCharset[1].Code, 0x41u);
  EXPECT_EQ(f.FCharset[2].Name, u"Custom.alt");
  EXPECT_EQ(f.FCharset[3].Name, u"5000");  // beyond the String INDEX
  EXPECT_EQ(f.FCharset[3].Code, 5031u);
  EXPECT_EQ(f.FindGlyph(u"Custom.alt"), 2);
  EXPECT_EQ(f.GetString(391), u"Custom.alt");
  EXPECT_EQ(f.GetString(394), u"");
  EXPECT_EQ(f.GetString(-1), u"");

  // A FontMatrix of five operands is ignored; without a charset the glyphs
  // take the ISO encoding map's names.
  spec.TopExtra = {{12 * 256 + 7, {1, 0, 0, 1, 0}}};
  spec.Charset.clear();
  TCFFFont g;
  g.LoadCFF(BuildCFF(spec));
  EXPECT_FLOAT_EQ(g.FFontMatrix[0], 0.001f);
  ASSERT_GT(g.FCharset.size(), 2u);
  EXPECT_EQ(g.FCharset[1].Name, u"space");
  EXPECT_EQ(g.FCharset[1].Code, 0x20u);
}

TEST_F(CFFTest, CharsetFormats) {
  struct {
    const char* what;
    TBytes charset;  // at the charset offset
    std::vector<String> names;
  } cases[] = {
      {"format 1 ranges", {1, 0, 34, 1, 0, 1, 1}, {u"", u"A", u"B", u"space", u"exclam"}},
      {"format 1 longer than the glyphs", {1, 0, 34, 200}, {u"", u"A", u"B", u"C", u"D"}},
      {"format 2 range", {2, 0, 66, 0, 3}, {u"", u"a", u"b", u"c", u"d"}},
      {"format 1 cut short", {1, 0, 34}, {u"", u"A"}},
      {"unknown format", {7}, {u""}},
  };
  for (const auto& c : cases) {
    // The charset at the end of the program.
    TTestCFF spec;
    spec.CharStrings = std::vector<TBytes>(5, TCS().Op(14));
    spec.TopExtra = {{15, {0}}};
    spec.TopExtra[0].second[0] = double(BuildCFF(spec).size());
    TBytes cff = BuildCFF(spec);
    cff.insert(cff.end(), c.charset.begin(), c.charset.end());
    TCFFFont f;
    f.LoadCFF(cff);
    std::vector<String> names;
    for (const TCFFCharsetEntry& e : f.FCharset) names.push_back(e.Name);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

// The encoding: each glyph's code by format 0 or 1, the high bit of the
// format announcing supplements (more codes of named glyphs, which Distiller
// writes for TeX fonts), and the predefined Standard encoding at offset 0.
TEST_F(CFFTest, EncodingFormats) {
  struct {
    const char* what;
    TBytes encoding;  // at the encoding offset; empty: offset 0
    std::vector<Word> codes;
    std::vector<std::pair<Byte, Word>> supplements;
    bool standard;
  } cases[] = {
      {"format 0", {0, 3, 65, 66, 97}, {0, 65, 66, 97}, {}, false},
      {"format 1 range", {1, 1, 65, 2}, {0, 65, 66, 67}, {}, false},
      {"format 1 with supplements", {0x81, 1, 65, 2, 2, 200, 0, 34, 201, 1, 135}, {0, 65, 66, 67},
       {{200, 34}, {201, 391}}, false},
      {"supplements cut short", {0x80, 1, 65, 1, 200, 0}, {0, 65}, {}, false},
      {"unknown format", {0x85, 1, 65, 1, 200, 0, 34}, {0}, {}, false},
      {"standard", {}, {}, {}, true},
  };
  for (const auto& c : cases) {
    TTestCFF spec;
    spec.CharStrings = std::vector<TBytes>(4, TCS().Op(14));
    spec.Strings = {"ogonek"};
    spec.TopExtra = {{16, {0}}};
    if (!c.encoding.empty()) spec.TopExtra[0].second[0] = double(BuildCFF(spec).size());
    TBytes cff = BuildCFF(spec);
    cff.insert(cff.end(), c.encoding.begin(), c.encoding.end());
    TCFFFont f;
    f.LoadCFF(cff);
    EXPECT_EQ(f.FGlyphCodes, c.codes) << c.what;
    EXPECT_EQ(f.FEncodingSupplements, c.supplements) << c.what;
    EXPECT_EQ(f.FStandardEncoding, c.standard) << c.what;
    if (!c.supplements.empty()) EXPECT_EQ(f.GetString(c.supplements[1].second), u"ogonek");
  }
}

TEST_F(CFFTest, FontDictionariesAndFDSelect) {
  // Two font dictionaries with their own Private DICTs and subroutines, chosen
  // by an FDSelect of format 3: glyphs 0 to 4 use the first, 5 on the second.
  TTestCFF spec;
  spec.CharStrings = std::vector<TBytes>(7, TCS().Op(14));
  spec.FontDicts = {{{{20, {100}}}, {{11}}, {{12 * 256 + 7, {1.0 / 64, 0, 0, 1.0 / 64, 0, 0}}}},
                    {{{20, {200}}, {21, {7}}}, {{11}, {11}}, {}}};
  spec.FDSelect = {3, 0, 2, 0, 0, 0, 0, 5, 1, 0, 7};
  TCFFFont f;
  f.LoadCFF(BuildCFF(spec));
  EXPECT_TRUE(f.FIsCIDFont);  // ROS
  ASSERT_EQ(f.FLocalSubrs.size(), 2u);
  EXPECT_EQ(f.GetLocalSubrs(4), &f.FLocalSubrs[0]);
  EXPECT_EQ(f.GetLocalSubrs(5), &f.FLocalSubrs[1]);
  EXPECT_EQ(f.GetLocalSubrs(6)->size(), 2u);
  Integer def = 0, nom = 0;
  f.GetPrivateWidths(2, def, nom);
  EXPECT_EQ((std::pair{def, nom}), (std::pair{100, 0}));
  f.GetPrivateWidths(6, def, nom);
  EXPECT_EQ((std::pair{def, nom}), (std::pair{200, 7}));
  EXPECT_NEAR(f.FFontMatrix[0], 1.0 / 64, 1e-9);  // the font dictionary's scale

  // Format 0 gives every glyph its own dictionary; an index without one gives
  // no subroutines; a later range wins over an earlier one starting before it.
  struct {
    const char* what;
    TBytes select;
    std::vector<Integer> subrCounts;  // per glyph, -1 for none
  } cases[] = {
      {"format 0", {0, 1, 0, 1, 0, 1, 0, 1}, {2, 1, 2, 1, 2, 1, 2}},
      {"index without a dictionary", {0, 9, 9, 0, 0, 0, 0, 0}, {-1, -1, 1, 1, 1, 1, 1}},
      {"ranges out of order", {3, 0, 2, 0, 3, 1, 0, 0, 0, 0, 7}, {1, 1, 1, 1, 1, 1, 1}},
      {"unknown format", {5}, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    spec.FDSelect = c.select;
    TCFFFont g;
    g.LoadCFF(BuildCFF(spec));
    std::vector<Integer> got;
    for (Integer glyph = 0; glyph < 7; ++glyph) {
      const TPSSubroutines* s = g.GetLocalSubrs(glyph);
      got.push_back(s ? Integer(s->size()) : -1);
    }
    EXPECT_EQ(got, c.subrCounts) << c.what;
  }
}

TEST_F(CFFTest, DamagedProgramsLoadWhatTheyHold) {
  TTestCFF spec;
  spec.CharStrings = {TCS().Op(14), TCS().N(10).N(20).Op(21).N(30).Op(6).Op(14)};
  spec.Charset = {34};
  const TBytes good = BuildCFF(spec);
  for (size_t cut = 0; cut < good.size(); cut += 3) {
    TCFFFont f;
    EXPECT_NO_THROW(f.LoadCFF(TBytes(good.begin(), good.begin() + cut))) << cut;
    EXPECT_LE(f.FCharStrings.size(), 2u);
  }
  // Every byte flipped in turn.
  for (size_t i = 0; i < good.size(); ++i) {
    TBytes bad = good;
    bad[i] ^= 0xFF;
    TCFFFont f;
    EXPECT_NO_THROW(f.LoadCFF(bad)) << i;
  }
}

}  // namespace
