/*
 * Checks how colour text becomes an ARGB value and how such a value is written back as text. Most
 * inputs go through both ParseColor and ParseCSSColor, because the two disagree on where alpha
 * stands and on which forms they accept. ParseCSSColor also reports through its second argument
 * whether the colour came from the system colours. Those are looked up through a replaceable theme
 * procedure, which is global state, so the test that swaps it must put the default back.
 */
#include "core/colors.h"

#include <gtest/gtest.h>

#include "rtl/sysutils.h"

namespace {

// Declared ahead of the include so that the tables brought in there can use it.
struct ColorCase {
  const Char* Text;
  uint32_t Argb;
};
#include "css_colors.inc"

// Colours are compared as eight hex digits so that a failure prints them in readable form.
std::string Hex(Cardinal c) { return ToUTF8(IntToHex(c, 8)); }

// Every colour name and the #rgb / #rrggbb forms read as an independent CSS parser
// reads them, whatever the case of the name.
TEST(Colors, NamesAndHexMatchAnIndependentCssParser) {
  for (const auto& c : kNamedColorCases) {
    const String name = c.Text;
    // Starts as true so that the check for false below proves that the parser wrote it.
    bool sys = true;
    EXPECT_EQ(Hex(ParseColor(name)), Hex(c.Argb)) << ToUTF8(name);
    EXPECT_EQ(Hex(ParseCSSColor(UpperCase(name), sys)), Hex(c.Argb)) << ToUTF8(name);
    EXPECT_FALSE(sys);
    // Subtracting 32 turns a lower-case ASCII letter into its capital, "r" into "R", so the names
    // in the table must start with a lower-case letter.
    EXPECT_EQ(Hex(FindNamedColor(Char(name[0] - 32) + name.substr(1))), Hex(c.Argb)) << ToUTF8(name);
  }
  for (const auto& c : kHexColorCases) {
    const String text = c.Text;
    bool sys;
    // "#rgba" and "#rrggbbaa" read the same in ParseColor ...
    EXPECT_EQ(Hex(ParseColor(text)), Hex(c.Argb)) << ToUTF8(text);
    // The length, "#" included, tells the forms apart: 4 and 7 have no alpha, 9 has two alpha
    // digits, and the rest, such as "#rgba", is invalid in a style sheet.
    switch (text.size()) {
      case 4:
      case 7:
        EXPECT_EQ(Hex(ParseCSSColor(text, sys)), Hex(c.Argb)) << ToUTF8(text);
        break;
      case 9:  // ... while style sheets put alpha first
        // Moves the last two digits to the front: "#11223344" becomes "#44112233".
        EXPECT_EQ(Hex(ParseCSSColor(u"#" + text.substr(7, 2) + text.substr(1, 6), sys)), Hex(c.Argb))
            << ToUTF8(text);
        break;
      default:
        EXPECT_EQ(ParseCSSColor(text, sys), clHtInvalid) << ToUTF8(text);
    }
    // Bare hexadecimal digits fall back to the "#" form.
    EXPECT_EQ(Hex(ParseColor(text.substr(1))), Hex(c.Argb)) << ToUTF8(text);
  }
}

TEST(Colors, KeywordsSentinelsAndMalformedText) {
  struct Case {
    String Text;
    // Expected from ParseColor and from ParseCSSColor. For "#ff000080" the first takes 80 as alpha
    // and gives 0x80FF0000, the second takes ff as alpha and gives 0xFF000080. The value
    // 0x00000001 is clHtInvalid.
    Cardinal Color, CSSColor;
  } cases[] = {
      {u"", 0xFF000000, 0xFF000000},
      {u"transparent", 0x00FFFFFF, 0x00FFFFFF},
      {u"none", 0x1FFFFFFF, 0x1FFFFFFF},
      {u"None", 0x00000001, 0x00000001},  // the keywords are case-sensitive
      {u"Transparent", 0x00000001, 0x00000001},
      {u"#f00", 0xFFFF0000, 0xFFFF0000},
      {u"#f008", 0x88FF0000, 0x00000001},
      {u"#ff000080", 0x80FF0000, 0xFF000080},
      {u"#ff000080ZZ", 0x00000001, 0x00000001},
      {u"#ff00008", 0xFFFF0000, 0xFFFF0000},  // an eighth digit is ignored
      {u"#ff0000801", 0x80FF0000, 0xFF000080},
      {u"#", 0x00000001, 0x00000001},
      {u"#1", 0x00000001, 0x00000001},
      {u"#12", 0x00000001, 0x00000001},
      {u"#12345", 0x00000001, 0x00000001},
      {u"#xyz", 0x00000001, 0x00000001},
      {u"Red", 0xFFFF0000, 0xFFFF0000},
      {u"indianred", 0xFFCD5C5C, 0xFFCD5C5C},
      {u"ff8000", 0xFFFF8000, 0xFFFF8000},
      {u"f008", 0x88FF0000, 0x88FF0000},  // the fallback reads as ParseColor does
      {u" red", 0x00000001, 0x00000001},  // no trimming
      {u"darkgrey", 0x00000001, 0x00000001},
      {u"slategrey", 0x00000001, 0x00000001},
      {u"rebeccapurple", 0x00000001, 0x00000001},
      {u"rgba(255,0,0,0.5)", 0x80FF0000, 0x00000001},
      {u"rgba(red, 0.25)", 0x40FF0000, 0x00000001},
      {u"rgba(255,0,0)", 0x00FF0000, 0x00000001},
      {u"rgb(255,0,0)", 0x00000001, 0x00000001},
  };
  for (const auto& c : cases) {
    bool sys = true;
    EXPECT_EQ(Hex(ParseColor(c.Text)), Hex(c.Color)) << ToUTF8(c.Text);
    EXPECT_EQ(Hex(ParseCSSColor(c.Text, sys)), Hex(c.CSSColor)) << ToUTF8(c.Text);
    EXPECT_FALSE(sys) << ToUTF8(c.Text);
  }
}

TEST(Colors, RgbaForms) {
  struct Case {
    String Text;
    // An unclamped 300 is 0x12C, so its upper bit lands in the alpha byte and gives 0x012C0000.
    // The tenfold nesting never reaches "red": the invalid value 1 comes back and only gains the
    // outer alpha of 0xFF.
    Cardinal Color;
  } cases[] = {
      {u"rgba(0, 128, 255, 1)", 0xFF0080FF},
      {u"rgba(1,2,3,0.0019)", 0x00010203},   // 0.48 rounds down
      {u"rgba(1,2,3,.5)", 0x80010203},       // 127.5: ties go to the even 128
      {u"rgba(1,2,3,0.502)", 0x80010203},
      {u"rgba(300,0,0,0)", 0x012C0000},      // components are not clamped
      {u"rgba(#00ff00, 0.5)", 0x8000FF00},
      {u"rgba(Blue,1)", 0xFF0000FF},
      {u"rgba(bogus, 1)", 0xFF000001},        // an invalid colour keeps its value under alpha
      {u"rgba(", 0x00000000},  // an empty colour (black) with alpha 0
      {u"rgba(rgba(rgba(rgba(rgba(rgba(rgba(rgba(rgba(rgba(red,1),1),1),1),1),1),1),1),1),1)", 0xFF000001},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(ParseRGBA(c.Text)), Hex(c.Color)) << ToUTF8(c.Text);
    EXPECT_EQ(Hex(ParseColor(c.Text)), Hex(c.Color)) << ToUTF8(c.Text);
  }
  // Deep nesting stays bounded.
  String deep;
  for (int i = 0; i < 20000; ++i) deep += u"rgba(";
  // No alpha is given at any level, so it counts as 0 and the plain invalid value remains.
  EXPECT_EQ(ParseColor(deep), 0x00000001u);
}

// Puts the index into the colour so that a result shows which entry was asked for: 0x12000014 is
// index 20. Index 5 returns 0, which stands for a theme without that colour.
Cardinal TestTheme(Integer index) { return index == 5 ? 0 : 0x12000000u | Cardinal(index); }

TEST(Colors, SystemColorsGoThroughTheThemeProcedure) {
  struct Case {
    String Name;
    Cardinal Default;
  } cases[] = {
      {u"c3dface", 0xFFF0F0F0},  {u"BtnFace", 0xFFF0F0F0},       {u"window", 0xFFFFFFFF},
      {u"windowtext", 0xFF000000}, {u"highlight", 0xFF0078D7},   {u"infobk", 0xFFFFFFE1},
      {u"scrollbar", 0xFFC8C8C8},  {u"menuhighlight", 0xFF0078D7},
  };
  EXPECT_EQ(ThemeColorProc(), DefaultThemeColor);
  for (const auto& c : cases) {
    // Starts as false here, since a system colour has to set it to true.
    bool sys = false;
    EXPECT_EQ(Hex(FindSystemColor(c.Name)), Hex(c.Default)) << ToUTF8(c.Name);
    EXPECT_EQ(Hex(ParseCSSColor(c.Name, sys)), Hex(c.Default)) << ToUTF8(c.Name);
    EXPECT_TRUE(sys) << ToUTF8(c.Name);
    EXPECT_EQ(Hex(ParseColor(c.Name)), Hex(c.Default)) << ToUTF8(c.Name);
  }
  // Unknown names give 0, not the invalid colour; "c3dface" is known, but not without its "c".
  EXPECT_EQ(FindSystemColor(u"ButtonFace"), 0u);
  EXPECT_EQ(FindSystemColor(u"3dface"), 0u);
  EXPECT_EQ(DefaultSysColor(13), 0xD77800u);  // the platform's order: blue in the high byte
  // Indexes outside the table, on either side, give 0 too.
  EXPECT_EQ(DefaultSysColor(31), 0u);
  EXPECT_EQ(DefaultSysColor(-1), 0u);

  SetThemeColorProc(TestTheme);
  bool sys = false;
  EXPECT_EQ(Hex(ParseCSSColor(u"c3dhilight", sys)), Hex(0x12000014));
  EXPECT_TRUE(sys);
  EXPECT_EQ(Hex(ParseColor(u"menubar")), Hex(0x1200001E));
  // A theme without a colour for "window" leaves the word's own white.
  EXPECT_EQ(Hex(ParseCSSColor(u"window", sys)), Hex(0xFFFFFFFF));
  // The white came from the ordinary colour names, so it doesn't count as a system colour.
  EXPECT_FALSE(sys);
  // A null procedure selects DefaultThemeColor again; without this, later tests would still get
  // the colours of TestTheme.
  SetThemeColorProc(nullptr);
  EXPECT_EQ(ThemeColorProc(), DefaultThemeColor);
}

TEST(Colors, WrittenAsText) {
  struct Case {
    Cardinal Color;
    // Html leaves out a full alpha and otherwise appends it as the last two digits; Hex drops
    // alpha in every case.
    String Html, Hex;
  } cases[] = {
      {0xFF336699, u"#336699", u"336699"},   {0x80336699, u"#33669980", u"336699"},
      {0x1FFFFFFF, u"#ffffff1f", u"ffffff"}, {0x00FFFFFF, u"#ffffff00", u"ffffff"},
      {0xFF000000, u"#000000", u"000000"},   {0x80123456, u"#12345680", u"123456"},
      {0xFFABCDEF, u"#abcdef", u"abcdef"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToHTML(c.Color), c.Html);
    EXPECT_EQ(ColorToHex(c.Color), c.Hex);
    // The way back needs ParseColor, which reads alpha last; ParseCSSColor would take the first
    // two digits of "#33669980" as alpha.
    EXPECT_EQ(ParseColor(c.Html), c.Color);
  }
}

}  // namespace
