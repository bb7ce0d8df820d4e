/*
 * Checks how RTF bytes are split into tokens and how Symbol and Wingdings codes map to Unicode.
 * The tokenizer tests go through one helper, which drains a tokenizer and flattens its tokens into
 * a single string, so a case is just an input, its settings and the expected line. The character
 * tests call the mapping functions directly with tables of code and result.
 */
#include "convert/rtf/rtftokenizer.h"

#include <gtest/gtest.h>

#include "convert/symbolchars.h"

namespace {

// Copying by iterator range keeps embedded zero bytes, which the three-byte case with a NUL inside
// braces relies on.
TBytes RTFTokBytes(const std::string& S) { return TBytes(S.begin(), S.end()); }

// The tokens as one line: "{", "}", ";", w:word[:n], t:text, c:chars, s:symbol.
std::string RTFTokenLine(const std::string& AInput, Integer ACodePage = 0, Integer AFallback = 1,
                         TRTFFont* AFont = nullptr, std::string* ABin = nullptr) {
  // The bytes sit in a named local so that they outlive the tokenizer and the BinData pointer read
  // in the loop.
  const TBytes bytes = RTFTokBytes(AInput);
  TRTFTokenizer t(bytes);
  t.CodePage = ACodePage;
  t.FallbackCount = AFallback;
  t.Font = AFont;
  std::string out;
  while (t.NextToken()) {
    if (!out.empty()) out += ' ';
    const TRTFToken& k = t.Token;
    switch (k.Kind) {
      case rtkGroupOpen: out += '{'; break;
      case rtkGroupClose: out += '}'; break;
      case rtkSemicolon: out += ';'; break;
      case rtkWord:
        out += "w:" + ToUTF8(k.Text);
        // A parameter of -1 is left out of the line, so a word with an explicit -1 would look the
        // same as one with no parameter.
        if (k.Parameter != -1) out += ":" + std::to_string(k.Parameter);
        // Copied while the bin word is the current token. ABin stays untouched if no such word
        // arrives.
        if (ABin && k.Text == u"bin") ABin->assign(t.BinData(), t.BinData() + t.BinLength());
        break;
      case rtkText: out += "t:" + ToUTF8(k.Text); break;
      case rtkChars: out += "c:" + ToUTF8(k.Text); break;
      case rtkSymbol: out += "s:" + ToUTF8(k.Text); break;
    }
  }
  // A non-fatal check, since a fatal gtest assertion cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(t.AtEnd);
  return out;
}

TEST(RTFTokenizer, TokenTable) {
  struct Case {
    std::string input;
    Integer codePage;
    Integer fallback;
    std::string tokens;
  } cases[] = {
      {"{\\b bold}", 0, 1, "{ w:b t:bold }"},
      {"\\fs-20\\b0 \\par x", 0, 1, "w:fs:-20 w:b:0 w:par t:x"},
      {"a\\'e9b", 1252, 1, "c:a\u00e9b"},
      {"\\'e9\\'E8", 1252, 1, "c:\u00e9\u00e8"},
      {"\\'C9\\'c9", 1252, 1, "c:\u00c9\u00c9"},
      // A space after a pair belongs to the run.
      {"\\'e9 \\'e8", 1252, 1, "c:\u00e9 \u00e8"},
      {"\\u8220\\'93x", 1252, 1, "c:\u201c t:x"},
      {"\\u8220\\'93x", 1252, 0, "c:\u201c c:\u201cx"},
      {"\\u-3913?", 0, 1, "c:\uf0b7"},
      {"\\u65 abc", 0, 2, "c:A t:c"},
      {"a\\~b\\\\c\\{d\\}", 0, 1, "t:a\u00a0b\\c{d}"},
      {"a\r\nb\rc\nd", 0, 1, "t:abcd"},
      {"x\\-y", 0, 1, "t:x-y"},
      {"}\\-y", 0, 1, "} s:- t:y"},
      {"\\~ x", 0, 1, "s:~ t:x"},
      {"ab\\", 0, 1, "t:ab s:"},
      {"\\htmlrtf{\\b x}\\htmlrtf0 y", 0, 1, "w:htmlrtf:0 t:y"},
      {"\\htmlrtf1 {x", 0, 1, ""},
      {std::string("{\0}", 3), 0, 1, "{ t: }"},
      {"{\r\n\r\nx}", 0, 1, "{ t:x }"},
      {"a;b\\par;", 0, 1, "t:a;b w:par ;"},
      // No code page: raw bytes are Latin-1, escapes the ANSI page.
      {"\x80\\'80", 0, 1, "c:\u0080\u20ac"},
      {"\xc0\\'c0", 1251, 1, "c:\u0410\u0410"},
      {"\\'82\\'a0", 932, 1, "c:\u3042"},
      // Trail bytes written raw after an escaped lead byte, across a line break.
      {"\\'8aJ\\'8e\r\nn", 932, 1, "c:\u958b\u59cb"},
      {"\\'b1q", 950, 1, "c:\u5f9e"},
      {"\\'61\\'b7", 2, 1, "c:\u03b1\u2022"},
      // Digits saturate at the 32-bit ends.
      {"\\fs99999999999999999999 \\fs-99999999999999", 0, 1, "w:fs:2147483647 w:fs:-2147483648"},
      // A fallback count of any size stays inside the input and before a brace.
      {"\\u65 abc", 0, 2000000000, "c:A"},
      {"{\\u65}x", 0, 1, "{ c:A } t:x"},
      {"\\'", 1252, 1, "c:"},
      {"\\'4", 1252, 1, "c:4"},
  };
  for (const Case& c : cases) EXPECT_EQ(RTFTokenLine(c.input, c.codePage, c.fallback), c.tokens) << c.input;
}

// The space after the number is a delimiter, so \bin3 takes the next three bytes, }{}, as data and
// their braces open or close no group. A length past the end is cut to what is left (99 gives ab),
// and a negative one takes nothing.
TEST(RTFTokenizer, BinaryDataIsSteppedOverAndKept) {
  struct Case {
    std::string input;
    std::string tokens;
    std::string bin;
  } cases[] = {
      {"{\\bin3 }{}x}", "{ w:bin:3 t:x }", "}{}"},
      {"{\\bin0 x}", "{ w:bin:0 t:x }", ""},
      {"\\bin99 ab", "w:bin:99", "ab"},
      {"\\bin-5 {}", "w:bin:-5 { }", ""},
  };
  for (const Case& c : cases) {
    // The marker tells an empty payload from a bin word that never came through, because only the
    // latter leaves it in place.
    std::string bin = "unset";
    EXPECT_EQ(RTFTokenLine(c.input, 0, 1, nullptr, &bin), c.tokens) << c.input;
    EXPECT_EQ(bin, c.bin) << c.input;
  }
}

TEST(RTFTokenizer, FontCodePageWinsOverTheTokenizers) {
  TRTFFont cyrillic;
  cyrillic.CodePage = 1251;
  EXPECT_EQ(RTFTokenLine("\xc0\\'c0", 1252, 1, &cyrillic), "c:\u0410\u0410");
  // Here the page passed to the tokenizer applies, so byte C0 reads as U+00C0 under 1252 instead
  // of U+0410 under 1251.
  TRTFFont none;  // no code page of its own
  EXPECT_EQ(RTFTokenLine("\xc0\\'c0", 1252, 1, &none), "c:\u00c0\u00c0");
}

// An unknown page is tolerated until a character needs decoding: groups and control words pass,
// while plain text and hex escapes both throw, even for ASCII.
TEST(RTFTokenizer, UnknownCodePageRaisesOnText) {
  EXPECT_EQ(RTFTokenLine("{\\b}", 9999), "{ w:b }");
  EXPECT_THROW(RTFTokenLine("x", 9999), EEncodingError);
  EXPECT_THROW(RTFTokenLine("\\'41", 9999), EEncodingError);
}

// The plain code and its F000-based form are not interchangeable: 0x66 gives U+03C6 but 0xF066
// gives U+03D5. Codes without a mapping come back unchanged.
TEST(SymbolChars, BothForms) {
  struct Case {
    Char code, result;
  } cases[] = {
      {0x61, 0x03B1}, {0xF061, 0x03B1}, {0x41, 0x0391}, {0xF0B7, 0x2022}, {0xB7, 0x2022},
      {0x66, 0x03C6}, {0xF066, 0x03D5}, {0x6A, 0x03D5}, {0xF06A, 0x03C6}, {0xF080, 0xF080},
      {0x80, 0x80},   {0xA6, 0x0192},   {0xF0A6, 0x0192}, {0xD7, 0x22C5}, {0xF0D7, 0x22C5},
      {0xF8, 0x23A0}, {0xF0F8, 0x23A0}, {0x27, 0x220D}, {0xF027, 0x220B}, {0xF021, 0x0021},
      {0xF030, 0x0030}, {0x60, 0x60},   {0xA0, 0xA0},   {0xF0A0, 0x20AC}, {0xF0, 0x20AC},
      {0xF0F0, 0xF0F0}, {0xF3, 0xF3},   {0xF0F3, 0x2320}, {0xD8, 0x27A2}, {0xF0D8, 0x00AC},
      {0xF0FF, 0xF0FF}, {0xFF, 0xFF},   {0x1F, 0x1F},   {0xF01F, 0xF01F}, {0xF100, 0xF100},
      {0x100, 0x100},   {0xF07E, 0x007E}, {0xF0BD, 0x007C}, {0xF0BE, 0x2014}, {0xF0C6, 0x2300},
  };
  for (const Case& c : cases)
    EXPECT_EQ(int(SymbolCharToUnicode(c.code)), int(c.result)) << std::hex << int(c.code);
}

// Wingdings has its own table: the common bullets, both forms, characters
// beyond the 16-bit plane, and codes the table leaves alone.
TEST(SymbolChars, WingdingsBullets) {
  const struct {
    Char Code;
    // Wider than the Char used for the code, because results such as 0x1F44D do not fit in 16
    // bits.
    Integer Result;
  } cases[] = {
      {0xA7, 0x25AA},   {0xF0A7, 0x25AA}, {0xD8, 0x2B9A},   {0xF0D8, 0x2B9A}, {0xFC, 0x2714}, {0x71, 0x2751},
      {0x76, 0x2756},   {0x6C, 0x25CF},   {0x6E, 0x25A0},   {0x9F, 0x2022},   {0x81, 0x2460}, {0x8C, 0x2776},
      {0x4A, 0x263A},   {0x43, 0x1F44D},  {0xF043, 0x1F44D}, {0x20, 0x20},    {0xB0, 0xB0},   {0xF0B0, 0xF0B0},
      {0x1F, 0x1F},     {0x100, 0x100},   {0xF100, 0xF100},
  };
  for (const auto& c : cases) EXPECT_EQ(WingdingsCharToUnicode(c.Code), c.Result) << std::hex << int(c.Code);
}

}  // namespace
