#include "pdf/pdffilters.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/core_init.h"
#include "core/htzip.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfwriter.h"
#include "pdfbytes.h"

namespace {

// Packs codes of the given widths, most significant bit first.
TBytes Codes(std::initializer_list<std::pair<int, int>> codes) {
  TBytes out;
  uint64_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc = (acc << width) | unsigned(code);
    bits += width;
    while (bits >= 8) {
      out.push_back(Byte(acc >> (bits - 8)));
      bits -= 8;
    }
  }
  if (bits) out.push_back(Byte(acc << (8 - bits)));
  return out;
}

TEST(PDFFilters, ASCII85) {
  struct {
    std::string In;
    std::string Out;
  } cases[] = {
      {"9jqo^", "Man "},
      {"9jq\r\no^~>", "Man "},
      {"!!", std::string(1, '\0')},
      {"z", std::string(4, '\0')},
      {"9jqo^zBl", std::string("Man ") + std::string(4, '\0') + "i"},
      {"9jqo^{ignored", "Man "},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(ASCII85Decode(B(c.In)), B(c.Out)) << c.In;
}

TEST(PDFFilters, LZW) {
  TLZWDecoder lzw;
  TBytes out;
  EXPECT_TRUE(lzw.Decode(Codes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}}), out));
  EXPECT_EQ(out, B("ABAB"));
  // The code being defined (KwKwK) and a reset in the middle.
  EXPECT_TRUE(lzw.Decode(Codes({{65, 9}, {258, 9}, {256, 9}, {66, 9}, {257, 9}}), out));
  EXPECT_EQ(out, B("AAAB"));
  // Damaged: a code beyond the next free one; 258 or more right after a reset.
  EXPECT_FALSE(lzw.Decode(Codes({{65, 9}, {300, 9}}), out));
  EXPECT_FALSE(lzw.Decode(Codes({{256, 9}, {258, 9}}), out));
  EXPECT_FALSE(lzw.Decode(Codes({{65, 9}, {65, 9}}), out, 1));  // past the limit
  // Many codes: the width grows to 12 and the table stops at 4,096 entries.
  std::vector<std::pair<int, int>> many;
  int next = 258, width = 9;
  for (int i = 0; i < 5000; ++i) {
    many.push_back({i % 200, width});
    if (i > 0 && next < 4096) {
      ++next;
      if (next >= (1 << width) - 1 && width < 12) ++width;
    }
  }
  many.push_back({257, width});
  TBytes packed;
  {
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, w] : many) {
      acc = (acc << w) | unsigned(code);
      bits += w;
      while (bits >= 8) {
        packed.push_back(Byte(acc >> (bits - 8)));
        bits -= 8;
      }
    }
    if (bits) packed.push_back(Byte(acc << (8 - bits)));
  }
  EXPECT_TRUE(lzw.Decode(packed, out));
  ASSERT_EQ(out.size(), 5000u);
  EXPECT_EQ(out[4999], Byte(4999 % 200));
}

TEST(PDFFilters, Predictors) {
  TBytes out;
  ASSERT_TRUE(TPDFPredictor::Decode({1, 1, 1}, 2, 1, 3, 8, out));
  EXPECT_EQ(out, (TBytes{1, 2, 3}));
  // PNG Up in every row.
  ASSERT_TRUE(TPDFPredictor::Decode({2, 1, 2, 2, 1, 1}, 12, 1, 2, 8, out));
  EXPECT_EQ(out, (TBytes{1, 2, 2, 3}));
  // Sub, Average and Paeth rows, two colours.
  ASSERT_TRUE(TPDFPredictor::Decode({1, 10, 20, 1, 2, 3, 5, 5, 5, 5, 4, 1, 1, 1, 1}, 10, 2, 2, 8, out));
  EXPECT_EQ(out, (TBytes{10, 20, 11, 22, 10, 15, 15, 23, 11, 16, 16, 24}));
  // 16-bit components: the tag bytes go, Sub looks back one whole pixel of two
  // bytes per colour, and the TIFF predictor adds big-endian samples.
  ASSERT_TRUE(TPDFPredictor::Decode({2, 1, 2}, 12, 1, 1, 16, out));
  EXPECT_EQ(out, (TBytes{1, 2}));
  ASSERT_TRUE(TPDFPredictor::Decode({1, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, 15, 3, 2, 16, out));
  EXPECT_EQ(out, (TBytes{0, 1, 0, 2, 0, 3, 0, 5, 0, 7, 0, 9}));
  ASSERT_TRUE(TPDFPredictor::Decode({0x00, 0xFF, 0x00, 0x01}, 2, 1, 2, 16, out));
  EXPECT_EQ(out, (TBytes{0x00, 0xFF, 0x01, 0x00}));
  // Rows of 1-bit pixels: ceil(3 x 5 x 1 / 8) = 2 bytes.
  ASSERT_TRUE(TPDFPredictor::Decode({0, 7, 9, 2, 1, 1}, 15, 3, 5, 1, out));
  EXPECT_EQ(out, (TBytes{7, 9, 8, 10}));
  // Parameters that describe no rows are damage.
  EXPECT_FALSE(TPDFPredictor::Decode({0, 1}, 12, 0, 1, 8, out));
  EXPECT_FALSE(TPDFPredictor::Decode({0, 1}, 12, 33, 1, 8, out));
  EXPECT_FALSE(TPDFPredictor::Decode({0, 1}, 12, 1, 0, 8, out));
  EXPECT_FALSE(TPDFPredictor::Decode({0, 1}, 12, 32, 2147483647, 8, out));
}

class PDFStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeCore();
    InitPDFCharClasses();
  }
  // A stream object read from the text, decoded.
  TBytes Decoded(const std::string& dict, const TBytes& raw) {
    std::string text = dict + "stream\n" + std::string(raw.begin(), raw.end()) + "\nendstream";
    TBytes src = B(text);
    TPDFTokenizer L(src);
    L.NextToken();
    std::unique_ptr<TPDFObject> o(TPDFObject::ReadObject(L, &Doc));
    EXPECT_TRUE(o && o->IsExactly<TPDFStreamObject>());
    return o->AsBytes();
  }
  TPDFDocument Doc;
};

TEST_F(PDFStreams, FilterChains) {
  TBytes plain = B("Hello, filters. Hello, filters. Hello, filters.");
  TBytes z;
  THtZIP::ZCompress(plain, z);
  auto a85 = [](const TBytes& b) {
    std::string s;
    for (size_t i = 0; i < b.size(); i += 4) {
      uint32_t v = 0;
      size_t n = std::min<size_t>(4, b.size() - i);
      for (size_t k = 0; k < 4; ++k) v = (v << 8) | (k < n ? b[i + k] : 0);
      char g[5];
      for (int k = 4; k >= 0; --k) {
        g[k] = char('!' + v % 85);
        v /= 85;
      }
      s.append(g, n + 1);
    }
    return B(s + "~>");
  };
  auto len = [](const TBytes& b) { return "/Length " + std::to_string(b.size()); };
  EXPECT_EQ(Decoded("<</Filter/FlateDecode " + len(z) + ">>", z), plain);
  EXPECT_EQ(Decoded("<</Filter[/ASCII85Decode/FlateDecode] " + len(a85(z)) + ">>", a85(z)), plain);
  TBytes lzw = Codes({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {257, 9}});
  EXPECT_EQ(Decoded("<</Filter[/ASCII85Decode/LZWDecode] " + len(a85(lzw)) + ">>", a85(lzw)), B("ABAB"));
  // Hexadecimal text with white space and an odd last digit; run-length runs
  // copied and repeated up to the end code; the two chained.
  EXPECT_EQ(Decoded("<</Filter/ASCIIHexDecode/Length 9>>", B("41 4\n24>0")), B("AB@"));
  const std::string rl("\x02" "abc" "\xfd" "x" "\x80" "z", 8);
  EXPECT_EQ(Decoded("<</Filter/RunLengthDecode/Length 8>>", B(rl)), B("abcxxxx"));
  EXPECT_EQ(Decoded("<</Filter/RunLengthDecode/Length 2>>", B("\x05" "a")), B("a"));  // a short last run
  EXPECT_EQ(Decoded("<</Filter[/ASCIIHexDecode/RunLengthDecode]/Length 17>>", B("0261626 3fd7880 7a")), B("abcxxxx"));
  // Flate behind hexadecimal text, through an identity Crypt filter; a codec
  // ends the chain, so the filter after it is not applied.
  std::string hex;
  for (Byte b : z) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  EXPECT_EQ(Decoded("<</Filter[/ASCIIHexDecode/Crypt/FlateDecode] " + len(B(hex)) + ">>", B(hex)), plain);
  EXPECT_EQ(Decoded("<</Filter[/DCTDecode/ASCIIHexDecode]/Length 4>>", B("4142")), B("4142"));
  // A truncated Flate stream decodes as empty.
  TBytes cut(z.begin(), z.begin() + z.size() / 2);
  EXPECT_TRUE(Decoded("<</Filter/FlateDecode " + len(cut) + ">>", cut).empty());
  // Flate then the PNG predictor of DecodeParms (an array's first dictionary).
  TBytes rows{2, 1, 2, 2, 1, 1}, zr;
  THtZIP::ZCompress(rows, zr);
  EXPECT_EQ(Decoded("<</Filter/FlateDecode/DecodeParms[null<</Predictor 12/Columns 2>>] " + len(zr) + ">>", zr),
            (TBytes{1, 2, 2, 3}));
  EXPECT_TRUE(Decoded("<</Filter/FlateDecode/DecodeParms<</Predictor 12/Colors 40>> " + len(zr) + ">>", zr).empty());
}

TEST_F(PDFStreams, DecodedBytesAreBounded) {
  TBytes big(100000, 'x'), z;
  THtZIP::ZCompress(big, z);
  std::string dict = "<</Filter/FlateDecode/Length " + std::to_string(z.size()) + ">>";
  Doc.MaxStreamBytes = 50000;
  EXPECT_TRUE(Decoded(dict, z).empty());
  Doc.MaxStreamBytes = 200000;
  Doc.MaxDocumentBytes = 250000;
  EXPECT_EQ(Decoded(dict, z).size(), 100000u);
  EXPECT_EQ(Decoded(dict, z).size(), 100000u);
  EXPECT_TRUE(Decoded(dict, z).empty());  // the document's budget is spent
  // Run-length repeats past the stream's bound.
  Doc.MaxDocumentBytes = size_t(1) << 40;
  Doc.MaxStreamBytes = 1000;
  std::string repeats;
  for (int i = 0; i < 10; ++i) repeats += "\x81r";
  EXPECT_TRUE(Decoded("<</Filter/RunLengthDecode/Length 20>>", B(repeats)).empty());
  EXPECT_EQ(Decoded("<</Filter/RunLengthDecode/Length 6>>", B("\x81r\x81r\x81r")).size(), 384u);
}

TEST_F(PDFStreams, DecodedStreamsWriteWithoutTheirFilters) {
  TBytes plain(50, 'q'), z;
  THtZIP::ZCompress(plain, z);
  std::string text = "<</Filter[/FlateDecode/DCTDecode]/DecodeParms[<</Predictor 1>> <</ColorTransform 0>>]/DL 50"
                     "/Length " + std::to_string(z.size()) + ">>stream\n" + std::string(z.begin(), z.end()) +
                     "\nendstream";
  TBytes src = B(text);
  TPDFTokenizer L(src);
  L.NextToken();
  std::unique_ptr<TPDFObject> o(TPDFObject::ReadObject(L, &Doc));
  auto* s = static_cast<TPDFStreamObject*>(o.get());
  EXPECT_EQ(s->GetData(), plain);
  TBytesStream out;
  THtPDFWriter w(&out);
  s->WriteTo(w);
  std::string written(out.Bytes().begin(), out.Bytes().end());
  EXPECT_EQ(written.substr(0, written.find("stream")),
            "<</Filter [/DCTDecode ]/DecodeParms [<</ColorTransform 0 >>\r\n]/Length 50 >>\r\n");
}

}  // namespace
