#include "css/tokensequence.h"

#include <gtest/gtest.h>

#include "core/colors.h"
#include "css_test_util.h"

namespace {

// ReadColor over the value tokens of a text (blanks dropped as in declarations).
struct ColorRead {
  bool Result;
  Cardinal Color;
};
ColorRead ReadColorOf(TCSSTokens& t, const String& Text, Cardinal Start = 0x12345678) {
  t = Tokenize(Text);
  std::erase_if(t, [](const TCSSToken& k) { return k.CType == ctSpace; });
  TCSSTokenSequence ts;
  ts.Init(&t);
  ColorRead r{false, Start};
  r.Result = ts.ReadColor(r.Color);
  return r;
}

TEST(TokenSequence, CursorSteps) {
  TCSSTokens t = Tokenize(u"a b c");
  TCSSTokenSequence ts;
  ts.Init(&t);
  EXPECT_EQ(ts.T->Name, u"a");
  EXPECT_TRUE(ts.Next(2));
  EXPECT_EQ(ts.T->Name, u"b");
  EXPECT_FALSE(ts.Next(7));
  EXPECT_TRUE(ts.Eof);
  EXPECT_EQ(ts.T, nullptr);
  EXPECT_EQ(ts.Position(), 4);
  TCSSTokens none;
  ts.Init(&none);
  EXPECT_TRUE(ts.Eof);
  EXPECT_EQ(ts.Position(), -1);
  Cardinal c = 7;
  EXPECT_FALSE(ts.ReadColor(c));
}

TEST(TokenSequence, ReadColor) {
  struct Case {
    String Text;
    bool Result;
    Cardinal Color;
  } cases[] = {
      {u"red", true, 0xFFFF0000},
      {u"foo", true, 0x12345678},  // not a colour: True, colour unchanged
      {u"inherit", false, 0x12345678},
      {u"#0f0", true, 0xFF00FF00},
      {u"#0000", true, 0x00000000},      // transparent black is a colour
      {u"#00000000", true, 0x00000000},
      {u"#zz", false, 0x12345678},
      {u"000000", false, 0xFF000000},  // a number reads as hex digits but answers False
      {u"rgb(255, 0, 0)", true, 0xFFFF0000},
      {u"rgba(0, 0, 255, 0.5)", true, 0x800000FF},
      {u"rgb(100%, 50%, 0%)", true, 0xFFFF8000},
      {u"rgba(0, 0, 0, 50%)", true, 0x80000000},
      {u"rgba(red, 0.5)", true, 0x80FF0000},  // the name is converted first
      {u"rgba(#00f, 0.25)", true, 0x400000FF},
      {u"rgba(red, 50%)", true, 0x80FF0000},
      {u"rgb(1, 2, 3", true, 0xFF010203},
      {u"rgb(1e30, -1e30, 2)", true, 0xFFFF0002},
      {u"rgba(0,0,0,1e30)", true, 0xFF000000},
      {u"12px", false, 0x12345678},
      {u"hsl(120, 100%, 25%)", true, 0xFF008000},
      {u"hsla(240, 60%, 50%, 0.5)", true, 0x803333CC},
      {u"hsl(0.5turn 100% 50% / 25%)", true, 0x4000FFFF},
      {u"HSL(-120deg, 100%, 50%)", true, 0xFF0000FF},
      {u"hsl(30, 200%, -5%)", true, 0xFF000000},  // saturation and lightness clamped
      {u"hsl(360, 50%, 50%)", true, 0xFFBF4040},  // a whole turn is red again
      {u"hsl(120, 50%)", false, 0x12345678},
  };
  for (const auto& c : cases) {
    TCSSTokens t;
    const ColorRead r = ReadColorOf(t, c.Text);
    EXPECT_EQ(r.Result, c.Result) << ToUTF8(c.Text);
    EXPECT_EQ(r.Color, c.Color) << ToUTF8(c.Text) << std::hex << " " << r.Color;
  }
}

TEST(TokenSequence, ColourCacheInTheToken) {
  TCSSTokens t;
  ReadColorOf(t, u"foo");
  EXPECT_TRUE(t[0].ColorConverted());
  EXPECT_EQ(t[0].Color, clHtInvalid);
  ReadColorOf(t, u"#000");
  EXPECT_TRUE(t[0].ColorConverted());
  // A system colour follows the theme: converted again on every read.
  ReadColorOf(t, u"window");
  EXPECT_TRUE(t[0].Flags & ctfSystemColor);
  SetThemeColorProc([](Integer) -> Cardinal { return 0xFF010203; });
  TCSSTokenSequence ts;
  ts.Init(&t);
  Cardinal c = 0;
  EXPECT_TRUE(ts.ReadColor(c));
  EXPECT_EQ(c, 0xFF010203u);
  SetThemeColorProc(nullptr);
}

}  // namespace
