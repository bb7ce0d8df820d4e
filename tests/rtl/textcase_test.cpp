/*
 * Checks comparison without regard to case, lower and upper casing, and the test for letters.
 * Tables of chosen strings cover the special cases, and the last test goes through the whole BMP
 * in blocks of 256 code points against a fixture file. The fixture's path is relative, so the
 * tests must run from the directory that contains tests/.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rtl/letters.h"
#include "rtl/sysutils.h"

namespace {

TEST(TextCase, AnsiCompareTextFoldsCaseByCodePoint) {
  const struct {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } cases[] = {
      {u"Report", u"rEPORT", 0},      {u"\u00C9mile", u"\u00E9MILE", 0}, {u"a", u"B", -1},
      {u"Zeta", u"alpha", 1},         {u"e", u"\u00E9", -1},              {u"ab", u"abc", -1},
      {u"\u0130", u"i", 0},           {u"", u"", 0},                       {u"\u00DF", u"SS", 1},
  };
  for (const auto& c : cases) {
    // Only the sign is compared with the table, but swapping the arguments must give exactly the
    // negated number.
    const int r = AnsiCompareText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << StringToUTF8(c.a) << " / " << StringToUTF8(c.b);
    EXPECT_EQ(AnsiCompareText(c.b, c.a), -r);
  }
}

TEST(TextCase, AnsiLowerCaseCoversUnicode) {
  // The literals with unpaired surrogates are split before the b because a hex escape takes in
  // every hex digit that follows, and b is one.
  const struct {
    const char16_t* in;
    const char16_t* want;
  } cases[] = {
      {u"ABC xyz 09", u"abc xyz 09"},
      {u"\u00C0\u00C9\u00DE\u00DF\u00D7", u"\u00E0\u00E9\u00FE\u00DF\u00D7"},  // the sign U+00D7 is no letter
      {u"\u0100\u0101\u0178", u"\u0101\u0101\u00FF"},                          // alternating runs, a far target
      {u"\u0130", u"i"},                                                       // the simple form of a two-unit lower case
      {u"\u01C4\u01C5\u01C6", u"\u01C6\u01C6\u01C6"},                          // title case folds too
      {u"\u03A3\u0391\u0386", u"\u03C3\u03B1\u03AC"},
      {u"\u042F\u0401", u"\u044F\u0451"},
      {u"\u1E9E\u2126\u212A\u216B\u24B6", u"\u00DF\u03C9k\u217B\u24D0"},
      {u"\U00010400\U0001E900", u"\U00010428\U0001E922"},                      // beyond the BMP
      {u"a\xD800" u"b\xDC00", u"a\xD800" u"b\xDC00"},                          // unpaired surrogates stay
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiLowerCase(c.in), String(c.want)) << ToUTF8(c.in);
}

}  // namespace

TEST(TextCase, AnsiUpperCaseOneToOne) {
  // Upper casing doesn't undo lower casing: final sigma U+03C2 becomes U+03A3, whose lower case is
  // U+03C3.
  const struct {
    const char16_t* in;
    const char16_t* want;
  } cases[] = {
      {u"abc XYZ 09", u"ABC XYZ 09"},
      {u"\u00e9t\u00e9 \u00fe\u00ff", u"\u00c9T\u00c9 \u00de\u0178"},
      {u"\u043c\u043e\u043b\u043e\u043a\u043e \u0451\u0439", u"\u041c\u041e\u041b\u041e\u041a\u041e \u0401\u0419"},
      {u"\u03b1\u03c9\u03c2", u"\u0391\u03a9\u03a3"},
      {u"\u01c6\u01c5", u"\u01c4\u01c4"},
      {u"\U00010428", u"\U00010400"},
      {u"\u00df\u0149", u"\u00df\u0149"},  // upper cases of two letters stay as they are
      {u"\xDC00x\xD800", u"\xDC00X\xD800"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiUpperCase(c.in), String(c.want)) << ToUTF8(c.in);
}

namespace {

// One hash step over a whole value, not its single bytes. The product wraps at 32 bits, and the
// fixture's hashes depend on exactly this.
uint32_t Fnv(uint32_t H, uint32_t V) { return (H ^ V) * 16777619u; }

}  // namespace

// Letters and simple case mapping of every BMP code point against python3's
// unicodedata (tests/fixtures/rtl/unicode_bmp.txt, made by
// tools/golden/unicode_bmp.py): letter bits and a hash of each mapping per block.
TEST(TextCase, BmpAgainstUnicodedata) {
  std::ifstream in("tests/fixtures/rtl/unicode_bmp.txt");
  ASSERT_TRUE(in);
  std::string line;
  int blocks = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::string block, bits, lower, upper;
    row >> block >> bits >> lower >> upper;
    const uint32_t first = std::stoul(block, nullptr, 16);
    // Both hashes start afresh for each block, so a mismatch points to one block of 256.
    uint32_t hl = 2166136261u, hu = 2166136261u;
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t c = first + i;
      // Each hex digit holds four code points, the lowest in its top bit. For i = 5 this takes
      // digit 1 and shifts it by 2.
      const bool letter = (std::stoul(bits.substr(i / 4, 1), nullptr, 16) >> (3 - i % 4)) & 1;
      EXPECT_EQ(IsLetterCodePoint(c), letter) << std::hex << c;
      const Char u = Char(c);
      // Only the first code unit of the result is hashed, so the mapping must not return an empty
      // string, not even for a lone surrogate.
      hl = Fnv(hl, AnsiLowerCase(StringView(&u, 1))[0]);
      hu = Fnv(hu, AnsiUpperCase(StringView(&u, 1))[0]);
    }
    EXPECT_EQ(hl, std::stoul(lower, nullptr, 16)) << "lower case in block " << block;
    EXPECT_EQ(hu, std::stoul(upper, nullptr, 16)) << "upper case in block " << block;
    ++blocks;
  }
  // 256 blocks of 256 make up the BMP; without this check a fixture cut short would pass.
  EXPECT_EQ(blocks, 256);
}
