/*
 * Builds small fonts in memory from hand-written table bytes, loads them through TOTFFont, and
 * checks the results field by field or byte by byte after saving as sfnt, WOFF or CSS. SmallFont
 * supplies the TrueType base for most tests, which add tables to it, patch offsets and lengths, or
 * cut the bytes short. WOFFDirectory and FamilyName read results back for the tests that need
 * them. Damaged input has to end in EHtFontException or in a usable font, and overlapping ranges
 * must not multiply the amount of data copied. The last test works on a real font from disk
 * instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/htzip.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "fonts/otftables_layout.h"
#include "fonts/otftables_maxp.h"
#include "fonts/otftables_hhea.h"
#include "fonts/otftables_name.h"
#include "fonts/otftables_os2.h"
#include "fonts/otftables_post.h"
#include "rtl/base64.h"
#include "tests/fonts/cfftestutil.h"
#include "tests/fonts/fonttestutil.h"

namespace {

class OTFFontTest : public ::testing::Test {
 protected:
  void SetUp() override { InitFontTests(); }
};

// A small TrueType font: two glyphs, a (3,1) format 4 map of "A", names, and
// the extra tables given.
TBytes SmallFont(std::vector<TTestTable> extra = {}) {
  // The offsets below depend on each other. The loca entries are halved byte offsets, so 0, 0, 17
  // make glyph 0 empty and give glyph 1 bytes 0 to 34, exactly the length of glyf. The cmap delta
  // of 1 - 65 turns code 65 into glyph 1, and the closing 0xFFFF segment has delta 1, which wraps
  // to glyph 0.
  std::vector<TTestTable> t = {
      {"head", TestHead()},
      {"hhea", TestHhea(2)},
      {"maxp", TestMaxp(2)},
      {"loca", BE({{2, 0}, {2, 0}, {2, 17}})},
      {"glyf", BE({{2, 1}, {2, 10}, {2, 0}, {2, 500}, {2, 700}, {2, 3}, {2, 0}, {1, 1}, {1, 1}, {1, 1}, {1, 1},
                   {2, 10}, {2, 490}, {2, 0}, {2, -490}, {2, 0}, {2, 0}, {2, 700}, {2, 0}})},
      {"hmtx", BE({{2, 600}, {2, 0}, {2, 520}, {2, 10}})},
      {"cmap", BE({{2, 0}, {2, 1}, {2, 3}, {2, 1}, {4, 12}, {2, 4}, {2, 32}, {2, 0}, {2, 4}, {2, 4}, {2, 1},
                   {2, 0}, {2, 65}, {2, 0xFFFF}, {2, 0}, {2, 65}, {2, 0xFFFF}, {2, Word(1 - 65)}, {2, 1}, {2, 0},
                   {2, 0}})},
  };
  // Extra tables go behind the seven basic ones, so without extras cmap is the last table of the
  // file. The truncation test depends on that.
  for (TTestTable& e : extra) t.push_back(std::move(e));
  return BuildSfnt(0x00010000, t);
}

TEST_F(OTFFontTest, SavedFileLayout) {
  TOTFFont font;
  // Thirteen tables go in, seven basic and six extra. FFTM is the one that must not survive
  // loading, which leaves the twelve counted below.
  font.LoadFromBytes(SmallFont({{"zzzz", TBytes{1, 2, 3}}, {"FFTM", TBytes(28, 7)}, {"OS/2", TBytes(96, 0)},
                                {"post", BE({{4, 0x00030000}, {4, 0}, {2, 0}, {2, 0}, {4, 0}, {4, 0}, {4, 0},
                                             {4, 0}, {4, 0}})},
                                {"name", BE({{2, 0}, {2, 0}, {2, 6}})},
                                {"GDEF", TBytes{9, 8, 7, 6, 5}}}));
  EXPECT_EQ(font.TableCount(), 12);  // FFTM dropped
  EXPECT_EQ(font.FindTable(OTFTag("FFTM")), nullptr);
  const TBytes file = SaveSfnt(font);
  const std::vector<TSfntTable> dir = ReadDirectory(file);
  ASSERT_EQ(dir.size(), 12u);
  EXPECT_EQ(TOTFReader(file).Sub(4, 8).U16(), 12);
  // The three search fields follow from the table count. The largest power of two not above 12 is
  // 8, so searchRange is 8 * 16 = 128, entrySelector is log2(8) = 3 and rangeShift is 12 * 16 -
  // 128 = 64. They start at byte 6, after the version and the count.
  TOTFReader H(file);
  H.Seek(6);
  EXPECT_EQ(H.U16(), 128);  // searchRange
  EXPECT_EQ(H.U16(), 3);    // entrySelector
  EXPECT_EQ(H.U16(), 64);   // rangeShift
  EXPECT_EQ(ChecksumFault(file), "");
  for (size_t i = 0; i < dir.size(); ++i) {
    EXPECT_EQ(dir[i].Offset % 4, 0u);
    if (i) {
      EXPECT_LT(dir[i - 1].Tag, dir[i].Tag) << "directory sorted by tag";
    }
  }
  // Table data in save order, no padding after the last table.
  std::vector<TSfntTable> byOffset = dir;
  // The directory is ordered by tag, which says nothing about where the data lie. Sorting a copy
  // by offset recovers the physical order of the tables.
  std::sort(byOffset.begin(), byOffset.end(), [](auto& a, auto& b) { return a.Offset < b.Offset; });
  std::vector<String> order;
  for (auto& t : byOffset) order.push_back(OTFTagToStr(t.Tag));
  EXPECT_EQ(order, (std::vector<String>{u"OS/2", u"cmap", u"head", u"hhea", u"maxp", u"name", u"hmtx", u"glyf",
                                        u"loca", u"post", u"zzzz", u"GDEF"}));
  // GDEF is last and has 5 bytes, so any padding to a multiple of four would leave the file 3
  // bytes longer than the end of the table.
  EXPECT_EQ(byOffset.back().Offset + byOffset.back().Length, file.size());
  // Unknown tables come back byte for byte.
  EXPECT_EQ(TableBytes(file, "zzzz"), (TBytes{1, 2, 3}));
  EXPECT_EQ(TableBytes(file, "GDEF"), (TBytes{9, 8, 7, 6, 5}));
}

TEST_F(OTFFontTest, RequiredTables) {
  const TBytes head = TestHead(), hhea = TestHhea(1), maxp = TestMaxp(1), loca = BE({{2, 0}, {2, 0}});
  const TBytes cff = {1, 0, 4, 1};
  // Each TrueType case leaves out one table and expects that table in the message. The empty case
  // fixes which name is reported when everything is absent: maxp. The two OTTO cases show that
  // neither loca nor, when a CFF table is present, maxp and head are demanded there.
  struct {
    const char* what;
    Cardinal version;
    std::vector<TTestTable> tables;
    const char* missing;  // nullptr: loads
  } cases[] = {
      {"empty", 0, {}, "maxp"},
      {"TrueType without maxp", 0x00010000, {{"head", head}, {"hhea", hhea}, {"loca", loca}}, "maxp"},
      {"TrueType without head", 0x00010000, {{"maxp", maxp}, {"hhea", hhea}, {"loca", loca}}, "head"},
      {"TrueType without loca", 0x00010000, {{"maxp", maxp}, {"head", head}, {"hhea", hhea}}, "loca"},
      {"OTTO without loca", 0x4F54544F, {{"maxp", maxp}, {"head", head}, {"hhea", hhea}}, nullptr},
      {"CFF-flavoured without maxp or head", 0x4F54544F, {{"CFF ", cff}}, nullptr},
  };
  for (const auto& c : cases) {
    TOTFFont font;
    // The case without tables passes zero bytes, not a header with a table count of zero.
    const TBytes bytes = c.tables.empty() ? TBytes() : BuildSfnt(c.version, c.tables);
    if (!c.missing) {
      EXPECT_NO_THROW(font.LoadFromBytes(bytes)) << c.what;
      continue;
    }
    // The message has to be compared as well as the type, so the exception is caught by hand.
    // Reaching the line after the load means nothing was thrown, and that is recorded as a failure
    // without ending the loop.
    try {
      font.LoadFromBytes(bytes);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EHtFontException& e) {
      EXPECT_EQ(e.Message(), u"Required table " + Latin1ToString(c.missing) + u" not found in font file") << c.what;
    }
  }
}

TEST_F(OTFFontTest, OTTOFontBecomesTrueTypeAndKeepsItsTables) {
  InitializeFonts();
  TTestCFF spec;
  // Glyph 0 only sets a width of 500. In glyph 1 the 600 before the two move arguments is the
  // width, the move stays at (0, 0), and the alternating line operator goes 100 right, 200 up and
  // 100 back. That gives the box 0, 0, 100, 200 and the advance 600 expected further down.
  spec.CharStrings = {TCS().N(500).Op(14), TCS().N(600).N(0).N(0).Op(21).N(100).N(200).N(-100).Op(6).Op(14)};
  spec.Charset = {34};  // A
  // One record for platform 3, language 1033, name ID 1. The strings start at 18, which is 6
  // header bytes plus one 12-byte record, and hold "TX" in big-endian UTF-16.
  const TBytes name = BE({{2, 0}, {2, 1}, {2, 18}, {2, 3}, {2, 1}, {2, 1033}, {2, 1}, {2, 4}, {2, 0}, {1, 0},
                          {1, 'T'}, {1, 0}, {1, 'X'}});
  TBytes os2(96, 0);
  os2[4] = 0x02, os2[5] = 0xBC;  // usWeightClass 700
  // This map covers U+263A only, while the charset names glyph 1 "A". If loading rebuilt the map
  // from glyph names, 0x41 would be found and 0x263A would not, so the two lookups below tell the
  // cases apart.
  const TBytes cmap = BE({{2, 0}, {2, 1}, {2, 3}, {2, 1}, {4, 12}, {2, 4}, {2, 32}, {2, 0}, {2, 4}, {2, 4}, {2, 1},
                          {2, 0}, {2, 0x263A}, {2, 0xFFFF}, {2, 0}, {2, 0x263A}, {2, 0xFFFF}, {2, Word(1 - 0x263A)},
                          {2, 1}, {2, 0}, {2, 0}});
  TBytes hhea = TestHhea(0);
  hhea[4] = 0x03, hhea[5] = 0x20;  // ascender 800
  // The font's own header and post values (italic angle -15.3, a fixed pitch,
  // its own underline, lowestRecPPEM 16, a creation date) are kept.
  const TBytes head = BE({{2, 1}, {2, 0}, {4, 0x00028000}, {4, 0x12345678}, {4, 0x5F0F3CF5}, {2, 0x000B},
                          {2, 1000}, {8, 3500000000}, {8, 3600000000}, {2, -5}, {2, -6}, {2, 7}, {2, 8}, {2, 1},
                          {2, 16}, {2, 2}, {2, 0}, {2, 0}});
  // A 16.16 fixed-point value: -15.3 * 65536 is -1002700.8, cut to -1002700. The step through the
  // signed type comes first because converting a negative double straight to an unsigned type is
  // undefined.
  const Cardinal italic = Cardinal(Integer(-15.3 * 65536));
  const TBytes post = BE({{4, 0x00030000}, {4, italic}, {2, -75}, {2, 30}, {4, 1}, {4, 0}, {4, 0}, {4, 0}, {4, 0}});
  TOTFFont font;
  font.LoadFromBytes(BuildSfnt(0x4F54544F, {{"CFF ", BuildCFF(spec)}, {"head", head},
                                            {"maxp", TestMaxp(2, 0x5000)}, {"hhea", hhea}, {"name", name},
                                            {"OS/2", os2}, {"cmap", cmap}, {"GSUB", TBytes{0, 1, 0, 0}},
                                            {"kern", TBytes{0, 0, 0, 0}}, {"GDEF", TBytes{1, 2, 3}},
                                            {"DSIG", TBytes{0, 0, 0, 1}}, {"post", post}}));
  // The CFF program has been turned into glyf and loca during loading, not at save time. DSIG is
  // absent from the list below, as is "CFF ", and the CFF link is null.
  EXPECT_TRUE(font.IsTrueType());
  std::vector<String> tags;
  for (Integer i = 0; i < font.TableCount(); ++i) tags.push_back(OTFTagToStr(font.Tables(i)->Tag));
  EXPECT_EQ(tags, (std::vector<String>{u"OS/2", u"glyf", u"head", u"hhea", u"hmtx", u"loca", u"maxp", u"name",
                                       u"post", u"cmap", u"GSUB", u"kern", u"GDEF"}));
  EXPECT_EQ(font.CFF, nullptr);
  EXPECT_NE(font.GSUB, nullptr);
  EXPECT_NE(font.Kern, nullptr);
  // The font's own map (here U+263A to glyph 1), names and OS/2 data.
  EXPECT_EQ(font.Cmap->CharToGlyph(0x263A), 1);
  EXPECT_EQ(font.Cmap->CharToGlyph(0x41), 0);
  EXPECT_EQ(font.Name->Strings, (std::vector<TBytes>{{0, 'T', 0, 'X'}}));
  EXPECT_EQ(font.OS2->usWeightClass, 700);
  EXPECT_EQ(font.Hhea->ascender, 800);
  EXPECT_EQ(font.GetGlyphName(1), u"A");
  EXPECT_EQ(font.GetAdvanceWidth(1), 600);

  // Saved and loaded again: TrueType with the glyph names and the kept tables.
  TOTFFont back;
  // The second load shows that the converted state is really written out and not just held in
  // memory.
  back.LoadFromBytes(SaveSfnt(font));
  EXPECT_TRUE(back.IsTrueType());
  EXPECT_EQ(back.Glyf->GlyphCount(), 2);
  EXPECT_EQ(back.GetGlyphName(1), u"A");
  // The source post table was version 3.0, which stores no glyph names. The converted font must
  // write 2.0, or the name "A" taken from the charset would be lost in the file.
  EXPECT_EQ(back.Post->version, 0x00020000u);
  ASSERT_NE(back.FindTable(OTFTag("GDEF")), nullptr);
  EXPECT_EQ(static_cast<TOTFUnknownTable*>(back.FindTable(OTFTag("GDEF")))->Data, (TBytes{1, 2, 3}));
  EXPECT_EQ(back.FindTable(OTFTag("DSIG")), nullptr);
  const TOTFPostScriptTable& p = *back.Post;
  EXPECT_EQ(std::tuple(p.italicAngle, p.underlinePosition, p.underlineThickness, p.isFixedPitch),
            std::tuple(italic, SmallInt(-75), SmallInt(30), 1u));
  // head: all but what the new outlines define (bounds, loca format), the
  // checksum and the modification time.
  const TOTFFontHeaderTable& h = *back.Head;
  EXPECT_EQ(std::tuple(h.fontRevision, h.flags, h.unitsPerEm, h.created, h.macStyle, h.lowestRecPPEM,
                       h.fontDirectionHint),
            std::tuple(0x00028000u, Word(0x000B), Word(1000), Int64(3500000000), Word(1), Word(16), SmallInt(2)));
  // The source header claimed -5, -6, 7, 8. The box now comes from the converted outline of glyph
  // 1.
  EXPECT_EQ(std::tuple(h.xMin, h.yMin, h.xMax, h.yMax), std::tuple(SmallInt(0), SmallInt(0), SmallInt(100),
                                                                   SmallInt(200)));
  EXPECT_NE(h.modified, 3600000000);

  // An "OTTO" font without a CFF program stays as it is.
  TOTFFont plain;
  plain.LoadFromBytes(BuildSfnt(0x4F54544F, {{"head", TestHead()}, {"maxp", TestMaxp(3, 0x5000)},
                                             {"hhea", TestHhea(0)}}));
  EXPECT_FALSE(plain.IsTrueType());
  EXPECT_EQ(TableBytes(SaveSfnt(plain), "maxp"), TestMaxp(3, 0x5000));  // version 0.5 keeps its 6 bytes
}

TEST_F(OTFFontTest, CutOrLyingFilesAreRefusedNamingTheTable) {
  InitializeFonts();
  const TBytes whole = SmallFont();
  // SmallFont's tables in file order: head, hhea, maxp, loca, glyf, hmtx, cmap.
  auto font = [](const char* Tag, TBytes Data) {
    std::vector<TTestTable> t = {
        {"head", TestHead()}, {"hhea", TestHhea(2)}, {"maxp", TestMaxp(2)}, {"loca", BE({{2, 0}, {2, 0}, {2, 17}})},
        {"glyf", TableBytes(SmallFont(), "glyf")}, {"hmtx", BE({{2, 600}, {2, 0}, {2, 520}, {2, 10}})},
        {"cmap", TableBytes(SmallFont(), "cmap")}};
    for (TTestTable& e : t)
      if (std::string(e.Tag) == Tag) e.Data = std::move(Data);
    return BuildSfnt(0x00010000, t);
  };
  TTestCFF spec;
  spec.CharStrings = {TCS().N(500).Op(14), TCS().N(600).Op(14)};
  // The CFF program has two glyphs while maxp counts 50.
  const TBytes otto = BuildSfnt(0x4F54544F, {{"CFF ", BuildCFF(spec)}, {"head", TestHead()},
                                             {"maxp", TestMaxp(50, 0x5000)}, {"hhea", TestHhea(0)}});
  // The messages are compared in full. The one for the CFF program has two spaces because the tag
  // itself is "CFF " with a trailing space. The cut by one byte hits cmap because it is last and
  // its 44 bytes need no padding. The loca entry 40 means byte 80, far past the 34 bytes of glyf.
  struct {
    const char* what;
    TBytes bytes;
    const char16_t* message;  // nullptr: loads
  } cases[] = {
      {"whole", whole, nullptr},
      {"last table cut by a byte", TBytes(whole.begin(), whole.end() - 1),
       u"Table cmap runs past the end of the font file"},
      {"cut inside the directory", TBytes(whole.begin(), whole.begin() + 40),
       u"Font file ends inside its table directory"},
      {"cut inside the header", TBytes(whole.begin(), whole.begin() + 7), u"Font file ends inside its table directory"},
      {"loca points past glyf", font("loca", BE({{2, 0}, {2, 0}, {2, 40}})), u"Table loca points past the end of glyf"},
      {"maxp counts more glyphs than loca holds", font("maxp", TestMaxp(100)),
       u"Table loca holds 2 of the font's 100 glyphs"},
      {"hmtx without the second glyph", font("hmtx", BE({{2, 600}, {2, 0}})),
       u"Table hmtx holds 1 of the font's 2 glyphs"},
      {"CFF program with fewer glyphs than maxp counts", otto, u"Table CFF  holds 2 of the font's 50 glyphs"},
      // Damaged but readable: the second glyph's outline is cut short (its
      // coordinates missing); the font loads with what reads.
      {"glyph outline cut", font("loca", BE({{2, 0}, {2, 0}, {2, 12}})), nullptr},
  };
  for (const auto& c : cases) {
    TOTFFont f;
    if (!c.message) {
      EXPECT_NO_THROW(f.LoadFromBytes(c.bytes)) << c.what;
      // Both loadable cases must still report two glyphs. With a last loca entry of 12 the second
      // glyph has 24 bytes, enough for its 14 leading bytes, 4 flags and three of the four x
      // values, but for no y value.
      EXPECT_EQ(f.Glyf ? f.Glyf->GlyphCount() : 0, 2) << c.what;
      continue;
    }
    try {
      f.LoadFromBytes(c.bytes);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EHtFontException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
}

TEST_F(OTFFontTest, LinksAndDeleteTable) {
  TOTFFont font;
  font.LoadFromBytes(SmallFont({{"kern", TBytes{0, 0, 0, 0}}, {"DSIG", TBytes{0, 0, 0, 1}}}));
  ASSERT_NE(font.Kern, nullptr);
  // The kern link points to a table that is kept as raw bytes, so a non-null link does not mean
  // the contents were parsed.
  EXPECT_TRUE(font.Kern->Is<TOTFUnknownTable>());
  EXPECT_NE(font.Cmap, nullptr);
  EXPECT_EQ(font.OS2, nullptr);
  font.DeleteTable(OTFTag("DSIG"));
  font.DeleteTable(OTFTag("cmap"));
  // Deleting a tag that is not in the font has to be harmless.
  font.DeleteTable(OTFTag("none"));
  EXPECT_EQ(font.FindTable(OTFTag("DSIG")), nullptr);
  EXPECT_EQ(font.Cmap, nullptr);  // no dangling link to the freed table
  EXPECT_EQ(font.TableCount(), 7);
  // Saving must also work with the cmap table gone and its link null.
  EXPECT_NO_THROW(SaveSfnt(font));
  font.SetTrueType(false);
  // The flavour is held in sfntVersion: this value spells "OTTO". Switching it back makes
  // IsTrueType true again.
  EXPECT_EQ(font.sfntVersion, 0x4F54544Fu);
  font.SetTrueType(true);
  EXPECT_TRUE(font.IsTrueType());
}

// One WOFF directory record without its checksum. CompLength equal to OrigLength means the table
// is stored as it is, and a smaller CompLength means zlib data.
struct TWOFFEntry {
  Cardinal Tag, Offset, CompLength, OrigLength;
};

// Reads the directory straight from the bytes, independent of the loader under test. The table
// count is at byte 12, after signature, flavour and length, and the 20-byte records follow the
// 44-byte header.
std::vector<TWOFFEntry> WOFFDirectory(const TBytes& File) {
  TOTFReader R(File);
  R.Seek(12);
  std::vector<TWOFFEntry> d(R.U16());
  R.Seek(44);
  for (TWOFFEntry& e : d) {
    e.Tag = R.U32();
    e.Offset = R.U32();
    e.CompLength = R.U32();
    e.OrigLength = R.U32();
    // Skips the original checksum so that the reader stands at the next record.
    R.U32();
  }
  return d;
}

TEST_F(OTFFontTest, WOFFStoresTablesCompressedOnlyWhenThatHelps) {
  TBytes random(300);
  uint32_t x = 12345;
  // A fixed linear congruential sequence gives the same bytes on each run and platform, since
  // uint32_t arithmetic wraps. The bytes are too irregular for deflate to shrink, which the table
  // cccc needs.
  for (uint8_t& b : random) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
  TOTFFont font;
  font.LoadFromBytes(SmallFont({{"aaaa", TBytes(255, 0)}, {"bbbb", TBytes(256, 0)}, {"cccc", random}}));
  const TBytes woff = SaveWOFF(font);
  TOTFReader H(woff);
  EXPECT_EQ(H.U32(), 0x774F4646u);
  EXPECT_EQ(H.U32(), 0x00010000u);
  EXPECT_EQ(H.U32(), woff.size());
  EXPECT_EQ(woff.size() % 4, 0u);
  // The decoded size is 12 header bytes, 16 for each directory record, and the table lengths
  // rounded up to four. For example 255 becomes (255 + 3) / 4 * 4 = 256.
  Cardinal total = 12 + 16 * Cardinal(font.TableCount());
  for (const TWOFFEntry& e : WOFFDirectory(woff)) {
    total += (e.OrigLength + 3) / 4 * 4;
    EXPECT_EQ(e.Offset % 4, 0u);
    if (e.Tag == OTFTag("aaaa")) {
      // 255 zero bytes would shrink well but are expected uncompressed, while 256 are expected
      // compressed. Together the two tables pin the size from which compression is tried.
      EXPECT_EQ(e.CompLength, 255u);
    } else if (e.Tag == OTFTag("bbbb")) {
      EXPECT_LT(e.CompLength, e.OrigLength);
    } else if (e.Tag == OTFTag("cccc")) {
      // Here the size is sufficient but compression gains nothing, so the table is stored as it
      // is.
      EXPECT_EQ(e.CompLength, e.OrigLength);
    }
  }
  H.Seek(16);
  EXPECT_EQ(H.U32(), total);  // totalSfntSize
  // origChecksum and head's adjustment hold for the sfnt the file decodes to.
  EXPECT_EQ(ChecksumFault(WOFFToSfnt(woff)), "");

  // Read back, also with a signature that is not "wOFF".
  for (bool badSignature : {false, true}) {
    TBytes copy = woff;
    // Loading is expected to succeed whatever the first byte of the signature is.
    if (badSignature) copy[0] = 'x';
    TOTFFont back;
    TBytesStream S(copy);
    back.LoadFromWOFFStream(S);
    const TBytes file = SaveSfnt(back);
    EXPECT_EQ(TableBytes(file, "bbbb"), TBytes(256, 0));
    EXPECT_EQ(TableBytes(file, "cccc"), random);
    EXPECT_EQ(back.Cmap->CharToGlyph(65), 1);
  }
}

TEST_F(OTFFontTest, DamagedWOFFRaisesFontException) {
  TBytes random(3000);
  uint32_t x = 99;
  for (uint8_t& b : random) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
  TOTFFont font;
  font.LoadFromBytes(SmallFont({{"bbbb", TBytes(4096, 0)}, {"cccc", random}}));
  const TBytes woff = SaveWOFF(font);
  const std::vector<TWOFFEntry> dir = WOFFDirectory(woff);
  // An index into the directory, not the order in which tables were added. The scan ends because
  // bbbb was put into the font above.
  size_t packed = 0;  // directory index of the compressed table
  while (dir[packed].Tag != OTFTag("bbbb")) ++packed;
  // Writes a big-endian 32-bit value at a byte position. The bytes are taken by value, so the
  // caller's file stays intact and each case carries exactly one change.
  auto patch32 = [](TBytes b, size_t pos, Cardinal v) {
    for (int i = 0; i < 4; ++i) b[pos + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    return b;
  };
  // Start of the record of bbbb. The offset is at +4 within a record, compLength at +8 and
  // origLength at +12.
  const size_t rec = 44 + 20 * packed;
  // The origLength cases change the promise, not the data: the stream still inflates to 4096
  // bytes, and both 4100 and 4095 must be refused. Setting the first record's origLength to 1
  // makes its compLength the larger of the two.
  struct {
    const char* what;
    TBytes bytes;
  } cases[] = {
      {"truncated header", TBytes(woff.begin(), woff.begin() + 30)},
      {"truncated directory", TBytes(woff.begin(), woff.begin() + 60)},
      {"offset beyond the file", patch32(woff, rec + 4, Cardinal(woff.size()))},
      {"compLength beyond the file", patch32(woff, rec + 8, 0x7FFFFFF0)},
      {"compLength above origLength", patch32(woff, rec + 8, dir[packed].OrigLength + 1)},
      {"inflates short of origLength", patch32(woff, rec + 12, dir[packed].OrigLength + 4)},
      {"inflates beyond origLength", patch32(woff, rec + 12, dir[packed].OrigLength - 1)},
      {"stored table with a smaller origLength", patch32(woff, 44 + 12, 1)},
  };
  for (const auto& c : cases) {
    TOTFFont back;
    TBytesStream S(c.bytes);
    EXPECT_THROW(back.LoadFromWOFFStream(S), EHtFontException) << c.what;
  }
  // Every record pointing at the same stored table: together they claim more
  // bytes than the file has.
  TBytes overlap = woff;
  size_t stored = 0;  // the incompressible table, stored as it is
  while (dir[stored].Tag != OTFTag("cccc")) ++stored;
  // Each record is valid on its own, with equal lengths and a range inside the file. Only the sum
  // gives it away: nine records of 3000 bytes claim 27000 from a file that holds little more than
  // 3000.
  for (size_t i = 0; i < dir.size(); ++i) {
    overlap = patch32(overlap, 44 + 20 * i + 4, dir[stored].Offset);
    overlap = patch32(overlap, 44 + 20 * i + 8, dir[stored].CompLength);
    overlap = patch32(overlap, 44 + 20 * i + 12, dir[stored].CompLength);
  }
  {
    TOTFFont back;
    TBytesStream S(overlap);
    EXPECT_THROW(back.LoadFromWOFFStream(S), EHtFontException);
  }
  // Damaged compressed data fail as the font, naming the table, whatever the
  // decompressor finds wrong.
  auto flip = [&](size_t at, uint8_t mask) {
    TBytes b = woff;
    b[at] ^= mask;
    return b;
  };
  TBytes garbage = woff;
  for (Cardinal i = 0; i < dir[packed].CompLength; ++i) garbage[dir[packed].Offset + i] = 0xFF;
  size_t plain = 0;  // the incompressible table, stored as it is
  while (dir[plain].Tag != OTFTag("cccc")) ++plain;
  // Each case fails at a different stage. The flipped header bit changes the zlib method from 8 to
  // 9, so the stream is refused at once, while the last byte belongs to the check value and is
  // compared only after all data have been inflated. Raising origLength to 3004 makes the stored
  // random bytes look compressed.
  struct {
    const char* what;
    TBytes bytes;
  } zlibCases[] = {
      {"not zlib data", garbage},
      {"flipped header byte", flip(dir[packed].Offset, 0x01)},
      {"flipped check value", flip(dir[packed].Offset + dir[packed].CompLength - 1, 0x40)},
      {"stored table with a larger origLength", patch32(woff, 44 + 20 * plain + 12, dir[plain].CompLength + 4)},
  };
  for (const auto& c : zlibCases) {
    TOTFFont back;
    TBytesStream S(c.bytes);
    try {
      back.LoadFromWOFFStream(S);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EHtFontException& e) {
      // The first letter of the description selects the expected tag: only the case that begins
      // with "s" damages cccc, the others damage bbbb.
      EXPECT_NE(ToUTF8(e.Message()).find(c.what[0] == 's' ? "cccc" : "bbbb"), std::string::npos) << c.what;
    } catch (const Exception& e) {
      ADD_FAILURE() << c.what << ": " << ToUTF8(e.ClassName());
    }
  }
}

TEST_F(OTFFontTest, CSSFontFaceCarriesTheWOFFBytes) {
  TOTFFont font;
  font.LoadFromBytes(SmallFont({{"bbbb", TBytes(2000, 1)}}));
  const String css = font.AsCSSFontFace(u"My Font");
  const String head = u"@font-face {font-family: 'My Font'; src:url('data:font/woff;base64,";
  const String tail = u"') format('woff');}";
  // Both ends are asserted fatally because the base64 text is later cut out by their lengths. The
  // text is also searched for line breaks, which would end a quoted CSS string.
  ASSERT_EQ(css.substr(0, head.size()), head);
  ASSERT_EQ(css.substr(css.size() - tail.size()), tail);
  EXPECT_EQ(css.find(u'\n'), String::npos);
  EXPECT_EQ(css.find(u'\r'), String::npos);
  const TBytes woff = DecodeBase64(css.substr(head.size(), css.size() - head.size() - tail.size()));
  TOTFFont back;
  TBytesStream S(woff);
  back.LoadFromWOFFStream(S);
  EXPECT_EQ(back.TableCount(), font.TableCount());
}

// Gives the name with ID 1 on platform 3, or an empty string if there is none. Strings runs
// parallel to NameRecords, so the index of the record is also the index of its bytes.
String FamilyName(TOTFFont& font) {
  for (size_t i = 0; i < font.Name->NameRecords.size(); ++i)
    if (font.Name->NameRecords[i].nameID == 1 && font.Name->NameRecords[i].platformID == 3) {
      const TBytes& b = font.Name->Strings[i];
      return UTF16BEToString(b.data(), b.size());
    }
  return String();
}

TEST_F(OTFFontTest, ClassConverters) {
  const TBytes name = BE({{2, 0}, {2, 1}, {2, 18}, {2, 3}, {2, 1}, {2, 1033}, {2, 1}, {2, 4}, {2, 0}, {1, 0},
                          {1, 'O'}, {1, 0}, {1, 'k'}});
  const TBytes ttf = SmallFont({{"name", name}});
  // An empty new name keeps the existing name table with its single record. A given name replaces
  // it with a table of 14 records. Going back to TTF always renames, which shows that the second
  // conversion does not depend on the first.
  for (const String& newName : {String(), String(u"Renamed")}) {
    const TBytes woff = TOTFFont::TTFtoWOFF(ttf, newName);
    TOTFFont viaWoff;
    TBytesStream S(woff);
    viaWoff.LoadFromWOFFStream(S);
    EXPECT_EQ(FamilyName(viaWoff), newName.empty() ? u"Ok" : newName);
    EXPECT_EQ(viaWoff.Name->NameRecords.size(), newName.empty() ? 1u : 14u);

    TOTFFont viaTtf;
    viaTtf.LoadFromBytes(TOTFFont::WOFFtoTTF(woff, u"Again"));
    EXPECT_EQ(FamilyName(viaTtf), u"Again");
    EXPECT_EQ(viaTtf.Cmap->CharToGlyph(65), 1);
  }
}

// Directories, name records and glyph offsets that point many times at the same
// large range: what is copied stays within a small multiple of the file.
TEST_F(OTFFontTest, OverlappingRangesReadABoundedAmount) {
  const TBytes big(1 << 20, 0x41);
  std::vector<TTestTable> tables = {{"head", TestHead(1)}, {"hhea", TestHhea(1)}, {"maxp", TestMaxp(3000)}};
  // Every glyph from 0 to the end of the glyf table.
  TOTFWriter loca;
  // Long loca offsets alternate between 0 and the full size. Even glyphs therefore span the whole
  // table and odd ones run backwards from its end to 0. Copying the 1500 large ranges one by one
  // would take 1500 MiB.
  for (int i = 0; i <= 3000; ++i) loca.U32(i % 2 ? Cardinal(big.size()) : 0);
  tables.push_back({"loca", loca.Data()});
  tables.push_back({"glyf", TBytes(big.size(), 0)});
  // 3000 name records, each the whole string area.
  TOTFWriter name;
  name.U16(0);
  name.U16(3000);
  // The string area starts behind the records at 6 + 36000 = 36006, which still fits the 16-bit
  // field. The records all have length 0xFFFF and offset 0, about 196 MB if each were copied in
  // full.
  name.U16(6 + 12 * 3000);
  for (int i = 0; i < 3000; ++i) {
    name.U16(3), name.U16(1), name.U16(1033), name.U16(Word(i)), name.U16(0xFFFF), name.U16(0);
  }
  name.Bytes(TBytes(0xFFFF, 0));
  tables.push_back({"name", name.Data()});
  TBytes file = BuildSfnt(0x00010000, tables);
  TOTFFont font;
  font.LoadFromBytes(file);
  size_t glyphBytes = 0, nameBytes = 0;
  for (const TOTFGlyph& g : font.Glyf->Glyphs) glyphBytes += g.Data.size();
  for (const TBytes& s : font.Name->Strings) nameBytes += s.size();
  // All glyphs together may hold no more than one copy of the table.
  EXPECT_LE(glyphBytes, big.size());
  // The lower limit shows that shared strings are still allowed up to a point. With a table of
  // 36006 + 65535 = 101541 bytes the upper limit is 1791733, room for 27 full strings.
  EXPECT_GT(nameBytes, 0xFFFFu);
  EXPECT_LE(nameBytes, 17u * font.Name->Length + 65536);

  // 2000 directory records for one large unknown table.
  std::vector<TTestTable> many = {{"head", TestHead()}, {"hhea", TestHhea(1)}, {"maxp", TestMaxp(1)},
                                  {"loca", BE({{2, 0}, {2, 0}})}, {"zzzz", big}};
  TBytes dirFile = BuildSfnt(0x00010000, many);
  TOTFWriter W;
  W.Bytes(dirFile.data(), 4);
  W.U16(2004);
  W.Zeros(6);
  // Copies the four ordinary records once and then repeats the fifth, zzzz, for the other 2000
  // entries.
  for (int i = 0; i < 2004; ++i) W.Bytes(dirFile.data() + 12 + 16 * std::min(i, 4), 16);
  TBytes hostile = W.Data();
  const size_t shift = 16 * 1999;  // the table data moved behind the longer directory
  hostile.insert(hostile.end(), dirFile.begin() + 12 + 16 * 5, dirFile.end());
  // The directory has grown by 2004 - 5 = 1999 records, so the data lie 31984 bytes further on.
  // The offset, at +8 in an sfnt record, is read from the file before its four bytes are
  // overwritten.
  for (int i = 0; i < 2004; ++i) {
    const size_t p = 12 + 16 * size_t(i) + 8;
    const Cardinal off = TOTFReader(hostile).Sub(p, 4).U32() + Cardinal(shift);
    for (int k = 0; k < 4; ++k) hostile[p + size_t(k)] = uint8_t(off >> (24 - 8 * k));
  }
  TOTFFont manyTables;
  manyTables.LoadFromBytes(hostile);
  size_t kept = 0;
  for (Integer i = 0; i < manyTables.TableCount(); ++i)
    if (auto* t = dynamic_cast<TOTFUnknownTable*>(manyTables.Tables(i))) kept += t->Data.size();
  // The repeated records still count as tables. The limit applies to the bytes they hold, not to
  // their number.
  EXPECT_EQ(manyTables.TableCount(), 2004);
  EXPECT_LE(kept, 2 * hostile.size() + 65536);
}

// Truncated and corrupted fonts load or raise, and never read outside their bytes
// (the sanitizer builds watch this).
TEST_F(OTFFontTest, HostileInputNeverCrashes) {
  REQUIRE_FONT(path, "truetype/dejavu/DejaVuSans.ttf");
  TFileStream F(path, fmOpenRead);
  TBytes good(size_t(F.Size()));
  F.ReadBuffer(good.data(), Int64(good.size()));
  // Each attempt uses a new font and also saves it if it loads, since a half-readable font could
  // still fail when written. Only EHtFontException is accepted, and other exceptions escape and
  // fail the test.
  auto attempt = [](const TBytes& b) {
    TOTFFont font;
    try {
      font.LoadFromBytes(b);
      SaveSfnt(font);
    } catch (const EHtFontException&) {
    }
  };
  // The cuts fall one byte short of the 12-byte header, right behind it, and at growing depths up
  // to one missing byte. The font has to be longer than 5000 bytes for the fixed positions to be
  // valid.
  for (size_t cut : {size_t(0), size_t(11), size_t(12), size_t(100), size_t(400), size_t(5000), good.size() / 2,
                     good.size() - 1})
    attempt(TBytes(good.begin(), good.begin() + Integer(cut)));
  // The offset or length of each parsed table pointing outside the file.
  const Word n = Word(good[4] << 8 | good[5]);
  const std::vector<String> parsed = {u"cmap", u"head", u"hhea", u"hmtx", u"maxp",
                                      u"name", u"post", u"loca", u"glyf", u"OS/2"};
  for (size_t rec = 12; rec < 12 + 16 * size_t(n); rec += 16) {
    if (std::find(parsed.begin(), parsed.end(), OTFTagToStr(TOTFReader(good).Sub(rec, 4).U32())) == parsed.end())
      continue;
    // Offset and length are replaced one at a time. The value is chosen close to 2^32 so that a
    // 32-bit sum wraps: 0xFFFFFFF0 + 0x20 gives 0x10, which would pass a careless comparison with
    // the file size.
    for (size_t field : {rec + 8, rec + 12})
      for (Cardinal v : {0xFFFFFFF0u}) {
        TBytes b = good;
        for (int i = 0; i < 4; ++i) b[field + size_t(i)] = uint8_t(v >> (24 - 8 * i));
        attempt(b);
      }
  }
}

}  // namespace
