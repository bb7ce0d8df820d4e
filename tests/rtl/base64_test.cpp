/*
 * Tests Base64 in both directions and the text form of GUIDs. Encoding is checked against known
 * pairs and for its line breaks, decoding for what it tolerates. The GUID tests cover the field
 * layout, malformed texts and the bits of newly created values.
 */
#include <gtest/gtest.h>

#include "rtl/base64.h"
#include "rtl/guid.h"
#include "rtl/sysutils.h"

namespace {

// Three bytes become four characters, and a shorter last group is filled with "=": one byte needs
// two, two bytes need one.
TEST(Base64, KnownVectors) {
  struct Case {
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"", u""},         {"f", u"Zg=="},         {"fo", u"Zm8="},          {"foo", u"Zm9v"},
      {"foob", u"Zm9vYg=="}, {"fooba", u"Zm9vYmE="}, {"foobar", u"Zm9vYmFy"}, {"\xff\xfe\xfd", u"//79"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBase64(std::string_view(c.bytes)), c.text);
    const TBytes b = DecodeBase64(StringView(c.text));
    EXPECT_EQ(std::string(b.begin(), b.end()), c.bytes);
  }
}

TEST(Base64, LinesOf76WithCrLf) {
  TBytes data(200);
  // The product wraps at 256, so index 37 gives 259 and is stored as 3; the data covers varied
  // values.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  const String s = EncodeBase64(data);
  // 200 bytes -> 268 characters: lines of 76, 76, 76 and 40.
  ASSERT_EQ(s.size(), 268u + 3 * 2);
  EXPECT_EQ(s.substr(76, 2), u"\r\n");
  // Each break adds two characters: the second lies at 76 + 2 + 76 = 154, the third at 154 + 2 +
  // 76 = 232.
  EXPECT_EQ(s.substr(154, 2), u"\r\n");
  EXPECT_EQ(s.substr(232, 2), u"\r\n");
  EXPECT_NE(s.back(), u'\n');
  EXPECT_EQ(DecodeBase64(s), data);
  // 57 bytes fill exactly one line: no break after it.
  EXPECT_EQ(EncodeBase64(TBytes(57)).find(u'\r'), String::npos);
  // 58 bytes need 80 characters, four more than a line holds, so a break follows the 76th.
  EXPECT_EQ(EncodeBase64(TBytes(58)).find(u'\r'), 76u);
}

// Characters outside the alphabet are skipped, even between padding signs. Missing padding is
// accepted, but a single leftover character holds just 6 bits and is dropped, so "Zm9vY" gives
// foo. Complete padding ends the data: whatever follows it is ignored.
TEST(Base64, DecoderSkipsWhitespaceAndJunk) {
  struct Case {
    const char16_t* text;
    const char* bytes;
  } cases[] = {
      {u"Zm9v\r\nYmFy", "foobar"}, {u" Zm 9v\tYg = =", "foob"}, {u"Zm9vYg", "foob"},
      {u"Zm9vY", "foo"},           {u"Zm*9v", "foo"},           {u"Zg==Zm9v", "f"},
      {u"====", ""},               {u"\u00e9Zg==", "f"},
  };
  for (const Case& c : cases) {
    const TBytes b = DecodeBase64(StringView(c.text));
    EXPECT_EQ(std::string(b.begin(), b.end()), c.bytes) << ToUTF8(c.text);
  }
}

TEST(Guid, TextRoundTripAndErrors) {
  const TGUID g = StringToGUID(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(g.D1, 0x6B29FC40u);
  EXPECT_EQ(g.D2, 0xCA47);
  EXPECT_EQ(g.D3, 0x1067);
  EXPECT_EQ(g.D4[0], 0xB3);
  EXPECT_EQ(g.D4[7], 0xDA);
  EXPECT_EQ(GUIDToString(g), u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  EXPECT_EQ(StringToGUID(u"{6b29fc40-ca47-1067-b31d-00dd010662da}"), g);
  // In turn: no braces, a misplaced hyphen, a letter that isn't hexadecimal, empty braces and an
  // empty text.
  for (const char16_t* bad : {u"6B29FC40-CA47-1067-B31D-00DD010662DA", u"{6B29FC40-CA47-1067-B31D00-DD010662DA}",
                              u"{6B29FC40-CA47-1067-B31D-00DD010662DG}", u"{}", u""}) {
    TGUID x;
    EXPECT_FALSE(TryStringToGUID(bad, x)) << ToUTF8(bad);
    try {
      StringToGUID(bad);
      // Records the failure and goes on, so the remaining texts are still tried.
      ADD_FAILURE();
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), u"'" + String(bad) + u"' is not a valid GUID value");
    }
  }
}

TEST(Guid, CreateGivesDistinctVersion4Values) {
  TGUID a, b;
  EXPECT_EQ(CreateGUID(a), 0);
  CreateGUID(b);
  EXPECT_NE(a, b);
  // The top four bits of D3 hold the version, 4 for random values; the line below checks that the
  // top two bits of D4[0] are 10, the standard variant.
  EXPECT_EQ(a.D3 >> 12, 4);
  EXPECT_EQ(a.D4[0] & 0xC0, 0x80);
  EXPECT_EQ(StringToGUID(GUIDToString(a)), a);
}

}  // namespace
