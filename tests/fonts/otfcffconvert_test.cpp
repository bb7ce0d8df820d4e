// CFF programs converted to TrueType fonts: the tables built, advances, names,
// glyph names and the character map.
#include <gtest/gtest.h>

#include "draw/cmap.h"
#include "fonts/cfffont.h"
#include "fonts/fonts_init.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"
#include "tests/fonts/cfftestutil.h"
#include "tests/fonts/fonttestutil.h"

namespace {

class CFFConvertTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitFontTests();
    InitializeFonts();
  }
};

TBytes Box(int width) { return TCS().N(width).N(10).N(0).Op(21).N(100).N(200).N(-100).Op(6).Op(14); }

TEST_F(CFFConvertTest, TablesMetricsAndNames) {
  TTestCFF spec;
  spec.Strings = {"My.glyph", "Fam"};
  // .notdef with a width; A with a width; space without one (defaultWidthX);
  // a custom glyph drawn with nominalWidthX added.
  spec.CharStrings = {TCS().N(250).Op(14), Box(20), TCS().Op(14), Box(-5)};
  spec.Charset = {34, 1, 391};
  spec.TopExtra = {{12 * 256 + 7, {1.0 / 2048, 0, 0, 1.0 / 2048, 0, 0}}, {3, {392}}, {12 * 256 + 2, {-12}}};
  spec.PrivateExtra = {{20, {512}}, {21, {600}}};
  TCFFFont program;
  program.LoadCFF(BuildCFF(spec));
  program.FAscent = 1900;
  program.FDescent = 500;
  TOTFFont font;
  font.LoadFromCFF(program);

  std::vector<String> tags;
  for (Integer i = 0; i < font.TableCount(); ++i) tags.push_back(OTFTagToStr(font.Tables(i)->Tag));
  EXPECT_EQ(tags, (std::vector<String>{u"OS/2", u"glyf", u"head", u"hhea", u"hmtx", u"loca", u"maxp", u"name",
                                       u"post", u"cmap"}));
  EXPECT_TRUE(font.IsTrueType());
  EXPECT_EQ(font.FontName, u"TestFont");
  EXPECT_EQ(font.Head->unitsPerEm, 2048);
  EXPECT_EQ(font.Hhea->ascender, 1900);
  EXPECT_EQ(font.Hhea->descender, -500);
  EXPECT_EQ(font.OS2->usWinDescent, 500);
  EXPECT_EQ(font.OS2->usFirstCharIndex, 32);
  EXPECT_EQ(font.OS2->usLastCharIndex, 0x2039);

  // Advances: charstring width + nominalWidthX, else defaultWidthX.
  EXPECT_EQ((std::vector<Integer>{font.GetAdvanceWidth(0), font.GetAdvanceWidth(1), font.GetAdvanceWidth(2),
                                  font.GetAdvanceWidth(3)}),
            (std::vector<Integer>{850, 620, 512, 595}));
  // A width list wins, scaled to the units per em.
  program.FWidths = {0, 500};
  TOTFFont listed;
  listed.LoadFromCFF(program);
  EXPECT_EQ(listed.GetAdvanceWidth(1), 1024);
  EXPECT_EQ(listed.GetAdvanceWidth(0), 850);

  // Names on both platforms, with the fallbacks.
  const TOTFNameTable& name = *font.Name;
  ASSERT_EQ(name.NameRecords.size(), 14u);
  const std::vector<std::string> mac = {"Copyright(c)", "Fam", "Regular", "Vellumary", "Fam", "4.6", "TestFont"};
  for (size_t id = 0; id < 7; ++id) {
    EXPECT_EQ(name.Strings[id], TBytes(mac[id].begin(), mac[id].end())) << id;
    EXPECT_EQ(name.NameRecords[7 + id].platformID, 3);
    EXPECT_EQ(name.Strings[7 + id], StrToUTF16BE(UTF8ToString(mac[id]))) << id;
  }

  // Glyph names: standard Macintosh names by their index, the others as the
  // table's own; saved as version 2.0.
  EXPECT_EQ(font.GetGlyphName(1), u"A");
  EXPECT_EQ(font.Post->glyphNameIndex, (std::vector<Word>{0, 36, 3, 258}));
  EXPECT_EQ(font.Post->italicAngle, Cardinal(-12 * 65536));
  TOTFFont back;
  back.LoadFromBytes(SaveSfnt(font));
  EXPECT_EQ((std::vector<String>{back.GetGlyphName(0), back.GetGlyphName(1), back.GetGlyphName(2),
                                 back.GetGlyphName(3)}),
            (std::vector<String>{u".notdef", u"A", u"space", u"My.glyph"}));
  EXPECT_EQ(back.GetAdvanceWidth(3), 595);
  EXPECT_EQ(ChecksumFault(SaveSfnt(back)), "");

  // The outline and its side bearing.
  const TOTFGlyph& a = font.Glyf->Glyphs[1];
  EXPECT_EQ((std::vector<int>{a.XMin, a.YMin, a.XMax, a.YMax}), (std::vector<int>{10, 0, 110, 200}));
  EXPECT_EQ(a.LeftSideBearing, 10);
  EXPECT_TRUE(font.Glyf->Glyphs[2].Empty);
}

TEST_F(CFFConvertTest, UnitsPerEmFromTheFontMatrix) {
  struct {
    std::vector<double> matrix;
    Word unitsPerEm;
  } cases[] = {
      {{}, 1000}, {{1.0 / 2048, 0, 0, 1.0 / 2048, 0, 0}, 2048}, {{0, 0, 0, 0, 0, 0}, 1000},
      {{-0.001, 0, 0, 0.001, 0, 0}, 1000}, {{1e-9, 0, 0, 1e-9, 0, 0}, 1000},
  };
  for (const auto& c : cases) {
    TTestCFF spec;
    spec.CharStrings = {TCS().Op(14)};
    if (!c.matrix.empty()) spec.TopExtra = {{12 * 256 + 7, c.matrix}};
    TCFFFont program;
    program.LoadCFF(BuildCFF(spec));
    TOTFFont font;
    font.LoadFromCFF(program);
    EXPECT_EQ(font.Head->unitsPerEm, c.unitsPerEm) << (c.matrix.empty() ? 0 : c.matrix[0]);
  }
}

TEST_F(CFFConvertTest, CharacterMaps) {
  TTestCFF spec;
  spec.CharStrings = std::vector<TBytes>(4, TCS().Op(14));
  const TBytes program = BuildCFF(spec);  // no charset: the ISO rows name the glyphs
  THtCMap toUnicode;
  toUnicode.AddRec(1, 2, 0x3041);
  toUnicode.AddRec(3, 3, 0x20AC);
  toUnicode.FillMap();

  auto mapping = [](TCFFFont& program) {
    TOTFFont font;
    font.LoadFromCFF(program);
    std::vector<std::pair<Cardinal, Word>> m;
    for (Cardinal c = 1; c < 0xFFFF; ++c)
      if (const Word g = font.Cmap->CharToGlyph(c)) m.push_back({c, g});
    return m;
  };
  // From the charset: codes of the glyph names; 9 becomes U+2002.
  TCFFFont charset;
  charset.LoadCFF(program);
  charset.FCharset = {{0, u""}, {0x41, u"A"}, {9, u"tab"}, {0x42, u"B"}};
  EXPECT_EQ(mapping(charset), (std::vector<std::pair<Cardinal, Word>>{{0x41, 1}, {0x42, 3}, {0x2002, 2}}));
  // A CID-keyed charset through the ToUnicode map; a code 0 takes the code list.
  TCFFFont cid;
  cid.LoadCFF(program);
  cid.FIsCIDFont = true;
  cid.FToUnicode = &toUnicode;
  cid.FCharset = {{0, u"0"}, {1, u"1"}, {7, u"7"}, {3, u"3"}};
  cid.FGlyphCodes = {0, 0, 0x44, 0};
  EXPECT_EQ(mapping(cid), (std::vector<std::pair<Cardinal, Word>>{{0x44, 2}, {0x20AC, 3}, {0x3041, 1}}));
  // Only a code list.
  TCFFFont codes;
  codes.LoadCFF(program);
  codes.FCharset.clear();
  codes.FGlyphCodes = {0, 0x61, 0x62, 0x63};
  EXPECT_EQ(mapping(codes), (std::vector<std::pair<Cardinal, Word>>{{0x61, 1}, {0x62, 2}, {0x63, 3}}));
  // Only a ToUnicode map: its ranges in order from glyph 0.
  TCFFFont ranges;
  ranges.LoadCFF(program);
  ranges.FCharset.clear();
  ranges.FToUnicode = &toUnicode;
  EXPECT_EQ(mapping(ranges), (std::vector<std::pair<Cardinal, Word>>{{0x20AC, 2}, {0x3042, 1}}));
  // Nothing: the final segment alone.
  TCFFFont nothing;
  nothing.LoadCFF(program);
  nothing.FCharset.clear();
  TOTFFont font;
  font.LoadFromCFF(nothing);
  ASSERT_NE(font.Cmap->Format4, nullptr);
  EXPECT_EQ(font.Cmap->Format4->SegmentCount(), 1);
}

}  // namespace
