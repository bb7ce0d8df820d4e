/*
 * Checks rounding to integers, MulDiv, reading floats from text, mask length and tolerant
 * comparison. Reading comes in two forms that differ on purpose: one without settings, which takes
 * a dot and the special values, and one that takes only the separator of the settings passed to
 * it. One test changes the locale of the whole process and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

TEST(FloatText, RoundHalvesToEvenAndIntegerConversions) {
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The last row is 2^52 + 1,
  // where doubles are 1 apart: adding 0.5 and cutting off would give 4503599627370498.
  struct Case {
    double v;
    Int64 round, trunc, ceil;
  } cases[] = {
      {2.5, 2, 2, 3},   {3.5, 4, 3, 4},    {-2.5, -2, -2, -2}, {0.5, 0, 0, 1},  {-0.5, 0, 0, 0},
      {1.4999999999999998, 1, 1, 2}, {-2.7, -3, -2, -2}, {1e15 + 0.5, 1000000000000000, 1000000000000000, 1000000000000001},
      {4503599627370497.0, 4503599627370497, 4503599627370497, 4503599627370497},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.v), c.round) << c.v;
    EXPECT_EQ(Trunc(c.v), c.trunc) << c.v;
    EXPECT_EQ(Ceil(c.v), c.ceil) << c.v;
  }
  // 1e19 is past the Int64 maximum of about 9.22e18, and NaN and the infinities have no integer
  // value.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e19, -1e300}) {
    EXPECT_THROW(Round(bad), EInvalidOp) << bad;
    EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
  }
}

TEST(FloatText, MulDivHalvesAwayFromZero) {
  // Unlike Round, -1.5 goes to -2 because it lies further from zero. The product 6000000000
  // doesn't fit in 32 bits although the result does, so it must be held wider. A zero divisor
  // gives -1.
  struct Case {
    Integer a, b, c, r;
  } cases[] = {{3, 1, 2, 2}, {-3, 1, 2, -2}, {5, 1, 2, 3}, {1, 1, 3, 0}, {2, 1, 3, 1},
               {3, -1, 2, -2}, {-3, -1, -2, -2}, {2000000000, 3, 4, 1500000000}, {5, 1, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << "*" << c.b << "/" << c.c;
}

TEST(FloatText, StrToFloatReadsDotWhateverTheLocale) {
  // A locale with a decimal comma must not leak into the reader or the writer.
  const char* had = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite what the pointer refers to.
  const std::string saved = had ? had : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // Digits on one side of the dot are enough. A value too small for a double reads as 0, while one
  // too large, 1e400, is refused below.
  struct Case {
    const char16_t* in;
    double v;
  } good[] = {{u"1.5", 1.5}, {u" -2.5e2 ", -250}, {u"+.5", 0.5}, {u"5.", 5}, {u"1E-3", 0.001},
              {u"0", 0}, {u"123456789012345678", 123456789012345678.0}, {u"1e-400", 0}};
  for (const Case& c : good) EXPECT_EQ(StrToFloat(c.in), c.v) << ToUTF8(c.in);
  EXPECT_EQ(FloatToStr(1234.5), u"1234.5");
  for (const char16_t* bad : {u"1,5", u"", u" ", u".", u"e5", u"1e", u"1e+", u"0x10", u"1.5x", u"--1", u"1e400"}) {
    Extended v;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << ToUTF8(bad);
    EXPECT_EQ(StrToFloatDef(bad, -7), -7);
  }
  try {
    StrToFloat(u"1,5");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'1,5' is not a valid floating point value");
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FloatText, StrToFloatWithSettingsTakesOnlyTheirSeparator) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  // No row is accepted with a thousands separator, an infinity, a NaN or hexadecimal digits,
  // whichever settings are used. The value is compared only where reading succeeds.
  struct Case {
    const char16_t* text;
    bool dot, comma;  // read with "." settings, with "," settings
    double value;
  } cases[] = {
      {u" 1.5 ", true, false, 1.5},  {u"1,5", false, true, 1.5},  {u"-2e3", true, true, -2000},
      {u"inf", false, false, 0},      {u"NAN", false, false, 0},   {u"0x1p3", false, false, 0},
      {u"1,234.5", false, false, 0}, {u"", false, false, 0},      {u"1e999", false, false, 0},
  };
  TFormatSettings dot;
  dot.DecimalSeparator = u'.';
  for (const Case& c : cases) {
    Extended v = 0;
    EXPECT_EQ(TryStrToFloat(c.text, v, dot), c.dot) << ToUTF8(c.text);
    if (c.dot) EXPECT_EQ(v, c.value);
    EXPECT_EQ(TryStrToFloat(c.text, v, comma), c.comma) << ToUTF8(c.text);
    if (c.comma) EXPECT_EQ(v, c.value);
  }
  EXPECT_THROW(StrToFloat(u"1.5", comma), EConvertError);
  // The settings-free reader still takes the run-time's special values.
  Extended v;
  EXPECT_TRUE(TryStrToFloat(u"-INF", v));
  EXPECT_TRUE(std::isinf(v) && v < 0);
}

TEST(FloatText, FormatFloatRefusesOverlongMasks) {
  // This mask has 224 characters and is taken, while 225 are refused. A "#" with no digit to show
  // prints nothing, which leaves just "5".
  EXPECT_EQ(FormatFloat(String(223, u'#') + u"0", 5).size(), 1u);
  EXPECT_THROW(FormatFloat(String(225, u'0'), 5), EConvertError);
}

TEST(FloatText, SameValue) {
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so plain equality would fail.
  EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
  EXPECT_FALSE(SameValue(1.0, 1.0001));
  // The third argument is the allowed difference, and 0.05 is within 0.1.
  EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
  EXPECT_TRUE(SameValue(0.0, 0.0));
}

}  // namespace
