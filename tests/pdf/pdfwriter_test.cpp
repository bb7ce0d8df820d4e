/*
 * Runs short sequences of calls on a THtPDFWriter over a memory stream and compares the resulting
 * bytes with literals. Written gives each case a new stream and writer, so offsets and
 * cross-reference entries never carry over from one case to the next. The checks go from numbers,
 * strings and path operators to long hex strings and the cross-reference table, where byte offsets
 * and line ends count.
 */
#include "pdf/pdfwriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The bytes are read while the writer still exists, so its output must have reached the stream by
// the time f returns. Building the string from a range keeps zero bytes.
std::string Written(const std::function<void(THtPDFWriter&)>& f) {
  TBytesStream s;
  THtPDFWriter w(&s);
  f(w);
  const TBytes& b = s.Bytes();
  return std::string(b.begin(), b.end());
}

// Decimals are cut after five places, not rounded: 10 / 255 is 0.0392156..., expected as 0.03921.
// A tiny negative value keeps its sign as -0. The ellipse in the box 0 to 2 has radius 1, so its
// control points lie 0.55228 from the centre line, at 0.44771 and 1.55228.
TEST(PDFWriter, NumbersAndStrings) {
  struct {
    std::function<void(THtPDFWriter&)> Do;
    std::string Out;
  } cases[] = {
      {[](THtPDFWriter& w) { w.Int(-42).Int(0); }, "-42 0 "},
      {[](THtPDFWriter& w) { w.Int(-2147483647 - 1).Int(5000000000LL); }, "-2147483648 5000000000 "},
      {[](THtPDFWriter& w) { w.PaddedInt(1234, 10); }, "0000001234 "},
      {[](THtPDFWriter& w) { w.PaddedInt(12345678901LL, 10).PaddedInt(-7, 3); }, "12345678901 -007 "},
      {[](THtPDFWriter& w) { w.Float(0.75).Float(2).Float(-1.5).Float(10.0 / 255).Float(0.29); },
       "0.75 2 -1.5 0.03921 0.28999 "},
      {[](THtPDFWriter& w) { w.Float(0.05).Float(1.2).Float(0.000004).Float(-0.000004); }, "0.05 1.2 0 -0 "},
      {[](THtPDFWriter& w) { w.Float(3e9).Float(-1e20).Float(2147483648.5); },
       "3000000000 -100000000000000000000 2147483648.5 "},
      {[](THtPDFWriter& w) { w.Bool(true).Bool(false); }, "true false "},
      {[](THtPDFWriter& w) { w.Name(u"BT /F1"); }, "BT /F1"},
      {[](THtPDFWriter& w) { w.HexString(String(u"A\u20AC")); }, "<004120AC>"},
      {[](THtPDFWriter& w) { w.HexString(std::vector<Word>{1, 0xFFFF}); }, "<0001FFFF>"},
      {[](THtPDFWriter& w) { w.HexString(TBytes{0, 0xAB}); }, "<00AB>"},
      {[](THtPDFWriter& w) { w.LiteralString(String(u"a(b)c\\")); }, "(a\\(b\\)c\\\\)"},
      {[](THtPDFWriter& w) { w.LiteralString(TBytes{'\n', '\r', 'x'}); }, "(\\n\\rx)"},
      {[](THtPDFWriter& w) { w.Color(0xFFFF0000); }, "1 0 0 "},
      {[](THtPDFWriter& w) { w.Moveto(1, 2).Lineto(3.5f, 4).Curveto(1, 2, 3, 4, 5, 6); },
       "1 2 m 3.5 4 l 1 2 3 4 5 6 c "},
      {[](THtPDFWriter& w) { w.Ellipse(0, 0, 2, 2); },
       "0 1 m 0 0.44771 0.44771 0 1 0 c 1.55228 0 2 0.44771 2 1 c 2 1.55228 1.55228 2 1 2 c "
       "0.44771 2 0 1.55228 0 1 c h "},
  };
  for (auto& c : cases) EXPECT_EQ(Written(c.Do), c.Out);
  EXPECT_EQ(Written([](THtPDFWriter& w) { w.WriteHeader(); }), "%PDF-1.6\r%\xE2\xE3\xCF\xD3\r\n");
}

TEST(PDFWriter, LongHexStringsWriteWhole) {
  TBytes big(40000, 0x5A);
  std::string s = Written([&](THtPDFWriter& w) { w.HexString(big); });
  ASSERT_EQ(s.size(), 80002u);
  EXPECT_EQ(s.front(), '<');
  EXPECT_EQ(s.back(), '>');
  // The search starts after the opening bracket, so the first character outside the set must be
  // the closing one.
  EXPECT_EQ(s.find_first_not_of("5A", 1), s.size() - 1);
  std::vector<Word> words(20000, 0x1234);
  // Four digits a word: 20000 * 4 + 2 brackets = 80002.
  EXPECT_EQ(Written([&](THtPDFWriter& w) { w.HexString(words); }).size(), 80002u);
}

TEST(PDFWriter, CrossReferenceTable) {
  std::string s = Written([](THtPDFWriter& w) {
    // Ten bytes before the table make its offset 10, the number expected after startxref.
    w.Name(u"0123456789");
    w.AddXRef(7, 0, 700);
    w.AddXRef(2, 0, 200);
    w.AddXRef(1, 0, 100);
    w.AddXRef(3, 0, 999);
    w.AddXRef(3, 1, 300);  // again: replaces
    w.WriteTrailer(1);
  });
  // Entries come out sorted and grouped in runs: 0 to 3, then 7 alone. Size is the highest number
  // plus one.
  EXPECT_EQ(s,
            "0123456789xref\r"
            "0 4 \r\n"
            "0000000000 65535 f\r\n"
            "0000000100 00000 n\r\n"
            "0000000200 00000 n\r\n"
            "0000000300 00001 n\r\n"
            "7 1 \r\n"
            "0000000700 00000 n\r\n"
            "trailer\r<</Size 8 \r/Root 1 0 R\r>>\r"
            "startxref\r10 \r%%EOF\r");
  // Without object 1 the free entry stands alone.
  std::string t = Written([](THtPDFWriter& w) {
    w.AddXRef(5, 0, 9);
    w.WriteTrailer(5);
  });
  EXPECT_EQ(t.substr(0, 57), "xref\r0 1 \r\n0000000000 65535 f\r\n5 1 \r\n0000000009 00000 n\r\n");
  // The highest object number a file can name ends its run without wrapping.
  std::string u = Written([](THtPDFWriter& w) {
    w.AddXRef(2147483647, 0, 9);
    w.WriteTrailer(1);
  });
  EXPECT_NE(u.find("2147483647 1 \r\n0000000009 00000 n\r\ntrailer\r<</Size 2147483648 "), std::string::npos) << u;
}

}  // namespace
