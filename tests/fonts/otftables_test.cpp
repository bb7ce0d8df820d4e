#include <gtest/gtest.h>

#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_hmtx.h"
#include "fonts/otftables_maxp.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"
#include "tests/fonts/fonttestutil.h"

namespace {

// A simple glyph with one contour through the given absolute points, all on curve.
TBytes SimpleGlyph(std::vector<std::pair<int, int>> pts) {
  int x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
  for (auto [x, y] : pts) {
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  TOTFWriter W;
  W.S16(1);
  W.S16(SmallInt(x0));
  W.S16(SmallInt(y0));
  W.S16(SmallInt(x1));
  W.S16(SmallInt(y1));
  W.U16(Word(pts.size() - 1));
  W.U16(0);
  for (size_t i = 0; i < pts.size(); ++i) W.U8(1);
  int px = 0, py = 0;
  for (auto [x, y] : pts) W.S16(SmallInt(x - px)), px = x;
  for (auto [x, y] : pts) W.S16(SmallInt(y - py)), py = y;
  W.Align4();
  return W.Data();
}

// glyf and loca (long offsets) from glyph bytes; an empty entry is an empty glyph.
std::pair<TBytes, TBytes> GlyfLoca(const std::vector<TBytes>& glyphs) {
  TOTFWriter glyf, loca;
  for (const TBytes& g : glyphs) {
    loca.U32(Cardinal(glyf.Size()));
    glyf.Bytes(g);
  }
  loca.U32(Cardinal(glyf.Size()));
  return {glyf.Data(), loca.Data()};
}

TBytes Post2(std::vector<int> indexes, std::vector<std::string> own) {
  TOTFWriter W;
  W.U32(0x00020000);
  W.U32(0xFFF40000);  // italic angle -12
  W.S16(-100);
  W.S16(50);
  for (int i = 0; i < 5; ++i) W.U32(0);
  W.U16(Word(indexes.size()));
  for (int i : indexes) W.U16(Word(i));
  for (const std::string& s : own) {
    W.U8(uint8_t(s.size()));
    W.Bytes(s.data(), s.size());
  }
  return W.Data();
}

// Three glyphs: .notdef with an outline from (50, 10) to (450, 700), an empty
// space and "A" from (-20, -5) to (600, 720); two metrics.
TBytes MetricsFont(std::vector<TTestTable> extra = {}) {
  auto [glyf, loca] = GlyfLoca({SimpleGlyph({{50, 10}, {450, 10}, {450, 700}}), {},
                                SimpleGlyph({{-20, -5}, {600, -5}, {300, 720}, {0, 300}})});
  std::vector<TTestTable> t = {
      {"head", TestHead(1)},
      {"hhea", TestHhea(2)},
      {"maxp", TestMaxp(3)},
      {"loca", loca},
      {"glyf", glyf},
      {"hmtx", BE({{2, 500}, {2, 50}, {2, 250}, {2, 0}, {2, -20}})},
      {"post", Post2({0, 3, 258}, {"Alpha.alt"})},
  };
  for (TTestTable& e : extra) t.push_back(std::move(e));
  return BuildSfnt(0x00010000, t);
}

TEST(OTFTables, GlyphNamesAndAdvances) {
  TOTFFont font;
  font.LoadFromBytes(MetricsFont());
  struct {
    Integer glyph;
    const char16_t* name;
    Integer advance;
  } cases[] = {
      {0, u".notdef", 500}, {1, u"space", 250}, {2, u"Alpha.alt", 250},  // beyond numberOfHMetrics: the last
      {3, u"", 250},        {-1, u"", 250},     {65536 + 1, u"", 250},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(font.GetGlyphName(c.glyph), c.name) << c.glyph;
    EXPECT_EQ(font.GetAdvanceWidth(c.glyph), c.advance) << c.glyph;
  }
  EXPECT_EQ(font.GetAdvanceWidth(0x10000), 500);  // taken as 16-bit
  EXPECT_EQ(font.Post->italicAngle, 0xFFF40000u);
  EXPECT_EQ(font.Hmtx->LeftSideBearings, std::vector<SmallInt>{-20});

  TOTFFont bare;
  EXPECT_EQ(bare.GetGlyphName(0), u"");
  EXPECT_EQ(bare.GetAdvanceWidth(0), 0);
}

TEST(OTFTables, SaveRecomputesSummaries) {
  TOTFFont font;
  font.LoadFromBytes(MetricsFont({{"OS/2", BE({{2, 0}, {2, 1}})}}));
  const Int64 before = OTFTimeNow();
  const TBytes file = SaveSfnt(font);
  TOTFFont back;
  back.LoadFromBytes(file);

  // head: bounds over every glyph record including the empty one (so the origin
  // is inside), long offsets of the source become short ones.
  const TOTFFontHeaderTable& head = *back.Head;
  EXPECT_EQ(head.xMin, -20);
  EXPECT_EQ(head.yMin, -5);
  EXPECT_EQ(head.xMax, 600);
  EXPECT_EQ(head.yMax, 720);
  EXPECT_EQ(head.indexToLocFormat, 0);
  // A save marks the modification; the creation date stays the font's.
  EXPECT_GE(head.modified, before);
  EXPECT_LE(head.modified, before + 5);
  EXPECT_EQ(head.created, font.Head->created);
  EXPECT_EQ(back.Loca->UseShortOffsets, true);

  // hhea over every glyph with contours, each with its own advance and side
  // bearing: glyph 0 (500, 50, width 400) and glyph 2 beyond the metrics (the
  // last advance 250, lsb -20, width 620); the empty glyph 1 has no extent.
  const TOTFHHeaderTable& hhea = *back.Hhea;
  EXPECT_EQ(hhea.numberOfHMetrics, 2);
  EXPECT_EQ(hhea.advanceWidthMax, 500);
  EXPECT_EQ(hhea.minLeftSideBearing, -20);
  EXPECT_EQ(hhea.minRightSideBearing, -350);
  EXPECT_EQ(hhea.xMaxExtent, 600);

  const TOTFMaxProfileTable& maxp = *back.Maxp;
  EXPECT_EQ(maxp.numGlyphs, 3);
  EXPECT_EQ(maxp.maxPoints, 4);
  EXPECT_EQ(maxp.maxContours, 1);

  // OS/2 version 0: written with 96 bytes; xAvgCharWidth is the rounded mean of
  // every glyph's non-zero advance, the empty glyph and the tail included:
  // (500 + 250 + 250) / 3.
  EXPECT_EQ(TableBytes(file, "OS/2").size(), 96u);
  EXPECT_EQ(back.OS2->xAvgCharWidth, 333);

  // post: the glyph names survive as version 2.0, the font's own names after
  // the indexes (32 + 2 + 3 * 2 + 1 + 9 bytes).
  EXPECT_EQ(TableBytes(file, "post").size(), 50u);
  EXPECT_EQ(back.Post->version, 0x00020000u);
  EXPECT_EQ((std::vector<String>{back.GetGlyphName(0), back.GetGlyphName(1), back.GetGlyphName(2)}),
            (std::vector<String>{u".notdef", u"space", u"Alpha.alt"}));
  EXPECT_EQ(back.Post->italicAngle, 0xFFF40000u);
  // Without names the table is written as version 3.0, the header only.
  back.Post->glyphNameIndex.clear();
  EXPECT_EQ(TableBytes(SaveSfnt(back), "post").size(), 32u);
  EXPECT_EQ(back.Post->version, 0x00030000u);
  // The glyphs keep their bytes.
  EXPECT_EQ(back.Glyf->Glyphs[2].Data, font.Glyf->Glyphs[2].Data);
  EXPECT_TRUE(back.Glyf->Glyphs[1].Empty);
}

TEST(OTFTables, TableSizesByVersion) {
  struct {
    const char* tag;
    TBytes data;
    size_t saved;
  } cases[] = {
      {"OS/2", BE({{2, 1}}), 86},  {"OS/2", BE({{2, 3}}), 96},  {"OS/2", BE({{2, 4}}), 96},
      {"OS/2", BE({{2, 5}}), 100}, {"maxp", TestMaxp(1, 0x00005000), 6},
  };
  for (const auto& c : cases) {
    std::vector<TTestTable> t = {{"head", TestHead()}, {"hhea", TestHhea(1)}, {"loca", BE({{2, 0}, {2, 0}})}};
    if (std::string(c.tag) != "maxp") t.push_back({"maxp", TestMaxp(1)});
    t.push_back({c.tag, c.data});
    TOTFFont font;
    font.LoadFromBytes(BuildSfnt(0x00010000, t));
    EXPECT_EQ(TableBytes(SaveSfnt(font), c.tag).size(), c.saved) << c.tag << " " << c.data[1];
  }
}

TEST(OTFTables, GlyphRecordsAndShortOffsetThreshold) {
  // Glyphs totalling 64999 bytes (Data + 10 each) use short offsets, 65000 long.
  for (auto [total, shortOffsets] : {std::pair{64999, true}, std::pair{65000, false}}) {
    TOTFFont font;
    font.LoadFromBytes(MetricsFont());
    std::vector<TOTFGlyph>& g = font.Glyf->Glyphs;
    size_t sum = 0;
    for (const TOTFGlyph& x : g)
      if (!x.Empty) sum += x.Data.size() + 10;
    g[2].Data.resize(g[2].Data.size() + size_t(total) - sum, 0);
    EXPECT_EQ(font.Glyf->UsesShortOffsets(), shortOffsets);
    const TBytes file = SaveSfnt(font);
    TOTFFont back;
    back.LoadFromBytes(file);
    EXPECT_EQ(back.Head->indexToLocFormat, shortOffsets ? 0 : 1) << total;
    EXPECT_EQ(TableBytes(file, "loca").size(), shortOffsets ? 8u : 16u);
    // Empty glyphs take no room; every glyph starts on a 4-byte boundary.
    EXPECT_EQ(back.Loca->GlyphOffset(1), back.Loca->GlyphOffset(2));
    for (Integer i = 0; i < 4; ++i) EXPECT_EQ(back.Loca->GlyphOffset(i) % 4, 0u);
  }
}

TEST(OTFTables, DecodesPointsFromFlagsAndCoordinates) {
  // One contour of four points: flags with repeat counts and short and long
  // coordinates: x +10 (short, positive), -300 (long), 0 (same) and -5 (short,
  // negative); y 0 (same) for two points, then +20 and +20 (one repeated flag).
  TOTFGlyph g;
  g.NumberOfContours = 1;
  g.Data = {0, 3, 0, 0,
            0x13 | 0x20,  // on, x short positive, y same
            0x20,         // x long, y same
            0x3D, 0x00,   // on, x same, y short positive, repeat 0 (one point)
            0x07 | 0x20,  // on, x short negative, y short positive
            10, 0xFE, 0xD4, 5, 20, 20};
  g.Decode();
  ASSERT_EQ(g.Points.size(), 4u);
  EXPECT_EQ(g.Flags.size(), 5u);
  const int want[4][4] = {{10, 0, 1, 0}, {-300, 0, 0, 0}, {0, 20, 1, 0}, {-5, 20, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.Points[size_t(i)].X, want[i][0]) << i;
    EXPECT_EQ(g.Points[size_t(i)].Y, want[i][1]) << i;
    EXPECT_EQ(g.Points[size_t(i)].OnCurve, want[i][2]) << i;
    EXPECT_EQ(g.Points[size_t(i)].EndOfContour, want[i][3]) << i;
  }
}

TBytes NameTable(Word format, std::vector<std::tuple<int, int, int, int, TBytes>> records) {
  TOTFWriter W;
  W.U16(format);
  W.U16(Word(records.size()));
  const size_t headerSize = 6 + 12 * records.size() + (format == 1 ? 2 + 4 : 0);
  W.U16(Word(headerSize));
  TOTFWriter strings;
  for (auto& [p, e, l, id, s] : records) {
    W.U16(Word(p));
    W.U16(Word(e));
    W.U16(Word(l));
    W.U16(Word(id));
    W.U16(Word(s.size()));
    W.U16(Word(strings.Size()));
    strings.Bytes(s);
  }
  if (format == 1) {
    W.U16(1);  // one language tag, which the engine does not keep
    W.U16(4);
    W.U16(Word(strings.Size()));
    strings.Bytes(StrToUTF16BE(u"de"));
  }
  W.Bytes(strings.Data());
  return W.Data();
}

TEST(OTFTables, NameTableRenameAndRoundTrip) {
  const TBytes table = NameTable(0, {{3, 1, 1033, 1, StrToUTF16BE(u"Old")},
                                     {3, 1, 1033, 2, StrToUTF16BE(u"Bold")},
                                     {3, 1, 1033, 9, StrToUTF16BE(u"Designer")},
                                     {0, 3, 0, 1, StrToUTF16BE(u"Unicode")}});
  TOTFFont font;
  font.LoadFromBytes(BuildSfnt(0x00010000, {{"head", TestHead()}, {"hhea", TestHhea(1)}, {"maxp", TestMaxp(1)},
                                            {"loca", BE({{2, 0}, {2, 0}})}, {"name", table}}));
  ASSERT_NE(font.Name, nullptr);
  EXPECT_TRUE(font.Name->HasName(3, 9));
  EXPECT_FALSE(font.Name->HasName(1, 1));
  font.Name->Rename(u"Ж Font");
  TOTFFont back;
  back.LoadFromBytes(SaveSfnt(font));
  const TOTFNameTable& n = *back.Name;
  ASSERT_EQ(n.NameRecords.size(), 4u + 7 + 5);
  auto text = [&](size_t i) { return n.Strings[i]; };
  EXPECT_EQ(text(0), (TBytes{0x04, 0x16, 0, ' ', 0, 'F', 0, 'o', 0, 'n', 0, 't'}));  // U+0416 as 04 16
  EXPECT_EQ(text(1), StrToUTF16BE(u"Regular"));
  EXPECT_EQ(text(2), StrToUTF16BE(u"Designer"));
  EXPECT_EQ(text(3), StrToUTF16BE(u"Unicode"));  // other platforms are kept
  // The seven Macintosh names 0 to 6 follow, then the missing Windows ones.
  const char* mac[7] = {"Copyright(c)", "\x16 Font", "", "Corvanta", "\x16 Font", "Version 1.0", "\x16 Font"};
  for (size_t id = 0; id < 7; ++id) {
    const TOTFNameRecord& r = n.NameRecords[4 + id];
    EXPECT_EQ(r.platformID, 1);
    EXPECT_EQ(r.encodingID, 0);
    EXPECT_EQ(r.languageID, 0);
    EXPECT_EQ(r.nameID, id);
    EXPECT_EQ(text(4 + id), TBytes(mac[id], mac[id] + strlen(mac[id])));
  }
  const int windowsIds[5] = {0, 3, 4, 5, 6};
  for (size_t k = 0; k < 5; ++k) {
    const TOTFNameRecord& r = n.NameRecords[11 + k];
    EXPECT_EQ(r.platformID, 3);
    EXPECT_EQ(r.languageID, 1033);
    EXPECT_EQ(r.nameID, windowsIds[k]);
  }
  EXPECT_EQ(text(12), StrToUTF16BE(u"Corvanta"));
  // Offsets follow the strings in record order.
  EXPECT_EQ(n.stringOffset, 6 + 12 * 16);
  EXPECT_EQ(n.NameRecords[1].offset, 12);
}

TEST(OTFTables, NameTableFormat1KeepsItsFormatWithoutLanguageTags) {
  const TBytes table = NameTable(1, {{3, 1, 0x8000, 1, StrToUTF16BE(u"Name")}});
  TOTFFont font;
  font.LoadFromBytes(BuildSfnt(0x00010000, {{"head", TestHead()}, {"hhea", TestHhea(1)}, {"maxp", TestMaxp(1)},
                                            {"loca", BE({{2, 0}, {2, 0}})}, {"name", table}}));
  const TBytes saved = TableBytes(SaveSfnt(font), "name");
  EXPECT_EQ(saved, BE({{2, 1}, {2, 1}, {2, 8 + 12}, {2, 3}, {2, 1}, {2, 0x8000}, {2, 1}, {2, 8}, {2, 0}, {2, 0},
                       {1, 0}, {1, 'N'}, {1, 0}, {1, 'a'}, {1, 0}, {1, 'm'}, {1, 0}, {1, 'e'}}));
}

}  // namespace
