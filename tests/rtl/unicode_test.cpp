/*
 * Runs string conversions between UTF-16 units and UTF-8 or ANSI bytes in both directions, and the
 * byte order mark detector. Results are compared with bytes written out by hand as well as by
 * round trip, so a fault shared by encoder and decoder cannot hide. Malformed input must not
 * throw: it turns into U+FFFD, or into ? where ANSI has no such character.
 */
#include <gtest/gtest.h>

#include "rtl/codepages.h"
#include "rtl/unicode.h"

namespace {

TEST(Unicode, Utf8RoundTrip) {
  // Characters of one, two, three and four UTF-8 bytes; the last but one is a surrogate pair in
  // UTF-16 and must be encoded as one character.
  const String s = u"A\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(StringToUTF8(s), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(UTF8ToString(StringToUTF8(s)), s);
}

TEST(Unicode, InvalidUtf8BecomesReplacement) {
  struct Case {
    const char* in;
    const char16_t* out;
  } cases[] = {
      {"a\x80z", u"a\uFFFDz"},               // lone continuation
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // overlong lead is never valid
      {"\xE2\x82", u"\uFFFD"},                // truncated: one replacement
      {"\xE2\x82z", u"\uFFFDz"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xF0\x9F\x98", u"\uFFFD"},
      {"\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(UTF8ToString(c.in), String(c.out)) << c.in;
}

TEST(Unicode, UnpairedSurrogatesBecomeReplacement) {
  const String lone_high = String(u"a") + Char(0xD800) + u"b";
  EXPECT_EQ(StringToUTF8(lone_high), "a\xEF\xBF\xBD" "b");
  const String lone_low = String(1, Char(0xDC00));
  EXPECT_EQ(StringToUTF8(lone_low), "\xEF\xBF\xBD");
  const String reversed = String(1, Char(0xDC00)) + Char(0xD800);
  EXPECT_EQ(StringToUTF8(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Unicode, ByteOrderMarks) {
  const uint8_t u8[] = {0xEF, 0xBB, 0xBF, 'x'}, le[] = {0xFF, 0xFE, 'x', 0}, be[] = {0xFE, 0xFF, 0, 'x'};
  // Starts at 9, which is no mark's length, so the checks show that DetectBOM writes n even when
  // it finds nothing.
  size_t n = 9;
  EXPECT_EQ(DetectBOM(u8, 4, &n), bomUTF8);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(DetectBOM(le, 4, &n), bomUTF16LE);
  EXPECT_EQ(UTF16LEToString(le + 2, 2), u"x");
  EXPECT_EQ(DetectBOM(be, 4, &n), bomUTF16BE);
  EXPECT_EQ(UTF16BEToString(be + 2, 2), u"x");
  EXPECT_EQ(DetectBOM(u8, 2, &n), bomNone);
  EXPECT_EQ(n, 0u);
}

// ASCII is read in runs: every length of run, before and after other bytes,
// decodes as byte by byte.
TEST(Unicode, AsciiRunsOfEveryLength) {
  for (size_t k = 0; k < 20; ++k) {
    const std::string run(k, 'a');
    const String wide(k, u'a');
    EXPECT_EQ(UTF8ToString(run + "\xC3\xA9" + run + "\xFF" + run), wide + u"\u00e9" + wide + u"\uFFFD" + wide) << k;
    EXPECT_EQ(AnsiToString(run + "\xE9" + run + "\x80" + run), wide + u"\u00e9" + wide + u"\u20ac" + wide) << k;
    EXPECT_EQ(StringToAnsi(wide + u"\u00e9" + wide + u"\u0410" + wide), run + "\xE9" + run + "?" + run) << k;
    // Room for three runs and two single characters, one byte each: k = 4 gives 14.
    std::string bytes(3 * k + 2, 'x');
    EXPECT_FALSE(StringToAnsiBytes(wide + u"\u00e9" + wide + u"\u0410" + wide, bytes.data())) << k;
    EXPECT_TRUE(StringToAnsiBytes(wide + u"\u00e9" + wide + u"?" + wide, bytes.data())) << k;
    EXPECT_EQ(bytes, run + "\xE9" + run + "?" + run) << k;
    const std::string utf8 = run + "\xF0\x9F\x98\x80" + run + "\xE2\x82" + run;
    // One unit for each byte is room enough: four bytes give at most two units and a bad byte
    // gives one. The call returns the count written, to which resize trims.
    String units(utf8.size(), u'x');
    units.resize(UTF8ToUnits(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size(), units.data()));
    EXPECT_EQ(units, wide + u"\U0001F600" + wide + u"\uFFFD" + wide) << k;
  }
}

}  // namespace
