#include <gtest/gtest.h>

#include <map>
#include <random>

#include "draw/cmap.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "tests/fonts/fonttestutil.h"

namespace {

struct TSub {
  int Platform, Encoding;
  TBytes Data;
};

// A cmap table with one record per subtable, data in the given order.
TBytes CmapTable(const std::vector<TSub>& subs) {
  TOTFWriter W;
  W.U16(0);
  W.U16(Word(subs.size()));
  size_t offset = 4 + 8 * subs.size();
  for (const TSub& s : subs) {
    W.U16(Word(s.Platform));
    W.U16(Word(s.Encoding));
    W.U32(Cardinal(offset));
    offset += s.Data.size();
  }
  for (const TSub& s : subs) W.Bytes(s.Data);
  return W.Data();
}

// A format 4 subtable from segments {start, end, delta, rangeOffset} and an array.
TBytes Format4(const std::vector<std::array<int, 4>>& segs, const std::vector<int>& array = {}) {
  TOTFWriter W;
  const size_t n = segs.size();
  W.U16(4);
  W.U16(Word(16 + 8 * n + 2 * array.size()));
  W.U16(0);
  W.U16(Word(2 * n));
  const TOTFSearchFields sf = OTFSearchFields(Cardinal(n), 2);
  W.U16(sf.SearchRange);
  W.U16(sf.EntrySelector);
  W.U16(sf.RangeShift);
  for (auto& s : segs) W.U16(Word(s[1]));
  W.U16(0);
  for (auto& s : segs) W.U16(Word(s[0]));
  for (auto& s : segs) W.U16(Word(s[2]));
  for (auto& s : segs) W.U16(Word(s[3]));
  for (int g : array) W.U16(Word(g));
  return W.Data();
}

// A font holding only the minimum tables and the given cmap.
std::unique_ptr<TOTFFont> FontWithCmap(const TBytes& cmap) {
  auto font = std::make_unique<TOTFFont>();
  font->LoadFromBytes(BuildSfnt(0x00010000, {{"head", TestHead()}, {"hhea", TestHhea(1)}, {"maxp", TestMaxp(1)},
                                             {"loca", BE({{2, 0}, {2, 0}})}, {"cmap", cmap}}));
  return font;
}

// Every mapping a subtable answers over the 16-bit codes.
std::map<Cardinal, Word> Mapping(TCMAPFormatTable* s, Cardinal last = 0xFFFF) {
  std::map<Cardinal, Word> m;
  for (Cardinal c = 0; c <= last; ++c)
    if (const Word g = s->CharToGlyph(c)) m[c] = g;
  return m;
}

TBytes SubtableBytes(TCMAPFormatTable* s) {
  TOTFWriter W;
  s->Save(W);
  return W.Data();
}

const TBytes kFormat0 = [] {
  TBytes b = BE({{2, 0}, {2, 262}, {2, 0}});
  b.resize(262, 0);
  b[6 + 65] = 7;
  b[6 + 255] = 9;
  return b;
}();
const TBytes kFormat6 = BE({{2, 6}, {2, 16}, {2, 0}, {2, 0x40}, {2, 3}, {2, 5}, {2, 0}, {2, 6}});
const TBytes kFormat8 = [] {
  TBytes b = BE({{2, 8}, {2, 0}, {4, 8208 + 12}, {4, 0}});
  b.resize(12 + 8192, 0);
  const TBytes rest = BE({{4, 1}, {4, 0x10000}, {4, 0x10005}, {4, 3}});
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}();
const TBytes kFormat10 = BE({{2, 10}, {2, 0}, {4, 24}, {4, 0}, {4, 0x10400}, {4, 2}, {2, 11}, {2, 12}});
const TBytes kFormat12 = BE({{2, 12}, {2, 0}, {4, 40}, {4, 0}, {4, 2}, {4, 0x41}, {4, 0x43}, {4, 10},
                             {4, 0x1F600}, {4, 0x1F601}, {4, 70000}});
const TBytes kFormat13 = BE({{2, 13}, {2, 0}, {4, 28}, {4, 0}, {4, 1}, {4, 0x3000}, {4, 0x3004}, {4, 33}});
const TBytes kFormat14 = BE({{2, 14}, {4, 10 + 11 + 8}, {4, 1}, {3, 0xFE00}, {4, 21}, {4, 0}, {4, 1}, {3, 0x41},
                             {1, 0}});
const TBytes kFormat2 = BE({{2, 2}, {2, 10}, {2, 0}, {2, 1}, {2, 2}});

TEST(OTFCmap, SubtableFormats) {
  struct {
    const char* what;
    TBytes data;
    std::map<Cardinal, Word> mapping;
    Word lastChar;
  } cases[] = {
      {"format 0", kFormat0, {{65, 7}, {255, 9}}, 0},
      {"format 6", kFormat6, {{0x40, 5}, {0x42, 6}}, 0x42},
      {"format 8", kFormat8, {}, 0},
      {"format 10", kFormat10, {{0x10400, 11}, {0x10401, 12}}, 0},
      {"format 12", kFormat12,
       {{0x41, 10}, {0x42, 11}, {0x43, 12}, {0x1F600, Word(70000)}, {0x1F601, Word(70001)}}, 0},
      {"format 13", kFormat13, {{0x3000, 33}, {0x3001, 33}, {0x3002, 33}, {0x3003, 33}, {0x3004, 33}}, 0},
      {"format 14", kFormat14, {}, 0},
      {"format 2", kFormat2, {}, 0},
  };
  for (const auto& c : cases) {
    auto font = FontWithCmap(CmapTable({{3, 10, c.data}}));
    ASSERT_EQ(font->Cmap->SubtableCount(), 1) << c.what;
    TCMAPFormatTable* s = font->Cmap->Subtables(0);
    EXPECT_EQ(Mapping(s, 0x1FFFF), c.mapping) << c.what;
    EXPECT_EQ(s->GetLastChar(), c.lastChar) << c.what;
    EXPECT_EQ(s->GlyphToChar(c.mapping.empty() ? 1 : c.mapping.begin()->second), 0) << c.what;
    // Written back byte for byte, through a whole save too.
    EXPECT_EQ(SubtableBytes(s), c.data) << c.what;
    auto back = FontWithCmap(TableBytes(SaveSfnt(*font), "cmap"));
    EXPECT_EQ(back->Cmap->Subtables(0)->Format, s->Format) << c.what;
    EXPECT_EQ(Mapping(back->Cmap->Subtables(0), 0x1FFFF), c.mapping) << c.what;
  }
}

TEST(OTFCmap, TableQueriesAndLinks) {
  auto font = FontWithCmap(CmapTable({{1, 0, kFormat6},
                                      {3, 1, Format4({{0x42, 0x43, 100 - 0x42, 0}, {0xFFFF, 0xFFFF, 1, 0}})},
                                      {3, 10, kFormat12}}));
  TOTFCMAPTable& cmap = *font->Cmap;
  EXPECT_EQ(cmap.Format6, cmap.Subtables(0));
  EXPECT_EQ(cmap.Format4, cmap.Subtables(1));
  EXPECT_EQ(cmap.Format12, cmap.Subtables(2));
  EXPECT_EQ(cmap.Format0, nullptr);
  EXPECT_TRUE(cmap.HasFormat(4));
  EXPECT_EQ(cmap.FindFormat(13), nullptr);
  // CharToGlyph asks the last subtable first, GlyphToChar the first.
  EXPECT_EQ(cmap.CharToGlyph(0x42), 11);   // format 12 wins over format 4 and 6
  EXPECT_EQ(cmap.CharToGlyph(0x40), 5);    // only format 6 has it
  EXPECT_EQ(cmap.GlyphToChar(100), 0x42);  // only format 4 answers GlyphToChar
  EXPECT_EQ(cmap.GlyphToChar(0), 0xFFFF);  // the final segment maps 0xFFFF to glyph 0
  EXPECT_EQ(cmap.GetLastChar(), 0x42);     // format 6 is first and answers
  // TextToGlyphs uses the format 12 subtable, one glyph per UTF-16 unit.
  EXPECT_EQ(cmap.TextToGlyphs(u"AB\U0001F600"), (std::vector<Word>{10, 11, 0, 0}));
  cmap.DeleteFormat(12);
  EXPECT_EQ(cmap.Format12, nullptr);
  EXPECT_EQ(cmap.TextToGlyphs(u"BC"), (std::vector<Word>{100, 101}));
  cmap.DeleteFormat(4);
  cmap.DeleteFormat(6);
  EXPECT_EQ(cmap.TextToGlyphs(u"AB"), (std::vector<Word>{0, 0}));
  EXPECT_THROW(cmap.Subtables(0), EListError);
}

TEST(OTFCmap, SaveRulesForRecords) {
  const TBytes f4 = Format4({{0x41, 0x41, 3 - 0x41, 0}, {0xFFFF, 0xFFFF, 1, 0}});
  struct {
    const char* what;
    std::vector<TSub> subs;
    std::vector<std::array<int, 3>> records;  // platform, encoding, format
    bool sharedLast;                           // the last two records share their data
  } cases[] = {
      {"format 0 dropped beside format 4", {{1, 0, kFormat0}, {3, 1, f4}}, {{3, 1, 4}}, false},
      {"format 0 kept without format 4", {{1, 0, kFormat0}, {3, 10, kFormat12}}, {{1, 0, 0}, {3, 10, 12}}, false},
      {"lone (0, 3) gets a (3, 1) record", {{0, 3, f4}}, {{0, 3, 4}, {3, 1, 4}}, true},
      {"records sorted by platform and encoding",
       {{3, 10, kFormat12}, {3, 1, f4}, {1, 0, kFormat6}, {0, 4, kFormat12}},
       {{0, 4, 12}, {1, 0, 6}, {3, 1, 4}, {3, 10, 12}},
       false},
  };
  for (const auto& c : cases) {
    auto font = FontWithCmap(CmapTable(c.subs));
    const Word before = font->Cmap->CharToGlyph(0x41);
    const TBytes table = TableBytes(SaveSfnt(*font), "cmap");
    TOTFReader R(table);
    EXPECT_EQ(R.U16(), 0) << c.what;
    const Word n = R.U16();
    ASSERT_EQ(n, c.records.size()) << c.what;
    std::vector<Cardinal> offsets;
    for (const auto& rec : c.records) {
      EXPECT_EQ(R.U16(), rec[0]) << c.what;
      EXPECT_EQ(R.U16(), rec[1]) << c.what;
      offsets.push_back(R.U32());
      EXPECT_EQ(TOTFReader(table).Sub(offsets.back(), 2).U16(), rec[2]) << c.what;
    }
    if (c.sharedLast) {
      EXPECT_EQ(offsets[0], offsets[1]) << c.what;
    }
    auto back = FontWithCmap(table);
    EXPECT_EQ(back->Cmap->CharToGlyph(0x41), before) << c.what;
  }
}

TEST(OTFCmap, AddSegmentBuildsAndMergesOnSave) {
  auto sub = std::make_unique<TCMAPFormat4Table>();
  for (Word c = 65; c <= 90; ++c) sub->AddSegment(c, c, Word(36 + c - 65));
  sub->AddSegment(70, 70, 500);   // already mapped: the first mapping wins
  sub->AddSegment(0, 0, 9);       // code 0 is never mapped
  sub->AddSegment(0xFFFF, 0xFFFF, 0);
  EXPECT_EQ(sub->CharToGlyph(0), 0);
  TOTFWriter W;
  sub->Save(W);
  EXPECT_EQ(W.Data(), Format4({{65, 90, 65507, 0}, {0xFFFF, 0xFFFF, 1, 0}}));
  EXPECT_EQ(sub->CharToGlyph(70), 41);
  EXPECT_EQ(sub->GlyphToChar(61), 90);
  EXPECT_EQ(sub->GlyphToChar(0), 0xFFFF);
  EXPECT_EQ(sub->GetLastChar(), 90);
  sub->ShiftGlyphs();
  EXPECT_EQ(sub->CharToGlyph(65), 37);

  // A range replaces the segments lying inside it but not one covering it.
  auto r = std::make_unique<TCMAPFormat4Table>();
  r->AddSegment(10, 10, 1);
  r->AddSegment(12, 13, 2);
  r->AddSegment(9, 14, 20);  // removes both
  r->AddSegment(11, 12, 40);  // covered by 9..14: nothing
  EXPECT_EQ(r->SegmentCount(), 1);
  EXPECT_EQ(r->CharToGlyph(10), 21);
  EXPECT_EQ(r->CharToGlyph(12), 23);
}

TEST(OTFCmap, BuildFromFormat6AndFormat0ThroughAMap) {
  auto font = FontWithCmap(CmapTable({{1, 0, kFormat6}, {3, 0, kFormat0}}));
  THtCMap map;
  map.AddRec(0x40, 0x42, 0x2000);
  map.AddRec(65, 65, 0x0391);
  map.FillMap();
  TCMAPFormat4Table a, b;
  a.BuildFrom(font->Cmap->Subtables(0), &map);
  EXPECT_EQ(Mapping(&a), (std::map<Cardinal, Word>{{0x2000, 5}, {0x2002, 6}}));  // 0x2001 maps to glyph 0
  b.BuildFrom(font->Cmap->Subtables(1), nullptr);
  EXPECT_EQ(Mapping(&b), (std::map<Cardinal, Word>{{65, 7}, {255, 9}}));
  EXPECT_EQ(b.EndCode().back(), 0xFFFF);
}

// Segments that index the glyph id array: file order, sorting, merging and
// removing keep what they map, and a save rebuilds them exactly.
TEST(OTFCmap, RangeOffsetSegmentsKeepTheirMapping) {
  // Segment 0 uses the array from entry 0, segment 1 is a delta segment,
  // segment 2 uses the array from entry 3; the file lists them unsorted.
  const std::vector<std::array<int, 4>> segs = {
      {0x30, 0x32, 0, 2 * 4},                 // entries 0..2: 0x30..0x32
      {0x20, 0x21, 5 - 0x20, 0},              // 0x20 -> 5, 0x21 -> 6
      {0x33, 0x34, 100, 2 * (3 + 4 - 2)},      // entries 3..4 plus idDelta 100
      {0xFFFF, 0xFFFF, 1, 0},
  };
  const std::vector<int> array = {17, 0, 19, 1, 2};
  const std::map<Cardinal, Word> want = {{0x20, 5}, {0x21, 6}, {0x30, 17}, {0x32, 19}, {0x33, 101}, {0x34, 102}};
  auto font = FontWithCmap(CmapTable({{3, 1, Format4(segs, array)}}));
  TCMAPFormat4Table* f4 = font->Cmap->Format4;
  // Lookup is a binary search, which the unsorted file confuses until sorted.
  EXPECT_EQ(f4->CharToGlyph(0x32), 0);
  f4->SortSegments();
  EXPECT_EQ(Mapping(f4), want);
  f4->MergeSegments();  // 0x30..0x32 and 0x33..0x34 have different idDelta
  EXPECT_EQ(Mapping(f4), want);
  f4->RemoveSegment(0);  // the delta segment
  std::map<Cardinal, Word> less = want;
  less.erase(0x20);
  less.erase(0x21);
  EXPECT_EQ(Mapping(f4), less);

  auto again = FontWithCmap(CmapTable({{3, 1, Format4(segs, array)}}));
  auto back = FontWithCmap(TableBytes(SaveSfnt(*again), "cmap"));
  EXPECT_EQ(Mapping(back->Cmap->Format4), want);
  EXPECT_EQ(back->Cmap->Format4->GlyphToChar(102), 0x34);

  // Two array segments whose parts of the array follow each other merge.
  auto joined = FontWithCmap(CmapTable({{3, 1,
      Format4({{0x30, 0x31, 0, 2 * 3}, {0x32, 0x33, 0, 2 * (2 + 2)}, {0xFFFF, 0xFFFF, 1, 0}}, {7, 9, 11, 13})}}));
  TCMAPFormat4Table* j = joined->Cmap->Format4;
  const std::map<Cardinal, Word> four = {{0x30, 7}, {0x31, 9}, {0x32, 11}, {0x33, 13}};
  EXPECT_EQ(Mapping(j), four);
  j->MergeSegments();
  EXPECT_EQ(j->SegmentCount(), 2);
  EXPECT_EQ(Mapping(j), four);
}

TEST(OTFCmap, LargeScatteredMappingsSurviveASave) {
  std::mt19937 rng(7);
  struct {
    const char* what;
    Cardinal codes;  // mapped codes from 1 up
    bool consecutiveRuns;
  } cases[] = {{"scattered", 30000, false}, {"runs", 30000, true}};
  for (const auto& c : cases) {
    auto sub = std::make_unique<TCMAPFormat4Table>();
    std::map<Cardinal, Word> want;
    Word g = 1;
    for (Cardinal code = 1; code <= c.codes; ++code) {
      g = c.consecutiveRuns && rng() % 16 ? Word(g + 1) : Word(1 + rng() % 60000);
      want[code] = g;
      sub->AddSegment(Word(code), Word(code), g);
    }
    sub->AddSegment(0xFFFF, 0xFFFF, 0);
    sub->SortSegments();
    TCMAPFormat4Table* raw = sub.release();
    TOTFFont font;
    font.LoadFromBytes(BuildSfnt(0x00010000, {{"head", TestHead()}, {"hhea", TestHhea(1)}, {"maxp", TestMaxp(1)},
                                              {"loca", BE({{2, 0}, {2, 0}})}, {"cmap", CmapTable({})}}));
    raw->PlatformID = 3;
    raw->EncodingID = 1;
    font.Cmap->AddSubtable(raw);
    auto back = FontWithCmap(TableBytes(SaveSfnt(font), "cmap"));
    EXPECT_EQ(Mapping(back->Cmap->Format4), want) << c.what;
  }
  // Every code mapped to a glyph unrelated to its neighbours needs more than the
  // 64 KB a format 4 subtable can hold.
  auto full = std::make_unique<TCMAPFormat4Table>();
  for (Cardinal code = 1; code < 0xFFFF; ++code) full->AddSegment(Word(code), Word(code), Word(code % 2 ? code : 7));
  TOTFWriter W;
  EXPECT_THROW(full->Save(W), EHtFontException);
}

// GlyphToChar answers as a walk over the segments would: first the delta
// segments in order, then the codes of the array segments.
TEST(OTFCmap, GlyphToCharMatchesTheSegmentWalk) {
  REQUIRE_FONT(path, "truetype/dejavu/DejaVuSans.ttf");
  TOTFFont font;
  font.LoadFromFile(path);
  TCMAPFormat4Table* f4 = font.Cmap->Format4;
  ASSERT_NE(f4, nullptr);
  const auto& s = f4->StartCode();
  const auto& e = f4->EndCode();
  const auto& d = f4->IdDelta();
  const auto& r = f4->IdRangeOffset();
  bool sawArray = false;
  for (Cardinal glyph = 0; glyph < 6300; ++glyph) {
    // The first segment that holds the code answers, even with code 0.
    int want = -1;
    for (size_t i = 0; i < s.size() && want < 0; ++i) {
      const Word code = Word(glyph - d[i]);
      if (r[i] == 0 && s[i] <= code && code <= e[i]) want = code;
    }
    for (size_t i = 0; i < s.size() && want < 0; ++i) {
      if (r[i] == 0) continue;
      sawArray = true;
      for (Cardinal code = s[i]; code <= e[i] && want < 0; ++code)
        if (f4->CharToGlyph(code) == glyph) want = int(code);
    }
    ASSERT_EQ(f4->GlyphToChar(Word(glyph)), want < 0 ? 0 : want) << glyph;
  }
  EXPECT_TRUE(sawArray);
}

// Overlapping segments spanning many times the code space (as only a hostile
// file has them) answer GlyphToChar as the plain segment walk does.
TEST(OTFCmap, GlyphToCharOfHeavilyOverlappingSegments) {
  std::vector<std::array<int, 4>> segs;
  for (int k = 0; k < 6; ++k) segs.push_back({1 + 100 * k, 0xFFF0 - k, 7 * k + 3, 0});
  const int arraySegs = 6;
  for (int k = 0; k < arraySegs; ++k) segs.push_back({50 * k, 0xFF00 + k, k, 0});
  segs.push_back({0xFFFF, 0xFFFF, 1, 0});
  std::vector<int> array(2000);
  for (size_t i = 0; i < array.size(); ++i) array[i] = int((i * 37) % 1500);
  // Array segments point at overlapping windows of the array.
  const int n = int(segs.size());
  for (int k = 0; k < arraySegs; ++k) segs[size_t(6 + k)][3] = 2 * (n - (6 + k)) + 2 * 100 * k;
  auto font = FontWithCmap(CmapTable({{3, 1, Format4(segs, array)}}));
  TCMAPFormat4Table* f4 = font->Cmap->Format4;
  std::vector<int> want(65536, -1);
  for (const auto& sg : segs)
    if (sg[3] == 0)
      for (int c = sg[0]; c <= sg[1]; ++c)
        if (want[Word(c + sg[2])] < 0) want[Word(c + sg[2])] = c;
  std::vector<bool> byDelta(65536);
  for (int g = 0; g < 65536; ++g) byDelta[size_t(g)] = want[size_t(g)] >= 0;
  for (const auto& sg : segs)
    if (sg[3] != 0)
      for (int c = sg[0]; c <= sg[1]; ++c) {
        const Word g = f4->CharToGlyph(Cardinal(c));
        if (!byDelta[g] && want[g] < 0) want[g] = c;
      }
  for (int g = 0; g < 65536; ++g) ASSERT_EQ(f4->GlyphToChar(Word(g)), std::max(want[size_t(g)], 0)) << g;
}

TEST(OTFCmap, HostileSubtablesStayInsideTheTable) {
  struct {
    const char* what;
    TBytes data;
  } cases[] = {
      {"format 12 with 2^32-1 groups", BE({{2, 12}, {2, 0}, {4, 0xFFFFFFFF}, {4, 0}, {4, 0xFFFFFFFF}})},
      {"format 10 with 2^32-1 glyphs", BE({{2, 10}, {2, 0}, {4, 0xFFFFFFFF}, {4, 0}, {4, 0}, {4, 0xFFFFFFFF}})},
      {"format 8 cut short", BE({{2, 8}, {2, 0}, {4, 9000}})},
      {"format 14 with 2^32-1 records", BE({{2, 14}, {4, 0xFFFFFFFF}, {4, 0xFFFFFFFF}, {3, 0xFE00}})},
      {"format 4 with 32767 segments", BE({{2, 4}, {2, 0xFFFF}, {2, 0}, {2, 0xFFFE}})},
      {"format 4 array offset outside the array",
       Format4({{0x20, 0x7F, 0, 0xFFFE}, {0xFFFF, 0xFFFF, 1, 0}}, {1, 2})},
      {"format 6 cut short", BE({{2, 6}, {2, 0xFFFF}, {2, 0}, {2, 0}, {2, 0xFFFF}})},
  };
  for (const auto& c : cases) {
    auto font = FontWithCmap(CmapTable({{3, 1, c.data}}));
    TCMAPFormatTable* s = font->Cmap->Subtables(0);
    Mapping(s, 0x10FFFF);
    s->GlyphToChar(1);
    EXPECT_NO_THROW(SaveSfnt(*font)) << c.what;
  }
  // Damaged maps that still load map every character to glyph 0.
  const TBytes whole = CmapTable({{3, 1, Format4({{0x41, 0x5A, 1, 0}, {0xFFFF, 0xFFFF, 1, 0}})}});
  struct {
    const char* what;
    TBytes data;
  } damaged[] = {
      {"no subtables", BE({{2, 0}, {2, 0}})},
      {"record count without records", BE({{2, 0}, {2, 3}})},
      {"truncated inside the record", TBytes(whole.begin(), whole.begin() + 7)},
      {"truncated inside the subtable", TBytes(whole.begin(), whole.begin() + 20)},
      {"empty table", TBytes{}},
  };
  for (const auto& c : damaged) {
    auto font = FontWithCmap(c.data);
    ASSERT_NE(font->Cmap, nullptr) << c.what;
    EXPECT_EQ(font->Cmap->TextToGlyphs(u"AZ😀"), (std::vector<Word>{0, 0, 0, 0})) << c.what;
    EXPECT_EQ(font->Cmap->CharToGlyph(0x41), 0) << c.what;
    EXPECT_NO_THROW(SaveSfnt(*font)) << c.what;
  }

  // Thousands of records pointing at one large subtable read a bounded amount.
  TOTFWriter W;
  W.U16(0);
  W.U16(0xFFFF);
  for (int i = 0; i < 0xFFFF; ++i) {
    W.U16(3);
    W.U16(1);
    W.U32(4 + 8 * 0xFFFF);
  }
  W.Bytes(Format4({{0x20, 0x7F, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}, std::vector<int>(30000, 1)));
  auto font = FontWithCmap(W.Data());
  EXPECT_GT(font->Cmap->SubtableCount(), 10);
  EXPECT_LE(font->Cmap->SubtableCount(), 64);
}

}  // namespace
