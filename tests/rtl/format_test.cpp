/*
 * Checks Format, float masks with custom separators, and hexadecimal text turned into bytes.
 * Format takes a list of tagged arguments and matches each directive to the tag, so the tests
 * cover both the error texts and the C++ types that can be passed. A fault in the format or its
 * arguments raises EConvertError with the whole format string in the message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

TEST(Format, ErrorTexts) {
  // An integer isn't converted for %f, nor a number for %s. Explicit indexes count from 0, so
  // "%2:d" needs a third argument. In "%*d" the star uses up the 3 as the width and leaves nothing
  // to print.
  struct Case {
    const char16_t* fmt;
    std::vector<TVarRec> args;
    const char16_t* msg;
  } cases[] = {
      {u"%d", {TVarRec(u"x")}, u"Format '%d' invalid or incompatible with argument"},
      {u"%s", {TVarRec(1)}, u"Format '%s' invalid or incompatible with argument"},
      {u"%f", {TVarRec(1)}, u"Format '%f' invalid or incompatible with argument"},
      {u"a %z", {TVarRec(1)}, u"Format 'a %z' invalid or incompatible with argument"},
      {u"50%", {}, u"Format '50%' invalid or incompatible with argument"},
      {u"%d %d", {TVarRec(1)}, u"No argument for format '%d %d'"},
      {u"%2:d", {TVarRec(1), TVarRec(2)}, u"No argument for format '%2:d'"},
      {u"%*d", {TVarRec(3)}, u"No argument for format '%*d'"},
      // An index taken from a negative argument would read before the list.
      {u"%*:d", {TVarRec(-2), TVarRec(1)}, u"Format '%*:d' invalid or incompatible with argument"},
  };
  for (const Case& c : cases) {
    try {
      Format(c.fmt, c.args);
      ADD_FAILURE() << ToUTF8(c.fmt);
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.msg);
    }
  }
}

TEST(Format, ArgumentKinds) {
  int x = 0;
  const String p = Format(u"%p", {static_cast<const void*>(&x)});
  EXPECT_EQ(p, IntToHex(reinterpret_cast<uintptr_t>(&x), 16));
  // Narrow text is read as UTF-8, so the two bytes C3 A9 become one character.
  EXPECT_EQ(Format(u"%s|%s|%s", {String(u"w"), "utf8 \xC3\xA9", Char(u'c')}), u"w|utf8 \u00e9|c");
  // Small types widen by their own sign: 65535 stays positive, while the signed char -1 becomes 32
  // bits of ones.
  EXPECT_EQ(Format(u"%d %u %x", {static_cast<unsigned short>(65535), 4294967295u, static_cast<signed char>(-1)}),
            u"65535 4294967295 FFFFFFFF");
  EXPECT_EQ(Format(u"%d|%x", {static_cast<UInt64>(18446744073709551615ull), static_cast<Int64>(-2)}),
            u"18446744073709551615|FFFFFFFFFFFFFFFE");
  // 1.25 is exact in binary, so this is a true half, and it goes up to 1.3 rather than to the even
  // 1.2.
  EXPECT_EQ(Format(u"%.1f", {1.25f}), u"1.3");
  EXPECT_EQ(Format(u"no directives", {}), u"no directives");
}

TEST(Format, FloatMaskWithOtherSeparators) {
  // The core library writes masks with "." and a space for thousands.
  TFormatSettings fs;
  fs.ThousandSeparator = u' ';
  // The mask keeps "," and "." whatever the settings say; those only choose the characters that
  // are written.
  EXPECT_EQ(FormatFloat(u"#,##0.00", 1234567.891, fs), u"1 234 567.89");
  fs.DecimalSeparator = u',';
  EXPECT_EQ(FormatFloat(u"0.0#", 2.5, fs), u"2,5");
  EXPECT_EQ(FloatToStrF(-1234.5, ffNumber, 15, 1, fs), u"-1 234,5");
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, fs), u"-1 234,50$");
}

TEST(Format, HexToBin) {
  // The count limits the bytes written, not the digits read, so with 2 the pair "2c" is left
  // alone.
  struct Case {
    const char16_t* text;
    Integer count;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"0aFf", 4, {0x0A, 0xFF}},
      {u"0a1", 4, {0x0A}},      // an odd digit is no byte
      {u"0az1ff", 4, {0x0A}},   // stops at the first pair with another character
      {u"0a1b2c", 2, {0x0A, 0x1B}},
      {u"", 4, {}},
  };
  for (const Case& c : cases) {
    uint8_t buffer[8] = {};
    const Integer n = HexToBin(c.text, buffer, c.count);
    // Taking exactly n bytes checks the returned count and the contents together.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + n), c.bytes) << ToUTF8(c.text);
  }
}

}  // namespace
