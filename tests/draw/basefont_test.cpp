#include <gtest/gtest.h>

#include <map>

#include "draw/basefont.h"
#include "rtl/unicode.h"

namespace {

// A font whose glyph ids are the characters' codes and whose widths come from a table.
class TTableFont : public THtBaseFont {
 public:
  std::map<Integer, Double> W;
  Double GetWidths(Integer GID) override { return W.count(GID) ? W[GID] : 0; }
  Word UnicodetoGID(Word Code) override { return Code; }
};

TEST(BaseFont, BaseAnswersNothing) {
  THtBaseFont f;
  EXPECT_EQ(f.GlyphCount(), 0);
  EXPECT_EQ(f.Widths(3), 0);
  EXPECT_EQ(f.UnicodetoGID(u'A'), 0);
  EXPECT_EQ(f.GIDtoUnicode(1), 0);
  EXPECT_EQ(f.GIDtoCID(1), 0);
  EXPECT_EQ(f.ToUnicode(), nullptr);
  EXPECT_EQ(f.EncodingCMAP, nullptr);
  EXPECT_EQ(f.TextWidth(u""), 0.0f);
  EXPECT_EQ(f.TextWidth(u"text"), 0.0f);
}

TEST(BaseFont, TextWidthAddsInSinglePrecision) {
  TTableFont f;
  f.W = {{'a', 16777216.0}, {'b', 1.0}, {'c', 0.25}, {'d', 500.0}};
  struct Case {
    const char16_t* text;
    Single width;
  } cases[] = {
      {u"", 0.0f},
      {u"d", 500.0f},
      {u"dcd", 1000.25f},
      {u"dx", 500.0f},        // no width for x
      {u"abb", 16777216.0f},  // each single step rounds 2^24 + 1 back to 2^24
      {u"bba", 16777218.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(f.TextWidth(c.text), c.width) << StringToUTF8(c.text);
}

}  // namespace
