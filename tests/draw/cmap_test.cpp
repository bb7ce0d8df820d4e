/*
 * Tests the map from character codes to UTF-16 units. Ranges are collected with AddRec and
 * expanded by FillMap into two tables, FMap for the first unit and HMap for an optional second
 * one, and decoding reads those tables, not the ranges. FillMap must therefore run after the last
 * AddRec, whereas Merge and Assign rebuild the tables themselves. The helpers turn short range
 * lists into maps and back, so that whole range lists can be compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/cmap.h"

namespace {

// Both ends are inclusive. The defaults of 0 let a case leave out the second unit and the second
// base.
struct Range {
  Word start, end;
  Integer base, baseH = 0, base2 = 0;
};

// Adds ranges only; a caller that wants to decode has to fill the tables afterwards.
void AddAll(THtCMap& m, const std::vector<Range>& ranges) {
  for (const Range& r : ranges) m.AddRec(r.start, r.end, r.base, r.baseH, u"", r.base2);
}

// Leaves out the name of each record, so comparisons through this helper do not cover it.
std::vector<Range> RangesOf(const THtCMap& m) {
  std::vector<Range> out;
  for (const THtCMapRec& r : m.List()) out.push_back({r.CStart, r.CEnd, r.CBase, r.CBaseH, r.CBase2});
  return out;
}

bool operator==(const Range& a, const Range& b) {
  return a.start == b.start && a.end == b.end && a.base == b.base && a.baseH == b.baseH && a.base2 == b.base2;
}

std::ostream& operator<<(std::ostream& os, const Range& r) {
  return os << "{" << r.start << ".." << r.end << " base " << r.base << " h " << r.baseH << "}";
}

TEST(CMap, FillMapSizesAndDecodes) {
  struct Case {
    const char* what;
    std::vector<Range> ranges;
    // FMap has at least 256 entries and otherwise the highest end plus 1, so an end of 0x1001
    // gives 0x1002. HMap stays empty until a range has a second unit or second base, and then has
    // that range's end plus 1 entries, without the minimum of 256.
    size_t fmapSize, hmapSize;
    std::vector<std::pair<Word, Word>> decodes;  // code, first unit
  } cases[] = {
      {"letters", {{65, 90, 0x41}}, 256, 0, {{65, 0x41}, {90, 0x5A}, {91, 0}, {64, 0}, {0xFFFF, 0}}},
      {"offset base", {{1, 3, 0x3B1}}, 256, 0, {{0, 0}, {1, 0x3B1}, {3, 0x3B3}, {4, 0}}},
      {"wide code", {{0x1000, 0x1001, 0x4E00}}, 0x1002, 0, {{0x1001, 0x4E01}, {0x1002, 0}}},
      {"top code", {{0xFFFF, 0xFFFF, 0x20AC}}, 0x10000, 0, {{0xFFFF, 0x20AC}, {0xFFFE, 0}}},
      {"value keeps low 16 bits", {{0x10, 0x10, 0x1F600}}, 256, 0, {{0x10, 0xF600}}},
      {"negative base", {{0x41, 0x42, -1}}, 256, 0, {{0x41, 0xFFFF}, {0x42, 0}}},
      {"reversed range skipped", {{90, 65, 0x41}}, 256, 0, {{65, 0}, {80, 0}}},
      {"second unit sizes HMap", {{0x20, 0x21, 0x66, 0x69}}, 256, 0x22, {{0x21, 0x67}}},
      {"second base alone sizes HMap", {{0x30, 0x30, 0x31, 0, 7}}, 256, 0x31, {{0x30, 0x31}}},
      {"later range wins", {{10, 20, 0x100}, {15, 16, 0x200}}, 256, 0, {{14, 0x104}, {15, 0x200}, {16, 0x201}, {17, 0x107}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THtCMap m;
    AddAll(m, c.ranges);
    m.FillMap();
    EXPECT_EQ(m.FMap.size(), c.fmapSize);
    EXPECT_EQ(m.HMap.size(), c.hmapSize);
    // The unit is base + code - start cut to 16 bits: code 3 in 1..3 with base 0x3B1 gives 0x3B3,
    // and base -1 gives 0xFFFF for the first code and 0 for the next. Codes outside the ranges,
    // even beyond the table, give 0.
    for (auto [code, unit] : c.decodes) EXPECT_EQ(m.Decode(code), unit) << "code " << code;
  }
}

TEST(CMap, DecodesByteStrings) {
  THtCMap ligatures;  // 0x20 gives "fi", letters map to themselves
  ligatures.AddRec(0x20, 0x20, 0x66, 0x69);
  ligatures.AddRec(0x41, 0x42, 0x41);
  // A code above one byte, to show the byte order: the bytes 01 41 must be read as 0x0141, since
  // 0x4101 is not mapped.
  ligatures.AddRec(0x0141, 0x0141, 0x00E9);
  ligatures.FillMap();
  THtCMap plain;
  plain.AddRec(0x41, 0x42, 0x41);
  plain.FillMap();
  // Has a range but no tables. Decoding then yields one zero unit per code and not an empty
  // string.
  THtCMap unfilled;
  unfilled.AddRec(0x41, 0x42, 0x41);

  struct Case {
    const char* what;
    const THtCMap* map;
    bool twoByte;
    TBytes in;
    String out;
  } cases[] = {
      {"ansi second unit", &ligatures, false, {0x20}, u"fi"},
      {"ansi mixed", &ligatures, false, {0x41, 0x20, 0x42}, u"AfiB"},
      {"ansi unmapped byte", &plain, false, {0x41, 0xFF}, String(u"A") + Char(0)},
      {"ansi empty", &plain, false, {}, u""},
      {"ansi before FillMap", &unfilled, false, {0x41}, String(1, Char(0))},
      {"pairs with odd tail", &plain, true, {0x00, 0x41, 0x42}, u"AB"},
      {"pairs big-endian", &ligatures, true, {0x01, 0x41, 0x00, 0x20}, u"\u00E9fi"},
      {"code beyond map", &plain, true, {0x12, 0x34}, String(1, Char(0))},
      {"pairs empty", &plain, true, {}, u""},
      {"pairs before FillMap", &unfilled, true, {0x00, 0x41}, String(1, Char(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // DecodeBytes takes two bytes per code, DecodeANSIBytes one. A single byte left at the end of
    // the pairs is a code by itself, so 00 41 42 reads as 0x41 and 0x42.
    EXPECT_EQ(c.twoByte ? c.map->DecodeBytes(c.in) : c.map->DecodeANSIBytes(c.in), c.out);
  }
}

// The range that decides a code's first unit also decides its second one.
TEST(CMap, LaterRangeDecidesSecondUnitToo) {
  THtCMap m;
  m.AddRec(0x20, 0x22, 0x66, 0x69);
  m.AddRec(0x21, 0x21, 0x41);
  m.FillMap();
  // The first unit counts up within a range while the second stays the same: 0x20 gives "fi" and
  // 0x22 gives "hi".
  EXPECT_EQ(m.DecodeANSIBytes({0x20, 0x21, 0x22}), u"fiAhi");
  ASSERT_EQ(m.HMap.size(), 0x23u);
  // The later range has no second unit and must clear the one written by the first range;
  // otherwise 0x21 would decode to "Ai".
  EXPECT_EQ(m.HMap[0x21], 0);
}

TEST(CMap, FindAndFindNearest) {
  THtCMap m;
  m.AddRec(10, 20, 0x100);
  m.AddRec(15, 16, 0x200);
  m.AddRec(20, 30, 0x300);
  // The pointers are taken after the last AddRec, because growing the list could move its records.
  const THtCMapRec* first = &m.List()[0];
  const THtCMapRec* second = &m.List()[1];
  struct Case {
    Word code;
    const THtCMapRec* find;
    const THtCMapRec* nearest;
  } cases[] = {
      {5, nullptr, first},    // no range holds it; the first range starts above it
      {12, first, first},
      {15, first, second},    // Find answers the first of two overlapping ranges
      {17, first, second},    // the range before the first one that starts above 17
      {25, &m.List()[2], nullptr},  // no range starts above 25
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.Find(c.code), c.find) << c.code;
    // The nearest range need not contain the code: for 17 it is 15..16, the one before the range
    // starting at 20.
    EXPECT_EQ(m.FindNearest(c.code), c.nearest) << c.code;
  }
  THtCMap empty;
  EXPECT_EQ(empty.Find(0), nullptr);
  EXPECT_EQ(empty.FindNearest(0), nullptr);
}

TEST(CMap, MergeFillsOnlyGaps) {
  struct Case {
    const char* what;
    std::vector<Range> mine, source, result;
  } cases[] = {
      {"source around an existing range adds the part before it",
       {{10, 20, 0x100}}, {{0, 100, 0x41}}, {{0, 9, 0x41}, {10, 20, 0x100}}},
      {"overlap at the start moves the start and the base",
       {{10, 20, 0x100}}, {{15, 30, 0x41}}, {{10, 20, 0x100}, {21, 30, 0x47}}},
      {"covered source adds nothing", {{10, 20, 0x100}}, {{12, 18, 0x41}}, {{10, 20, 0x100}}},
      {"gap between two ranges", {{10, 20, 0x100}, {40, 50, 0x200}}, {{25, 45, 0x41}},
       {{10, 20, 0x100}, {25, 39, 0x41}, {40, 50, 0x200}}},
      {"into an empty map, second units dropped", {}, {{1, 2, 0x41, 0x69, 3}}, {{1, 2, 0x41}}},
      {"base cut to 16 bits", {}, {{1, 1, 0x1F600}}, {{1, 1, 0xF600}}},
      {"after the last range", {{10, 20, 0x100}}, {{30, 31, 0x41}}, {{10, 20, 0x100}, {30, 31, 0x41}}},
      {"existing range reaching the top code keeps everything",
       {{0xFF00, 0xFFFF, 0x100}}, {{0xFF80, 0xFFFF, 0x41}}, {{0xFF00, 0xFFFF, 0x100}}},
      {"source ranges in order, each against the grown list",
       {{10, 20, 0x100}}, {{0, 12, 0x41}, {5, 8, 0x61}}, {{0, 9, 0x41}, {10, 20, 0x100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    THtCMap m, src;
    AddAll(m, c.mine);
    AddAll(src, c.source);
    // Merge reads the ranges of the source, whose tables were not filled here. When the start of a
    // range is moved, its base moves along: 15..30 with base 0x41 loses six codes to 10..20 and
    // becomes 21..30 with base 0x47. A range that reaches past both sides of an existing one keeps
    // only its front part.
    m.Merge(&src);
    EXPECT_EQ(RangesOf(m), c.result);
    // Merge refills: every code decodes through the merged ranges.
    for (const Range& r : c.result) EXPECT_EQ(m.Decode(r.end), static_cast<Word>(r.base + (r.end - r.start)));
  }
}

TEST(CMap, AssignCopiesAndForgetsOldCodes) {
  THtCMap src;
  src.AddRec(0x41, 0x41, 0x61, 0, u"a", 5);
  THtCMap m;
  // Needs a table of 301 entries, so the size of 256 after Assign shows that the old table was not
  // kept.
  m.AddRec(0, 300, 0x1000);
  m.FillMap();
  m.Assign(&src);
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.List()[0].CName, u"a");
  EXPECT_EQ(m.List()[0].CBase2, 5);
  EXPECT_EQ(m.FMap.size(), 256u);
  EXPECT_EQ(m.Decode(0x41), 0x61);
  EXPECT_EQ(m.Decode(0x42), 0);  // held by the replaced ranges only
  // Assigning a map to itself must not empty the list before copying from it.
  m.Assign(&m);
  EXPECT_EQ(m.Count(), 1);
}

}  // namespace
