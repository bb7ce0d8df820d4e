#include <gtest/gtest.h>

#include "rtl/sysutils.h"

namespace {

TEST(TextCase, AnsiLowerCaseCoversUnicode) {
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
