// The charstring interpreter: widths, hints, subroutines, the curve and flex
// operators, seac, and hostile programs.
#include <gtest/gtest.h>

#include "fonts/charstrings.h"
#include "fonts/fonts_init.h"
#include "fonts/otftables_glyf.h"
#include "tests/fonts/cfftestutil.h"
#include "tests/fonts/fonttestutil.h"

namespace {

using TContours = std::vector<std::vector<std::pair<int, int>>>;

class CharstringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitFontTests();
    InitializeFonts();
  }
};

TOTFGlyph Draw(const TBytes& Code, bool Type2 = true, const TPSSubroutines& Global = {},
              const TPSSubroutines* Local = nullptr, const TCFFFont* Program = nullptr) {
  TOTFGlyph g;
  CharstringToGlyph(g, Code, Global, Local, Type2, Program);
  return g;
}

// A square of side 100 drawn from the current point.
TCS& Square(TCS& cs) { return cs.N(100).N(100).N(-100).Op(6).N(-100).Op(7); }

TEST_F(CharstringTest, Widths) {
  constexpr Integer none = 2147483647;
  struct {
    const char* what;
    TBytes code;
    Integer advance;
  } cases[] = {
      {"rmoveto with three operands", Square(TCS().N(555).N(10).N(20).Op(21)).Op(14), 555},
      {"rmoveto with two", Square(TCS().N(10).N(20).Op(21)).Op(14), none},
      {"hmoveto with two", Square(TCS().N(444).N(10).Op(22)).Op(14), 444},
      {"vmoveto with one", Square(TCS().N(10).Op(4)).Op(14), none},
      {"hstem with an odd count", Square(TCS().N(333).N(0).N(50).Op(1).N(0).N(0).Op(21)).Op(14), 333},
      {"hintmask with an odd count", Square(TCS().N(321).N(0).N(20).Op(19).Raw({0x80}).N(0).N(0).Op(21)).Op(14), 321},
      {"only a width and endchar", TCS().N(250).Op(14), 250},
      {"endchar alone", TCS().Op(14), none},
      {"width only at the first stack-clearing operator",
       Square(TCS().N(10).N(20).Op(21)).N(7).N(8).N(9).Op(21).Op(14), none},
  };
  for (const auto& c : cases) EXPECT_EQ(Draw(c.code).Advance, c.advance) << c.what;
  // Type 1: hsbw gives width and side bearing, and the outline starts at the
  // side bearing point.
  const TOTFGlyph t1 = Draw(Square(TCS().N(30).N(600).Op(13).N(0).N(0).Op(21)).Op(9).Op(14), false);
  EXPECT_EQ(t1.Advance, 600);
  EXPECT_EQ(t1.LeftSideBearing, 30);
  // The closing line comes back to the start, as drawn.
  EXPECT_EQ(OnCurveContours(t1), (TContours{{{30, 0}, {130, 0}, {130, 100}, {30, 100}, {30, 0}}}));
  // A glyph that draws nothing has no outline.
  EXPECT_TRUE(Draw(TCS().N(10).N(20).Op(21).Op(14)).Empty);
}

TEST_F(CharstringTest, HintMasksSkipTheirBytes) {
  // The mask bytes follow from every stem declared before: hstem and vstem
  // count as well as the hm forms and the stems ahead of the mask.
  struct {
    const char* what;
    TCS code;
  } cases[] = {
      {"3 hints, one byte", TCS().N(0).N(10).N(20).N(10).Op(18).N(0).N(10).Op(23).Op(19).Raw({0xFF})},
      {"9 hints, two bytes",
       TCS().N(0).N(1).N(2).N(1).N(4).N(1).N(6).N(1).N(8).N(1).Op(1).N(0).N(1).N(2).N(1).N(4).N(1).N(6).N(1).Op(3)
           .Op(19).Raw({0xFF, 0xFF})},
      {"stems ahead of the mask", TCS().N(0).N(10).N(20).N(10).Op(1).N(0).N(1).N(2).N(1).N(4).N(1).N(6).N(1).N(8).N(1)
           .N(10).N(1).N(12).N(1).Op(19).Raw({0x0E, 0x0E})},
      // No stem at all: the mask has no byte (FiraMath's glyphs begin so).
      {"cntrmask without stems", TCS().Op(20)},
      {"width, then a mask without stems", TCS().N(-263).Op(20)},
  };
  for (auto& c : cases) {
    // Mask bytes 0x0E (callsubr is 10, 14 endchar) would derail the program if read as code.
    TBytes code = Square(c.code.N(0).N(0).Op(21));
    code.push_back(14);
    const TOTFGlyph g = Draw(code);
    EXPECT_EQ(OnCurveContours(g), (TContours{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}})) << c.what;
  }
}

TEST_F(CharstringTest, Subroutines) {
  // 100 local subroutines: bias 107. Each pushes its index as a line length.
  TPSSubroutines local;
  for (int i = 0; i < 100; ++i) local.push_back(TCS().N(i + 1).Op(6).Op(11));
  TPSSubroutines global = {TCS().N(0).N(5).Op(5).Op(11)};
  struct {
    const char* what;
    TBytes code;
    TContours outline;
  } cases[] = {
      {"-107 runs entry 0", TCS().N(0).N(0).Op(21).N(-107).Op(10).Op(14), {{{0, 0}, {1, 0}}}},
      {"-8 runs entry 99", TCS().N(0).N(0).Op(21).N(-8).Op(10).Op(14), {{{0, 0}, {100, 0}}}},
      {"0 names entry 107, which is missing", TCS().N(0).N(0).Op(21).N(50).N(0).Op(10).Op(14), {}},
      {"below the list", TCS().N(0).N(0).Op(21).N(50).N(-108).Op(10).Op(14), {}},
      {"global subroutine", TCS().N(0).N(0).Op(21).N(-107).Op(29).Op(14), {{{0, 0}, {0, 5}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(OnCurveContours(Draw(c.code, true, global, &local)), c.outline) << c.what;

  // Nesting stops at 10 levels: a chain of 12 subroutines draws only the lines
  // of those it reached.
  TPSSubroutines chain;
  for (int i = 0; i < 12; ++i) chain.push_back(TCS().N(1).Op(6).N(i + 1 - 107).Op(10).Op(11));
  const TOTFGlyph deep = Draw(TCS().N(0).N(0).Op(21).N(-107).Op(10).Op(14), true, {}, &chain);
  ASSERT_EQ(OnCurveContours(deep).size(), 1u);
  EXPECT_EQ(OnCurveContours(deep)[0].back(), (std::pair<int, int>{10, 0}));
  // A subroutine calling itself four times runs a million subroutines within
  // the nesting limit: the glyph is empty.
  TPSSubroutines loop = {TCS().N(-107).Op(10).N(-107).Op(10).N(-107).Op(10).N(-107).Op(10).N(1).Op(6).Op(11)};
  EXPECT_TRUE(Draw(TCS().N(0).N(0).Op(21).N(-107).Op(10).Op(14), true, {}, &loop).Empty);
}

TEST_F(CharstringTest, CurvesAndFlex) {
  // vvcurveto with two curves: the second starts at the first's end.
  const TOTFGlyph vv = Draw(TCS().N(0).N(0).Op(21).N(10).N(0).N(100).N(100).N(100).N(100).N(0).N(100).N(100)
                               .Op(26).Op(14));
  EXPECT_EQ(OnCurveContours(vv), (TContours{{{0, 0}, {59, 62}, {110, 200}, {110, 350}, {110, 500}}}));
  // hflex from (0, 0) with dy2 = 20 ends at y = 0.
  const TOTFGlyph hflex = Draw(TCS().N(0).N(0).Op(21).N(10).N(20).N(20).N(30).N(30).N(20).N(10).Op2(34).Op(14));
  EXPECT_EQ(OnCurveContours(hflex)[0].back(), (std::pair<int, int>{120, 0}));
  // hflex1 ends at the starting y, flex1 on the axis its deltas move most along.
  const TOTFGlyph hflex1 = Draw(TCS().N(0).N(50).Op(21).N(10).N(5).N(20).N(10).N(30).N(30).N(20).N(-7).N(10)
                                   .Op2(36).Op(14));
  EXPECT_EQ(OnCurveContours(hflex1)[0].back(), (std::pair<int, int>{120, 50}));
  const TOTFGlyph flex1 = Draw(TCS().N(0).N(0).Op(21).N(10).N(1).N(10).N(1).N(10).N(1).N(10).N(-1).N(10).N(-1)
                                  .N(15).Op2(37).Op(14));
  EXPECT_EQ(OnCurveContours(flex1)[0].back(), (std::pair<int, int>{65, 0}));
  // A cubic becomes two quadratics whose middle on-curve point is its value at
  // t = 0.5: (0,0) (0,100) (100,100) (100,0) gives (50, 75).
  const TOTFGlyph curve = Draw(TCS().N(0).N(0).Op(21).N(0).N(100).N(100).N(0).N(0).N(-100).Op(8).Op(14));
  EXPECT_EQ(OnCurveContours(curve), (TContours{{{0, 0}, {50, 75}, {100, 0}}}));
  // Arithmetic, with fractions kept: 7 / 2 * 2 = 7.
  const TOTFGlyph math = Draw(TCS().N(0).N(0).Op(21).N(7).N(2).Op2(12).N(2).Op2(24).Op(6).Op(14));
  EXPECT_EQ(OnCurveContours(math)[0].back(), (std::pair<int, int>{7, 0}));
}

TEST_F(CharstringTest, Type1Figures) {
  // hsbw, a figure, closepath, a second figure: two contours; rmoveto inside a
  // figure (flex reference points) draws a line.
  TCS cs;
  cs.N(0).N(500).Op(13).N(0).N(0).Op(21).N(100).N(0).Op(5).N(0).N(100).Op(5).Op(9);
  cs.N(200).N(0).Op(21).N(50).N(0).Op(5).N(0).N(50).Op(21).Op(9).Op(14);
  const TOTFGlyph g = Draw(cs, false);
  EXPECT_EQ(OnCurveContours(g),
            (TContours{{{0, 0}, {100, 0}, {100, 100}}, {{300, 100}, {350, 100}, {350, 150}}}));
}

TEST_F(CharstringTest, SeacComposesBaseAndAccent) {
  // Glyphs A (code 65) and acute (code 194 in the Standard encoding) and the
  // composite, as Type 2 endchar with four operands and as Type 1 seac.
  TTestCFF spec;
  spec.CharStrings = {TCS().Op(14), Square(TCS().N(0).N(0).Op(21)).Op(14),
                      TCS().N(10).N(500).Op(21).N(30).Op(6).N(40).Op(7).Op(14),
                      TCS().N(50).N(200).N(65).N(194).Op(14), TCS().N(50).N(200).N(65).N(99).Op(14)};
  spec.Charset = {34, 125, 2};  // A, acute, exclam
  TCFFFont program;
  program.LoadCFF(BuildCFF(spec));
  ASSERT_EQ(program.FindGlyph(u"acute"), 2);
  const TOTFGlyph t2 = Draw(program.FCharStrings[3], true, {}, nullptr, &program);
  EXPECT_EQ(OnCurveContours(t2), (TContours{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
                                            {{60, 700}, {90, 700}, {90, 740}}}));
  // A base or accent the program lacks leaves the glyph empty.
  EXPECT_TRUE(Draw(program.FCharStrings[4], true, {}, nullptr, &program).Empty);

  // Type 1: the accent moves by adx plus the composite's side bearing minus asb.
  TTestCFF t1spec = spec;
  t1spec.CharStrings = {TCS().N(0).N(500).Op(13).Op(14), Square(TCS().N(0).N(600).Op(13).N(0).N(0).Op(21)).Op(9).Op(14),
                        TCS().N(20).N(300).Op(13).N(10).N(500).Op(21).N(30).Op(6).N(40).Op(7).Op(9).Op(14),
                        TCS().N(5).N(600).Op(13).N(20).N(50).N(200).N(65).N(194).Op2(6)};
  TCFFFont type1;
  type1.LoadCFF(BuildCFF(t1spec));
  const TOTFGlyph seac = Draw(type1.FCharStrings[3], false, {}, nullptr, &type1);
  EXPECT_EQ(seac.Advance, 600);
  EXPECT_EQ(OnCurveContours(seac), (TContours{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
                                              {{65, 700}, {95, 700}, {95, 740}}}));
}

TEST_F(CharstringTest, HostilePrograms) {
  struct {
    const char* what;
    TBytes code;
  } cases[] = {
      {"pops from an empty stack", TCS().Op2(28).Op2(18).Op2(10).Op2(29).Op2(22).N(0).N(0).Op(21).Op(5).Op(14)},
      {"a full stack drops pushes", [] {
         TCS cs;
         for (int i = 0; i < 1100; ++i) cs.N(1);
         return TBytes(cs.Op(5).Op(14));
       }()},
      {"operands cut short", TBytes{21, 28}},
      {"hintmask at the end", TCS().N(1).N(2).Op(1).Op(19)},
      {"subroutine number from 16.16", TBytes{255, 0x7F, 0xFF, 0, 0, 10, 14}},
  };
  TPSSubroutines subrs = {TCS().Op(11)};
  for (const auto& c : cases) EXPECT_NO_THROW(Draw(c.code, true, subrs, &subrs)) << c.what;
  for (const TBytes& code : {TBytes(TCS().Op(2)), TBytes(TCS().Op(15)), TBytes(TCS().Op2(6)), TBytes(TCS().Op2(30))}) {
    try {
      Draw(code);
      ADD_FAILURE() << "unknown operator ran";
    } catch (const EHtFontException& e) {
      EXPECT_EQ(e.Message(), u"unknown charpath command");
    }
  }
}

}  // namespace
