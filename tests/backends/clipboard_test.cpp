/*
 * Checks the CF_HTML text builder, the THtClipboard wrapper and the conversion of
 * device-independent bitmaps into BMP files. The Clipboard tests fill one side, wrapper or raw
 * calls, and read back through either. They share one clipboard inside the process, so what a test
 * leaves there stays until it is emptied or replaced. Raw access must be closed before
 * THtClipboard is used, because the wrapper opens the clipboard itself and throws when it is
 * already open.
 */
#include <gtest/gtest.h>

#include "backends/clipboard.h"
#include "draw/image.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/clipbrd.h"

namespace {

// Reads a six-or-more-digit number after Key.
size_t Offset(const std::string& S, const std::string& Key) {
  // The colon in Key keeps the search on the header field and off the fragment marker of the same
  // name.
  const size_t P = S.find(Key);
  EXPECT_NE(P, std::string::npos) << Key;
  return std::stoul(S.substr(P + Key.size(), S.find('\r', P) - P - Key.size()));
}

// The fragment the offsets point at.
std::string Fragment(const std::string& S) {
  const size_t A = Offset(S, "StartFragment:"), B = Offset(S, "EndFragment:");
  EXPECT_LE(B, S.size());
  // EndFragment is the offset of the closing marker itself, so the CR LF before the marker belongs
  // to the fragment.
  EXPECT_EQ(S.compare(B, std::string::npos, "<!--EndFragment-->"), 0);
  return S.substr(A, B - A);
}

TEST(CFHTML, NineBytesWithoutSourceMakeTheKnownText) {
  const std::string S = BuildCFHTML(u"<p>Hi</p>", u"");
  // The header takes 93 bytes and the start marker with its CR LF 22, which gives 115; 9 bytes of
  // HTML and a CR LF end at 126, and the 18-byte closing marker makes 144.
  EXPECT_EQ(S,
            "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:000115\r\nEndFragment:000126\r\n"
            "SourceURL:\r\n<!--StartFragment-->\r\n<p>Hi</p>\r\n<!--EndFragment-->");
  EXPECT_EQ(S.size(), 144u);
}

TEST(CFHTML, OffsetsPointAtTheFragment) {
  struct Case {
    String HTML, Source;
    std::string Url, Fragment;
  };
  const String LongName(1000, u'x');
  const Case Cases[] = {
      // A blank in a file name becomes "+"; both offsets move by its length.
      {u"<p>Hi</p>", u"a b.htm", "a+b.htm", "<p>Hi</p>\r\n"},
      // Two UTF-8 bytes for an accented letter.
      {u"<b>\u00e9</b>", u"", "", "<b>\xc3\xa9</b>\r\n"},
      // A URL passes as it is, its escapes kept; only what would break the line is coded.
      {u"<i>x</i>", u"file:///home/u/a%20b.html", "file:///home/u/a%20b.html", "<i>x</i>\r\n"},
      {u"<i>x</i>", u"http://h/a b\u00e9", "http://h/a%20b%C3%A9", "<i>x</i>\r\n"},
      // A drive letter is no scheme: the path is a file name.
      {u"<i>x</i>", u"c:\\a.htm", "c%3a\\a.htm", "<i>x</i>\r\n"},
      // A source long enough to push the start past 999.
      {u"<p/>", LongName, std::string(1000, 'x'), "<p/>\r\n"},
  };
  for (const Case& C : Cases) {
    const std::string S = BuildCFHTML(C.HTML, C.Source);
    EXPECT_EQ(CFHTMLSourceURL(C.Source), C.Url);
    // For "a+b.htm", 7 bytes, the start is 122. Zero-padded six-digit offsets keep their width, so
    // the 1000-byte source adds just its own length: 1115.
    EXPECT_EQ(Offset(S, "StartFragment:"), 115 + C.Url.size());
    EXPECT_EQ(Fragment(S), C.Fragment);
  }
}

TEST(CFHTML, FragmentsPastAMillionBytesWidenBothOffsetsConsistently) {
  const String Big(1000000, u'a');
  const std::string S = BuildCFHTML(Big, u"");
  // In six digits the end would be 115 + 1000000 + 2 = 1000117. The seventh digit lengthens the
  // header by one byte, moving the start to 116 and the end to 1000118.
  EXPECT_NE(S.find("EndFragment:1000118\r\n"), std::string::npos);
  EXPECT_EQ(Fragment(S), std::string(1000000, 'a') + "\r\n");
}

// Clipboard tests run without a display: the clipboard lives in the process.
String Text(UINT Format) {
  EXPECT_TRUE(OpenClipboard(0));
  const TBytes B = GetClipboardData(Format);
  CloseClipboard();
  String S;
  // Joins little-endian byte pairs into UTF-16 units; the terminating zero unit stays in the
  // result.
  for (size_t I = 0; I + 1 < B.size(); I += 2) S += Char(B[I] | B[I + 1] << 8);
  return S;
}

TEST(Clipboard, SetHTMLPutsFragmentAndTexts) {
  THtClipboard::SetHTML(u"<p>Hi</p>", u"one\r\ntwo", u"");
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_EQ(StringToUTF8(THtClipboard::GetHTML()), BuildCFHTML(u"<p>Hi</p>", u""));
  // The Unicode copy gains the final CR LF; the ANSI copy stays as given.
  EXPECT_EQ(Text(CF_UNICODETEXT), String(u"one\r\ntwo\r\n") + u'\0');
  EXPECT_TRUE(OpenClipboard(0));
  const TBytes Ansi = GetClipboardData(CF_TEXT);
  const TBytes Mime = GetClipboardData(RegisterClipboardFormat(u"text/html"));
  CloseClipboard();
  EXPECT_EQ(std::string(Ansi.begin(), Ansi.end()), std::string("one\r\ntwo", 9));
  EXPECT_EQ(std::string(Mime.begin(), Mime.end()), std::string("<p>Hi</p>", 10));
  EXPECT_EQ(THtClipboard::GetText(), u"one\r\ntwo\r\n");

  // This call must also remove the fragment set before, although it brings no HTML of its own.
  THtClipboard::SetHTML(u"", u"caf\u00e9", u"");
  EXPECT_FALSE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetHTML(), u"");
  EXPECT_EQ(THtClipboard::GetText(), u"caf\u00e9");

  THtClipboard::SetHTML(u"<b>x</b>", u"", u"");
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_FALSE(THtClipboard::HasText());
  EXPECT_EQ(THtClipboard::GetText(), u"");
}

// A picture marked as loaded by hand, so a bare signature is enough data. It owns the stream
// GetStream hands out, so that pointer is good only while the image lives.
class TBytesImage : public THtImage {
 public:
  explicit TBytesImage(const TBytes& B) : FStream(B) {
    LoadFromBytes(B);
    SetLoaded(true);
  }
  TStream* GetStream() const override { return const_cast<TBytesStream*>(&FStream); }

 private:
  TBytesStream FStream;
};

TEST(Clipboard, ImagesJoinWhatIsThereAndRichTextHidesThem) {
  THtClipboard::SetHTML(u"<p>Hi</p>", u"Hi", u"");
  EXPECT_FALSE(THtClipboard::HasImage());
  const TBytes Png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
  TBytesImage Image(Png);
  ASSERT_EQ(Image.ImageFormat, ifPNG);
  THtClipboard::SetImage(&Image);
  EXPECT_TRUE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::HasHTML());
  EXPECT_EQ(THtClipboard::GetText(), u"Hi");
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_EQ(GetClipboardData(RegisterClipboardFormat(u"png")), Png);
  // Added without emptying, so the png data is still present when HasImage answers false below.
  ASSERT_TRUE(SetClipboardData(RegisterClipboardFormat(u"Rich Text Format"), TBytes{'{', '}', 0}));
  CloseClipboard();
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_EQ(THtClipboard::GetRTF(), u"{}");
}

TEST(Clipboard, AnOpenClipboardCannotBeOpenedAgain) {
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_THROW(THtClipboard::SetHTML(u"<p/>", u"x", u""), EOSError);
  EXPECT_THROW(THtClipboard::GetText(), EOSError);
  CloseClipboard();
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(SetClipboardData(CF_TEXT, TBytes{0}));
}

// A device-independent bitmap: info header, Extra bytes (masks or colours), pixels.
TBytes DIB(int32_t W, int32_t H, uint16_t Bits, uint32_t Compression, uint32_t ClrUsed, size_t Extra, size_t Pixels) {
  // The 0x55 filler stays in header fields not set below and in the table and pixels, so bytes
  // lost or zeroed by the conversion show up in the comparison.
  TBytes B(40 + Extra + Pixels, 0x55);
  auto Put = [&](size_t O, uint32_t V, int N) {
    for (int I = 0; I < N; ++I) B[O + I] = uint8_t(V >> (8 * I));
  };
  Put(0, 40, 4);
  Put(4, uint32_t(W), 4);
  // A negative height means rows stored top-down; -2 goes in as FE FF FF FF.
  Put(8, uint32_t(H), 4);
  Put(12, 1, 2);
  Put(14, Bits, 2);
  Put(16, Compression, 4);
  Put(20, 0, 4);
  Put(32, ClrUsed, 4);
  return B;
}

// The top byte is widened before the shift, since from 0x80 up it would reach the sign bit of int.
uint32_t U32At(const TBytes& B, size_t O) { return B[O] | B[O + 1] << 8 | B[O + 2] << 16 | uint32_t(B[O + 3]) << 24; }

TEST(Clipboard, BitmapsBecomeBMPFilesWithTheirColours) {
  struct Case {
    const char* Name;
    TBytes Dib;
    uint32_t PixelOffset, FileSize;
  };
  // 54 is the 14-byte file header plus the 40-byte info header. A colour takes 4 bytes: ClrUsed 0
  // at 8 bits means 256 colours, 1024 bytes, while 3 used colours take 12.
  const Case Cases[] = {
      {"24-bit", DIB(3, -2, 24, 0, 0, 0, 24), 54, 54 + 24},
      {"bit fields", DIB(2, 2, 32, 3, 0, 12, 16), 66, 66 + 16},
      {"8-bit, full table", DIB(4, 2, 8, 0, 0, 1024, 8), 54 + 1024, 54 + 1024 + 8},
      {"4-bit, 3 colours used", DIB(8, 1, 4, 0, 3, 12, 4), 54 + 12, 54 + 12 + 4},
      {"1-bit", DIB(1, 1, 1, 0, 0, 8, 4), 54 + 8, 54 + 8 + 4},
      // Pixels missing at the end are left out; the table must be whole.
      {"short pixels", DIB(100, 100, 24, 0, 0, 0, 10), 54, 54 + 10},
  };
  for (const Case& C : Cases) {
    ASSERT_TRUE(OpenClipboard(0));
    // Rich text left by an earlier test would make HasImage false.
    EmptyClipboard();
    ASSERT_TRUE(SetClipboardData(CF_DIB, C.Dib));
    CloseClipboard();
    EXPECT_TRUE(THtClipboard::HasImage()) << C.Name;
    const TBytes B = THtClipboard::GetBitmap();
    ASSERT_EQ(B.size(), C.FileSize) << C.Name;
    EXPECT_EQ(B[0], 'B');
    EXPECT_EQ(U32At(B, 2), C.FileSize) << C.Name;
    EXPECT_EQ(U32At(B, 10), C.PixelOffset) << C.Name;
    EXPECT_TRUE(std::equal(C.Dib.begin(), C.Dib.end(), B.begin() + 14)) << C.Name;
  }
  EXPECT_TRUE(DIBToBMPFile(DIB(4, 2, 8, 0, 0, 100, 0)).empty());  // the table is cut short
  EXPECT_TRUE(DIBToBMPFile(TBytes(39, 0)).empty());
}

TEST(Clipboard, MetafilesAndMathML) {
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  ASSERT_TRUE(SetClipboardData(CF_METAFILEPICT, TBytes{1, 2, 3}));
  ASSERT_TRUE(SetClipboardData(RegisterClipboardFormat(u"MathML"), TBytes{'<', 'm', '/', '>', 0}));
  CloseClipboard();
  EXPECT_TRUE(THtClipboard::HasEMF());
  EXPECT_EQ(THtClipboard::GetEMF(), (TBytes{1, 2, 3}));
  EXPECT_EQ(THtClipboard::GetMathML(), u"<m/>");
  ASSERT_TRUE(OpenClipboard(0));
  // Joins the older metafile, so GetEMF finds both and must prefer the enhanced one.
  ASSERT_TRUE(SetClipboardData(CF_ENHMETAFILE, TBytes{9}));
  CloseClipboard();
  EXPECT_EQ(THtClipboard::GetEMF(), TBytes{9});
  EXPECT_FALSE(THtClipboard::HasImage());
  EXPECT_TRUE(THtClipboard::GetBitmap().empty());
}

}  // namespace
