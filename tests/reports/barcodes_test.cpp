#include <gtest/gtest.h>

#include <limits>

#include "reports/barcodes.h"
#include "rtl/sysutils.h"

namespace {

String BcPattern(TBarcodeKind Kind, const String& Code, TBarcodeChecksum Check = bsModule10) {
  TBarCode bc;
  bc.CheckSum = Check;
  return bc.MakePattern(Kind, Code);
}

// The element widths of a pattern with the default module widths 1, 2, 3, 4, as
// digits, bars and spaces alternating; short bars marked "s".
std::string BcRuns(const String& Pattern) {
  std::string r;
  for (Char c : Pattern) {
    if (c >= u'0' && c <= u'3') r += char('1' + (c - u'0'));
    else if (c >= u'5' && c <= u'8') r += char('1' + (c - u'5'));
    else r += std::string("s") + char('1' + (c - u'A'));
  }
  return r;
}

}  // namespace

TEST(Barcodes, SvgOfTheDocumentedSymbols) {
  TBarCode bc;
  const String svg = bc.AsSVG(bkCode128B, u"A", 5, 7, 20);
  const String head =
      u"<svg width=\"46\" height=\"20\" shape-rendering=\"crispEdges\"><path fill=\"black\" stroke=\"none\" "
      u"d=\"M0 0 h2 v20 h-2 zM3 0 h1 v20 h-1 zM6 0 h1 v20 h-1 zM";
  EXPECT_EQ(StringToUTF8(svg.substr(0, head.size())), StringToUTF8(head));
  EXPECT_EQ(StringToUTF8(svg.substr(svg.size() - 9)), "\"/></svg>");
  // values 104, 33 and the check 34
  EXPECT_EQ(BcRuns(BcPattern(bkCode128B, u"A")), "211214" "111323" "131123" "2331112");

  const String post = bc.AsSVG(bkCodePostNet, u"0", 0, 0, 20);
  EXPECT_EQ(StringToUTF8(post),
            "<svg width=\"19\" height=\"20\" shape-rendering=\"crispEdges\"><path fill=\"black\" stroke=\"none\" "
            "d=\"M0 0 h1 v20 h-1 zM3 0 h1 v20 h-1 zM6 0 h1 v20 h-1 zM9 12 h1 v20 h-1 zM12 12 h1 v20 h-1 z"
            "M15 12 h1 v20 h-1 zM18 0 h1 v20 h-1 z\"/></svg>");
  EXPECT_EQ(bc.BarWidth(bkCodePostNet, u"0"), 19);
}

TEST(Barcodes, TextRulesPerKind) {
  struct Case {
    TBarcodeKind Kind;
    const char16_t* Code;
    TBarcodeChecksum Check;
    TBarcodeKind SameAsKind;
    const char16_t* SameAs;
    TBarcodeChecksum SameCheck;
  };
  const Case cases[] = {
      // empty EAN-13 with the check: thirteen zeros
      {bkCodeEAN13, u"", bsModule10, bkCodeEAN13, u"0000000000000", bsNone},
      {bkCodeEAN13, u"400638133393", bsModule10, bkCodeEAN13, u"4006381333931", bsNone},
      // a 13th digit given is drawn, the computed one is not
      {bkCodeEAN13, u"4006381333935", bsModule10, bkCodeEAN13, u"4006381333935", bsNone},
      // EAN-8 keeps its first seven digits and recomputes the check
      {bkCodeEAN8, u"12345675", bsModule10, bkCodeEAN8, u"12345670", bsNone},
      {bkCodeEAN8, u"123", bsModule10, bkCodeEAN8, u"00001236", bsNone},
      {bkCodeUPC_A, u"036000291459", bsModule10, bkCodeUPC_A, u"036000291452", bsNone},
      // odd digit counts of interleaved 2 of 5 get a leading zero
      {bkCode25interleaved, u"123", bsNone, bkCode25interleaved, u"0123", bsNone},
      {bkCode128C, u"123", bsNone, bkCode128C, u"0123", bsNone},
      // pairs outside set C count as 00
      {bkCode128C, u"ab12", bsNone, bkCode128C, u"0012", bsNone},
      // Code 39 skips characters outside its table
      {bkCode39, u"abc", bsModule10, bkCode39, u"0", bsNone},
      {bkCode39, u"CODE39", bsModule10, bkCode39, u"CODE39W", bsNone},
      {bkCode39Extended, u"a", bsNone, bkCode39, u"+A", bsNone},
      {bkCode39Extended, u"\u00e9A", bsNone, bkCode39, u"A", bsNone},
      {bkCode93Extended, u"a$/", bsNone, bkCode93, u"}A{D{O", bsNone},
      // Code 128 B: characters 195-202 are the values 95-102, others between 127 and 194 the blank
      {bkCode128B, u"\u0080", bsNone, bkCode128B, u" ", bsNone},
      {bkCode128A, u"a", bsNone, bkCode128A, u" ", bsNone},
      // UPC-E: the check is that of the UPC-A number 04252614 stands for (042100005264)
      {bkCodeUPC_E0, u"4252610", bsModule10, bkCodeUPC_E0, u"4252614", bsNone},
      {bkCodeUPC_Supp2, u"5", bsNone, bkCodeUPC_Supp2, u"05", bsNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BcPattern(c.Kind, c.Code, c.Check), BcPattern(c.SameAsKind, c.SameAs, c.SameCheck))
        << StringToUTF8(EnumNames<TBarcodeKind>().Name(c.Kind)) << " " << StringToUTF8(c.Code);
}

TEST(Barcodes, Code128CAndEan128Values) {
  // 105, FNC1 (F1) and 12: check (105 + 102 + 12 * 2) mod 103 = 25
  EXPECT_EQ(BcRuns(BcPattern(bkCode128C, u"F112")), "211232" "411131" "112232" "321122" "2331112");
  // CB and CA are 100 and 101
  EXPECT_EQ(BcRuns(BcPattern(bkCode128C, u"CBCA")).substr(6, 12), "114131311141");
  // characters 195-202 are the values 95-102
  EXPECT_EQ(BcRuns(BcPattern(bkCode128B, u"\u00c3")).substr(6, 6), "114113");
  // EAN-128 C: FNC1 at position 1, the mod-10 digit appended before pairing:
  // "01" + check 7 -> "0017": 105 + 102 + 0 * 2 + 17 * 3 = 258, mod 103 = 52
  EXPECT_EQ(BcRuns(BcPattern(bkCodeEAN128C, u"01")), "211232" "411131" "212222" "123221" "213311" "2331112");
  EXPECT_EQ(BcPattern(bkCodeEAN128C, u"12", bsNone), BcPattern(bkCode128C, u"F112", bsNone));
  EXPECT_THROW(BcPattern(bkCodeEAN128B, u"12A"), EConvertError);
}

TEST(Barcodes, Code93ChecksAndMsi) {
  // "TEST93": C = 41 (+), K = 6
  const std::string runs = BcRuns(BcPattern(bkCode93, u"TEST93"));
  EXPECT_EQ(runs.substr(6 + 6 * 6, 12), "113121" "121311");
  // MSI 1234: 1 + (4 -> 4) + 3 + (8 -> 8) = 16, check 4
  EXPECT_EQ(BcRuns(BcPattern(bkCodeMSI, u"1234")).substr(2 + 32, 8), "12211212");
  // a doubled 7 adds 1 + 4: 0 + 5 = 5, check 5
  EXPECT_EQ(BcRuns(BcPattern(bkCodeMSI, u"07")).substr(2 + 16, 8), "12211221");
  // counted from the right, the last digit doubled: 3 -> 6, 2, 1 -> 2 = 10, check 0
  EXPECT_EQ(BcRuns(BcPattern(bkCodeMSI, u"123")).substr(2 + 24, 8), "12121212");
}

TEST(Barcodes, ModuleWidthsAndKindNames) {
  TBarCode bc;
  bc.BarRatio = 1.5f;
  EXPECT_EQ(bc.BarWidth(bkCode25matrix, u""), 8 + 7);  // "705050" and "70505" with the widths 1, 2, 3, 4
  EXPECT_FLOAT_EQ(bc.BarRatio, 2.25f);
  bc.BarRatio = 2.5f;
  // Code 128 is not clamped: w1 = 2 (half to even), w2 = 3, w3 = 4
  EXPECT_EQ(bc.BarWidth(bkCode128B, u"A"), 46);
  EXPECT_FLOAT_EQ(bc.BarRatio, 2.5f);
  bc.BarRatio = 3.5f;
  bc.BarUnit = 2;
  EXPECT_EQ(bc.BarWidth(bkCodePostNet, u""), 2 + 7 + 2);  // PostNet is not clamped: w1 = 7
  bc.BarWidth(bkCodeCodabar, u"");
  EXPECT_FLOAT_EQ(bc.BarRatio, 3.0f);
  bc.BarRatio = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NO_THROW(bc.BarWidth(bkCode128A, u"x"));

  struct Name {
    const char16_t* Type;
    TBarcodeKind Kind;
  };
  const Name names[] = {{u"Code128B", bkCode128B}, {u"code-128-b", bkCode128B}, {u"CODEEAN13", bkCodeEAN13},
                        {u"EAN13", bkCode128A},     {u"qr", bkCode128A},         {u"", bkCode128A},
                        {u"code-93", bkCode93},     {u"CodeUPC_E1", bkCodeUPC_E1}};
  for (const Name& n : names) EXPECT_EQ(BarcodeKindFromName(n.Type), n.Kind) << StringToUTF8(n.Type);
}

TEST(Barcodes, ErrorsAndHostileText) {
  struct Bad {
    TBarcodeKind Kind;
    const char16_t* Code;
    const char16_t* Message;
  };
  const Bad bad[] = {{bkCode93, u"abc", u"Invalid barcode: abc"},
                     {bkCodeEAN13, u"12a", u"Invalid barcode: 12a"},
                     {bkCodePostNet, u"1 2", u"Invalid barcode: 1 2"},
                     {bkCodeCodabar, u"12x", u"Invalid barcode: 12x"},
                     {bkCode128B, u"A\u00cb", u"Invalid barcode: A\u00cb"},
                     {bkCode128A, u"\uffff", u"Invalid barcode: \uffff"}};
  for (const Bad& b : bad) {
    try {
      BcPattern(b.Kind, b.Code);
      ADD_FAILURE() << StringToUTF8(b.Message);
    } catch (const EBarcodeException& e) {
      EXPECT_EQ(StringToUTF8(e.Message()), StringToUTF8(b.Message));
    }
  }
  try {
    TBarCode().MakePattern(TBarcodeKind(23), u"1");
    ADD_FAILURE();
  } catch (const EBarcodeException& e) {
    EXPECT_EQ(e.Message(), u"Invalid barcode type");
  }
  // Every kind takes every character without crashing; output stays linear.
  String all;
  for (Integer c = 0; c <= 0xFFFF; ++c) all += Char(c);
  for (Integer k = 0; k <= bkCodeEAN128C; ++k) {
    TBarCode bc;
    bc.CheckSum = bsNone;
    for (const String& t : {String(), all, String(100000, u'7')}) {
      try {
        const String svg = bc.AsSVG(TBarcodeKind(k), t, 0, 0, 20);
        EXPECT_LT(svg.size(), 300 * t.size() + 2000);
      } catch (const EBarcodeException&) {
      }
    }
  }
}

