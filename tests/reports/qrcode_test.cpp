/*
 * Checks QR code output on three levels: the svg that a report element renders, the svg made
 * straight from the encoder class, and the single modules. Element cases cut the svg out of a
 * rendered report and compare it with a direct call given the settings the attributes should lead
 * to, so one literal check of the svg head anchors the rest. Capacity cases probe both sides of
 * each size limit, and the last test compares the symbols with those of the qrcodegen library.
 */
#include <gtest/gtest.h>

#include <qrcodegen/qrcodegen.hpp>

#include "core/faststring.h"
#include "reports/barcodes.h"
#include "reports/htadapters.h"
#include "reports/htreport.h"
#include "reports/qrcodeelement.h"
#include "rtl/sysutils.h"

namespace {

std::string QrRender(const String& Body) {
  InitializeReports();
  auto d = THtReportDocument::CreatefromString(u"<html><body>" + Body + u"</body></html>");
  return StringToUTF8(d->Render());
}

// The first svg element of a rendered report.
std::string QrSvgOf(const std::string& Html) {
  // The 6 added to b is the length of the closing tag, which belongs to the result. A report
  // without an svg gives an empty string, which then fails the comparison instead of throwing from
  // substr.
  const size_t a = Html.find("<svg"), b = Html.find("</svg>");
  return a == std::string::npos || b == std::string::npos ? std::string() : Html.substr(a, b + 6 - a);
}

// The defaults equal what an element without these attributes is expected to use. Color carries
// alpha in its top byte: 0xFFFF0000 is the counterpart of "red".
std::string QrDirect(const String& Text, TQRCodeEcc Ecc, Integer Width = 100, const String& Style = String(),
                     Cardinal Color = 0xFF000000) {
  return StringToUTF8(TQrCode::EncodeText(Text, Ecc)->ToSvgString(1, Width, String(), Style, Color));
}

}  // namespace

TEST(QRCode, ElementOutput) {
  const std::string hello = QrSvgOf(QrRender(u"<qrcode code=\"HELLO\"></qrcode>"));
  // HELLO gives a symbol of 21 modules, and the border of 1 on both sides makes the viewbox 23.
  // The border is also why the first module of the path starts at 1 1.
  const std::string head =
      "<svg stroke=\"none\" shape-rendering=\"crispEdges\" viewbox=\"0 0 23 23\" width=\"100\" height=\"100\">"
      "\r\n<rect x=\"0\" y=\"0\" width=\"23\" height=\"23\" fill=\"#ffffff\"/><path  fill=\"#000000\"  d=\"";
  EXPECT_EQ(hello.substr(0, head.size()), head);
  EXPECT_NE(hello.find("d=\"M1 1h1 v1 h-1 zM2 1h1 v1 h-1 z"), std::string::npos) << hello;
  EXPECT_EQ(hello, QrDirect(u"HELLO", eccMedium));

  struct Case {
    const char16_t* Element;
    std::string Expected;
  };
  const String text40 = u"the quick brown fox jumps over a lazy do";  // byte mode, 40 bytes
  // Level names match in any case and with a hyphen inside, while an unknown one such as "best"
  // falls back to medium. A width of -5 falls back to 100, and 99999999 is cut to 1000000.
  const Case cases[] = {
      {u"<qrcode code=\"\"/>", QrDirect(u"", eccMedium)},
      {u"<qrcode code=\"the quick brown fox jumps over a lazy do\" ecc=\"quartile\"/>", QrDirect(text40, eccQuartile)},
      {u"<qrcode code=\"the quick brown fox jumps over a lazy do\" ecc=\"Quartile\"/>", QrDirect(text40, eccQuartile)},
      {u"<qrcode code=\"the quick brown fox jumps over a lazy do\" ecc=\"quar-tile\"/>", QrDirect(text40, eccQuartile)},
      {u"<qrcode code=\"the quick brown fox jumps over a lazy do\" ecc=\"HIGH\"/>", QrDirect(text40, eccHigh)},
      {u"<qrcode code=\"the quick brown fox jumps over a lazy do\" ecc=\"best\"/>", QrDirect(text40, eccMedium)},
      {u"<qrcode code=\"HELLO\" width=\"250\"/>", QrDirect(u"HELLO", eccMedium, 250)},
      {u"<qrcode code=\"HELLO\" width=\"-5\"/>", QrDirect(u"HELLO", eccMedium, 100)},
      {u"<qrcode code=\"HELLO\" width=\"99999999\"/>", QrDirect(u"HELLO", eccMedium, 1000000)},
      {u"<qrcode code=\"HELLO\" style=\"display:block\"/>", QrDirect(u"HELLO", eccMedium, 100, u"display:block")},
      {u"<qrcode code=\"HELLO\" color=\"red\"/>", QrDirect(u"HELLO", eccMedium, 100, String(), 0xFFFF0000)},
  };
  for (const Case& c : cases) EXPECT_EQ(QrSvgOf(QrRender(c.Element)), c.Expected) << StringToUTF8(c.Element);
  // The levels must give different symbols for this text, otherwise the cases above would pass
  // even if the ecc attribute were ignored.
  EXPECT_NE(QrDirect(text40, eccQuartile), QrDirect(text40, eccMedium));
  EXPECT_NE(QrDirect(text40, eccHigh), QrDirect(text40, eccQuartile));
  EXPECT_NE(QrDirect(u"HELLO", eccMedium, 100, u"display:block")
                .find("shape-rendering=\"crispEdges\" style=\"display:block\" viewbox"),
            std::string::npos);
  EXPECT_NE(QrDirect(u"HELLO", eccMedium, 250).find("viewbox=\"0 0 23 23\" width=\"250\" height=\"250\""),
            std::string::npos);

  // An unreplaced placeholder leaves the element as written.
  for (THtNodeClass cls : {NodeClassOf<TQRCodeElement>(), NodeClassOf<TBarcodeElement>()}) {
    std::unique_ptr<THtNode> n(cls->Create());
    auto* el = static_cast<THtmlNode*>(n.get());
    // Both classes get the same tag, so the expected markup is the same for the two. Attributes
    // come out in the order they were set, with an explicit closing tag.
    el->SetTag(u"qrcode");
    el->SetAttr(u"code", u"{{order.id}}");
    el->SetAttr(u"width", u"50");
    TFastString fs;
    el->FastInnerHTML(fs);
    EXPECT_EQ(StringToUTF8(fs.AsString()), "<qrcode code=\"{{order.id}}\" width=\"50\"></qrcode>");
  }
}

TEST(QRCode, StyleIsEscapedAndTextKeepsItsCharacters) {
  // A raw quote would end the style attribute and turn the rest into an attribute of its own, so
  // it has to appear as &quot;.
  const std::string svg = QrDirect(u"x", eccMedium, 100, u"a\"onload=\"alert(1)");
  EXPECT_NE(svg.find("style=\"a&quot;onload=&quot;alert(1)\""), std::string::npos) << svg.substr(0, 200);
  // Characters outside the ANSI code page are not turned into "?".
  EXPECT_NE(QrDirect(u"\u0416\u0416", eccMedium), QrDirect(u"??", eccMedium));
  EXPECT_NE(QrDirect(u"\u4e2d", eccMedium), QrDirect(u"?", eccMedium));
}

TEST(QRCode, CapacityLimits) {
  struct Case {
    String Text;
    TQRCodeEcc Ecc;
    Integer Size;  // 0: too long
  };
  // Sizes follow 17 + 4 * version: 21 is version 1, 25 is version 2 and 177 is version 40, the
  // largest. Digits, capitals and lower-case letters select numeric, alphanumeric and byte mode,
  // each with its own limit. The pairs sit one character apart, so an error of one in either
  // direction shows.
  const Case cases[] = {
      {String(7089, u'7'), eccLow, 177},   {String(7090, u'7'), eccLow, 0},
      {String(4296, u'A'), eccLow, 177},   {String(4297, u'A'), eccLow, 0},
      {String(2953, u'a'), eccLow, 177},   {String(2954, u'a'), eccLow, 0},
      {String(1273, u'a'), eccHigh, 177},  {String(1274, u'a'), eccHigh, 0},
      {String(17, u'a'), eccLow, 21},      {String(18, u'a'), eccLow, 25},
      {String(1000000, u'a'), eccLow, 0},
  };
  for (const Case& c : cases) {
    if (c.Size) {
      EXPECT_EQ(TQrCode::EncodeText(c.Text, c.Ecc)->FSize, c.Size) << c.Text.size();
    } else {
      // Written out instead of EXPECT_THROW because the message is checked too; a call that
      // returns normally is recorded as a failure.
      try {
        TQrCode::EncodeText(c.Text, c.Ecc);
        ADD_FAILURE() << c.Text.size();
      } catch (const EArgumentOutOfRangeQRCodeGenLibException& e) {
        EXPECT_EQ(e.Message(), u"Data too long");
      }
    }
  }
  // Through the element the error leaves the rendering.
  EXPECT_THROW(QrRender(u"<qrcode code=\"" + String(3000, u'a') + u"\" ecc=\"high\"/>"),
               EArgumentOutOfRangeQRCodeGenLibException);
}

// The mask is chosen here rather than by the encoder: every version, level and
// a spread of contents must give the encoder's own choice module for module.
TEST(QRCode, MaskChoiceMatchesEncoder) {
  // The two arrays are read with the same index, so their order must stay in step.
  const TQRCodeEcc levels[] = {eccMedium, eccLow, eccHigh, eccQuartile};
  const qrcodegen::QrCode::Ecc theirs[] = {qrcodegen::QrCode::Ecc::MEDIUM, qrcodegen::QrCode::Ecc::LOW,
                                           qrcodegen::QrCode::Ecc::HIGH, qrcodegen::QrCode::Ecc::QUARTILE};
  uint32_t seed = 12345;
  // Steps grow with the length (1 to 6 one by one, then 8, 10, 12, 15), which keeps small symbols
  // dense and large ones few. The end at 1270 stays below the 1273 bytes that fit at the high
  // level.
  for (int len = 1; len <= 1270; len += 1 + len / 6)
    for (int l = 0; l < 4; ++l) {
      std::string text;
      for (int i = 0; i < len; ++i) {
        // Unsigned arithmetic wraps, so the fixed seed yields the same texts on every run and a
        // failure can be repeated.
        seed = seed * 1103515245 + 12345;
        text += char('a' + (seed >> 16) % 26);
      }
      const auto ours = TQrCode::EncodeText(UTF8ToString(text), levels[l]);
      // Versions 1 to 40 are allowed, -1 leaves the mask to the library, and true lets it raise
      // the level where the version does not grow. A match therefore needs the same raise on our
      // side.
      const qrcodegen::QrCode q = qrcodegen::QrCode::encodeSegments(
          {qrcodegen::QrSegment::makeBytes(std::vector<uint8_t>(text.begin(), text.end()))}, theirs[l], 1, 40, -1, true);
      // Sizes must agree first, since the loops below use the library's size to index both
      // symbols.
      ASSERT_EQ(ours->FSize, q.getSize());
      // Counting gives one message per symbol instead of one per differing module.
      int differ = 0;
      for (int y = 0; y < q.getSize(); ++y)
        for (int x = 0; x < q.getSize(); ++x) differ += ours->GetModule(x, y) != q.getModule(x, y);
      ASSERT_EQ(differ, 0) << "length " << len << " level " << l << " mask " << q.getMask();
    }
}
