// TrueType programs as PDF files embed them, completed from their PDF font:
// the Unicode cmap from a symbol map or a ToUnicode map, and the tables such
// programs lack.
#include <gtest/gtest.h>

#include "draw/basefont.h"
#include "draw/cmap.h"
#include "fonts/fonts_init.h"
#include "fonts/fontservice.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "rtl/streams.h"
#include "tests/fonts/fonttestutil.h"

namespace {

class TTestPDFFont : public THtBaseFont {
 public:
  THtCMap Map;
  bool HasMap = true;
  THtCMap* ToUnicode() override { return HasMap ? &Map : nullptr; }
};

class PDFRepair : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitFontTests();
    InitializeFonts();
  }
};

// Every glyph the Unicode subtable maps, by code.
std::vector<std::pair<Integer, Integer>> Mapped(TOTFFont& Font) {
  std::vector<std::pair<Integer, Integer>> out;
  TCMAPFormat4Table* s = Font.Cmap->Format4;
  for (Cardinal c = 1; c < 0xFFFF; ++c)
    if (const Word g = s->CharToGlyph(c)) out.push_back({Integer(c), g});
  return out;
}

TEST_F(PDFRepair, SymbolMapBecomesUnicodeWithGlyphsInsideTheFont) {
  REQUIRE_FONT(path, "truetype/dejavu/DejaVuSans.ttf");
  TOTFFont font;
  font.LoadFromFile(path);
  const Integer glyphs = Integer(font.Glyf->Glyphs.size());
  font.Cmap->Format4->PlatformID = 3;
  font.Cmap->Format4->EncodingID = 0;
  TTestPDFFont pdf;
  pdf.FirstChar = 0;  // codes are glyph ids
  // Overlapping ranges: each code once, the first range's value; a range
  // running past the glyph count keeps only the glyphs the font has.
  pdf.Map.AddRec(10, 12, 0x41);
  pdf.Map.AddRec(11, 11, 0x5A);
  pdf.Map.AddRec(Word(glyphs - 1), Word(glyphs + 5), 0x100);
  pdf.Map.FillMap();
  font.RepairPDFFont(pdf);
  EXPECT_EQ(Mapped(font), (std::vector<std::pair<Integer, Integer>>{{0x41, 10}, {0x42, 11}, {0x43, 12}, {0x100, glyphs - 1}}));
  EXPECT_EQ(font.Cmap->Format4->PlatformID, 0);
  EXPECT_EQ(font.Cmap->Format4->EncodingID, 3);
  EXPECT_FALSE(font.Cmap->HasFormat(6));
  EXPECT_FALSE(font.Cmap->HasFormat(12));
  EXPECT_EQ(font.FindTable(OTFTag("DSIG")), nullptr);

  // Saved and read again, the map holds; both records are written.
  TOTFFont again;
  again.LoadFromBytes(SaveSfnt(font));
  EXPECT_EQ(again.Cmap->CharToGlyph(0x42), 11);
  EXPECT_EQ(again.Cmap->SubtableCount(), 2);
}

TEST_F(PDFRepair, MissingTablesAndCmapFromToUnicode) {
  REQUIRE_FONT(path, "truetype/dejavu/DejaVuSans.ttf");
  TOTFFont font;
  font.LoadFromFile(path);
  const Integer glyphs = Integer(font.Glyf->Glyphs.size());
  for (Cardinal tag : {OTFTag("cmap"), OTFTag("OS/2"), OTFTag("post"), OTFTag("name"), OTFTag("DSIG")}) font.DeleteTable(tag);
  TTestPDFFont pdf;
  pdf.FontName = u"Embedded";
  pdf.Ascent = 800;
  pdf.Descent = -200;
  pdf.FirstChar = 30;
  pdf.Map.AddRec(32, 34, 0x20);  // glyphs 2 to 4
  pdf.Map.AddRec(20, 25, 0x60);  // below FirstChar: no glyph
  pdf.Map.AddRec(Word(glyphs + 20), Word(glyphs + 40), 0x3000);  // cut to the font's last glyph
  pdf.Map.FillMap();
  font.RepairPDFFont(pdf);
  EXPECT_EQ(Mapped(font), (std::vector<std::pair<Integer, Integer>>{
                              {0x20, 2}, {0x21, 3}, {0x22, 4}, {0x3000, glyphs - 10}, {0x3001, glyphs - 9},
                              {0x3002, glyphs - 8}, {0x3003, glyphs - 7}, {0x3004, glyphs - 6}, {0x3005, glyphs - 5},
                              {0x3006, glyphs - 4}, {0x3007, glyphs - 3}, {0x3008, glyphs - 2}, {0x3009, glyphs - 1}}));
  ASSERT_NE(font.OS2, nullptr);
  EXPECT_EQ(font.OS2->version, 4);
  EXPECT_EQ(font.OS2->usWinAscent, Word(font.Hhea->ascender));
  EXPECT_EQ(font.OS2->ulUnicodeRange1, 0x80000001u);
  ASSERT_NE(font.Name, nullptr);
  EXPECT_TRUE(font.Name->HasName(3, 3));
  EXPECT_NE(font.Post, nullptr);

  // The repaired font saves with valid checksums and reads back.
  const TBytes file = SaveSfnt(font);
  EXPECT_EQ(ChecksumFault(file), "");
  TOTFFont again;
  again.LoadFromBytes(file);
  EXPECT_EQ(again.Cmap->CharToGlyph(0x21), 3);
}

TEST_F(PDFRepair, ServiceMakesWOFFOfTheRepairedProgram) {
  REQUIRE_FONT(path, "truetype/dejavu/DejaVuSans.ttf");
  TOTFFont source;
  source.LoadFromFile(path);
  source.DeleteTable(OTFTag("cmap"));
  const TBytes program = SaveSfnt(source);
  TTestPDFFont pdf;
  pdf.HasMap = false;
  IPtr<IHtFontService> service = THtCanvasMeta::FontService();
  ASSERT_TRUE(service);
  EXPECT_TRUE(dynamic_cast<THtFontService*>(service.get()));
  const TBytes woff = service->PDFFonttoWOFF(program, &pdf);
  TOTFFont font;
  TBytesStream in(woff);
  font.LoadFromWOFFStream(in);
  EXPECT_EQ(font.Glyf->Glyphs.size(), source.Glyf->Glyphs.size());
  ASSERT_NE(font.Cmap, nullptr);
  // Garbage is the loader's error, and the temporary font goes with it.
  EXPECT_ANY_THROW(service->PDFFonttoWOFF(TBytes{1, 2, 3}, &pdf));
}

}  // namespace
