/*
 * Checks how a TMeasure is read from CSS text, resolved to pixels and written back as text. Text
 * enters either through Decoded, which tokenizes it and runs Init and then Decode, or through
 * Parse, which takes the string itself. Font size, zoom and viewport come through the style passed
 * to Init, and percentages and factors resolve against the number Parent points to. These are
 * pointers, so the style, base and tokens of a case must outlive its measure.
 */
#include "css/measure.h"

#include <gtest/gtest.h>

#include "css/elementstyle.h"
#include "css/stylednode.h"
#include "css_test_util.h"

namespace {

// A measure decoded from the first token of a value text.
TMeasure Decoded(TCSSTokens& Tokens, const String& Text, TBaseElementStyle* Style = nullptr,
                 const Single* Base = nullptr) {
  // Filled in the caller's list because a calc measure keeps a pointer to its tokens; a list local
  // to this helper would dangle once the measure is returned.
  Tokens = Tokenize(Text);
  TCSSTokenSequence ts;
  ts.Init(&Tokens);
  TMeasure m;
  m.Init(Style);
  m.Parent = Base;
  m.Decode(ts);
  return m;
}

// Percentages ignore zoom (50% of 200 stays 100 at 1.5) while px and em take it: 0.5em is 0.5 * 13
// * 2 = 13. An ex is 11 px whatever the font size. Whole pixels round by unit: 6.5 from px gives
// 7, but 6.5 from em gives 6.
TEST(Measure, PixelsOfUnitsAndKeywords) {
  TBaseElementStyle style;
  style.IntFontSize = 13;
  const Single base = 200;
  struct Case {
    String Text;
    Single Zoom;
    Single Px;
    Integer PxI;
  } cases[] = {
      {u"50%", 1.5f, 100, 100},  {u"10px", 1.5f, 15, 15},  {u"1in", 1, 96, 96},     {u"12pt", 1, 16, 16},
      {u"2.54cm", 1, 96, 96},    {u"1pc", 1, 16, 16},      {u"2ex", 1, 22, 22},     {u"25.4mm", 1, 96, 96},
      {u"1.5em", 1, 19.5f, 20},  {u"0.5em", 1, 6.5f, 6},   {u"6.5px", 1, 6.5f, 7},  {u"-6.5px", 1, -6.5f, -7},
      {u"1.5", 1, 1.5f, 2},      {u"thick", 1, 3, 3},      {u"x-large", 1, 24, 24}, {u"center", 1, 100, 100},
      {u"right", 1, 200, 200},   {u"smaller", 1, 160, 160}, {u"auto", 1, 0, 0},    {u"none", 1, 0, 0},
      {u"0.5em", 2, 13, 13},     {u"1.25px", 2, 2.5f, 3},   {u"1e30px", 1, 1e30f, INT32_MAX},
  };
  for (const auto& c : cases) {
    style.Zoom = c.Zoom;
    TCSSTokens t;
    // A unitless number multiplies its base, so 1.5 would come out as 300 against 200; without a
    // base it stands for itself.
    TMeasure m = Decoded(t, c.Text, &style, c.Text == u"1.5" ? nullptr : &base);
    EXPECT_FLOAT_EQ(m.GetPx(), c.Px) << ToUTF8(c.Text);
    EXPECT_EQ(m.GetPxI(), c.PxI) << ToUTF8(c.Text);
  }
}

TEST(Measure, PlainNumbersScaleByTheirBase) {
  const Single fontSize = 20;
  TCSSTokens t = Tokenize(u"1.5");
  TMeasure m;
  m.Init(nullptr);
  m.SetValue(1.5f);
  m.FMUnit = muNone;
  m.Parent = &fontSize;
  EXPECT_FLOAT_EQ(m.GetPx(), 30);  // a line-height factor times the font size
  m.Parent = nullptr;
  EXPECT_FLOAT_EQ(m.GetPx(), 1.5f);
}

TEST(Measure, FlagsOfDecodedKeywords) {
  TCSSTokens t;
  TMeasure m = Decoded(t, u"auto");
  EXPECT_TRUE(m.GetAuto());
  EXPECT_TRUE(m.Relative());
  m = Decoded(t, u"normal");
  EXPECT_EQ(m.Flags, (TMeasureFlags{mfNotAuto, mfInitial}));
  EXPECT_EQ(m.FMUnit, muNone);
  // Both "normal" and "initial" carry mfInitial, but only "initial" leaves the measure auto.
  m = Decoded(t, u"initial");
  EXPECT_TRUE(m.GetAuto());
  EXPECT_TRUE(m.Flags.Contains(mfInitial));
  m = Decoded(t, u"inherit");
  EXPECT_TRUE(m.Flags.Contains(mfInherit));
  m = Decoded(t, u"None");  // only "none" as written clears the measure
  EXPECT_FALSE(m.GetAuto());
  // Unlike "none", this keyword matches in any case.
  m = Decoded(t, u"LEFT");
  EXPECT_TRUE(m.Flags.Contains(mfLeft));
  m = Decoded(t, u"foo(1px)");
  EXPECT_TRUE(m.GetAuto());
}

TEST(Measure, RemAndViewportUnits) {
  struct TViewNode : TStyledHTMLNode {
    TRectF Viewport{0, 0, 800, 600};
    const TRectF* GetViewport() override { return &Viewport; }
    Single SurfaceScale() override { return 2; }
  };
  TViewNode root;
  root.SetTag(u"html");
  root.SetBaseStyle(new TBaseElementStyle);
  root.BaseStyle()->IntFontSize = 20;
  auto* body = new TViewNode;
  root.AddNode(body);
  body->SetBaseStyle(new TBaseElementStyle);
  TCSSTokens t;
  TMeasure m = Decoded(t, u"2rem", root.BaseStyle());
  EXPECT_FLOAT_EQ(m.GetPx(), 26);  // the root itself: 13 per rem
  m = Decoded(t, u"2rem", body->BaseStyle());
  // Below the root a rem is the root style's IntFontSize: 2 * 20.
  EXPECT_FLOAT_EQ(m.GetPx(), 40);
  m = Decoded(t, u"10vw", body->BaseStyle());
  EXPECT_FLOAT_EQ(m.GetPx(), 40);  // 800 / 100 * 10 / surface scale 2
  m = Decoded(t, u"10vh", body->BaseStyle());
  // 600 / 100 * 10 / surface scale 2.
  EXPECT_FLOAT_EQ(m.GetPx(), 30);
}

// Division by zero keeps the left operand, a missing operand counts as 0, and unclosed parentheses
// end with the tokens, so malformed text still yields a number.
TEST(Measure, Calc) {
  TBaseElementStyle style;
  const Single base = 300;
  struct Case {
    String Text;
    Single Px;
  } cases[] = {
      {u"calc(100% - 20px)", 280},
      {u"calc(2px * 3 + 4px)", 10},
      {u"calc(2px * (3 + 4))", 14},
      {u"calc((1in + 4px) / 2)", 50},
      {u"calc(10px / 0)", 10},
      {u"calc()", 0},
      {u"calc(-10px + 30px)", 20},
      {u"calc(- 10px + 30px)", 20},
      {u"calc(calc(5px) + 1px)", 6},  // a nested function name counts 0; its parentheses group
      {u"calc(1px + )", 1},
      {u"calc(+)", 0},
      {u"calc(((((", 0},
  };
  for (const auto& c : cases) {
    TCSSTokens t = Tokenize(c.Text);
    // Declaration values hold no blanks.
    std::erase_if(t, [](const TCSSToken& k) { return k.CType == ctSpace; });
    TCSSTokenSequence ts;
    ts.Init(&t);
    TMeasure m;
    m.Init(&style);
    m.Parent = &base;
    m.Decode(ts);
    EXPECT_EQ(m.Calc, &t);
    EXPECT_FLOAT_EQ(m.GetPx(), c.Px) << ToUTF8(c.Text);
    // Evaluation must leave the token list and the Calc pointer as they were, since getters may
    // ask for the pixels repeatedly.
    EXPECT_FLOAT_EQ(m.GetPx(), c.Px) << ToUTF8(c.Text);  // evaluated again, same result
    EXPECT_EQ(m.Calc, &t);
  }
}

// Text that can't be parsed leaves the measure untouched, so a fresh one still reads "auto".
TEST(Measure, ParseAndText) {
  struct Case {
    String Text;
    std::string AsString;
  } cases[] = {
      {u"12px", "12px"},  {u"5", "5"},       {u"1e2", "100"},       {u"12.5px", "12.5px"},
      {u"2r", "2rem"},    {u"3s", "3s"},     {u"50%", "50%"},       {u"-.5em", "-0.5em"},
      {u"auto", "auto"},  {u"abc", "auto"},  {u"1.2.3px", "auto"},  {u"1e-99", "0"},
      {u"0", "0"},        {u"7vh", "7vh"},   {u"2ms", "2"},
  };
  for (const auto& c : cases) {
    TMeasure m;
    m.Init(nullptr);
    m.Parse(c.Text);
    EXPECT_EQ(ToUTF8(m.AsString()), c.AsString) << ToUTF8(c.Text);
  }
  TMeasure m;
  m.Init(nullptr);
  m.Parse(u"12px");
  m.Parse(u"inherit");
  EXPECT_TRUE(m.Flags.Contains(mfInherit));
  // The keyword only adds its flag; the 12 px parsed before remain.
  EXPECT_FLOAT_EQ(m.GetPx(), 12);
  m.Parse(u"x");
  EXPECT_EQ(m.AsString(), u"12px");
  m.Parse(u"1e99px");  // saturates instead of overflowing
  EXPECT_EQ(m.GetPxI(), INT32_MAX);
  m.Init(nullptr);
  m.FValue = 1.0f / 3;
  m.FMUnit = muEM;
  // Init leaves the measure auto and FValue was written directly, so auto must be cleared for the
  // number to be printed.
  m.SetAuto(false);
  EXPECT_EQ(m.AsString(), u"0.333em");
}

TEST(Measure, ZeroTextDependsOnThePreviousNumber) {
  TCSSTokens t;
  TMeasure m = Decoded(t, u"0");
  EXPECT_EQ(m.AsString(), u"0px");  // 0 was already the number: mfZero not set
  // Going through 5 makes the following 0 a change of number, which sets mfZero and drops the unit
  // from the text.
  m.SetValue(5);
  m.SetValue(0);
  EXPECT_EQ(m.AsString(), u"0");
}

}  // namespace
