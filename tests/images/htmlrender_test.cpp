#include <gtest/gtest.h>

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "core/filetext.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"
#include "images/imageconverter.h"
#include "pictureengine.h"
#include "render/htglobal.h"

namespace {

class HtmlRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartPictureEngine(); }
  static void TearDownTestSuite() { StopPictureEngine(); }
  IPtr<THtImageConverter> Conv{new THtImageConverter};

  // The PNG of a page as pixels, or an empty buffer.
  THtBitmapData Png(const String& Html, Integer Page, Integer MaxW, Integer MaxH, bool* Made = nullptr) {
    THtBytes png{1};
    const bool made = Conv->HTMLtoPNG(nullptr, Html, Page, MaxW, MaxH, png);
    if (Made) *Made = made;
    THtBitmapData px;
    if (made) EXPECT_TRUE(Conv->DecodePNG(png, px));
    if (!made) EXPECT_TRUE(png.empty());
    return px;
  }
};

const String kTwoPages =
    u"<div style='background:#ff0000;height:200px'></div><p style='page-break-before:always'>two</p>";

}  // namespace

// A printed page (A4, 794 x 1123 px) as a picture: its own size, fitted to a
// width or a height, the page replayed scaled on white; pages the HTML does not
// make give none.
TEST_F(HtmlRender, PngOfAPrintedPage) {
  struct Case {
    Integer Page, MaxW, MaxH;
    bool Made;
    Integer W, H;
  } const cases[] = {
      {0, 0, 0, true, 794, 1123},  {0, 100, 0, true, 100, 141}, {0, 0, 100, true, 71, 100},
      {1, 397, 2000, true, 397, 562}, {2, 0, 0, false, 0, 0},      {-1, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Page * 10000 + c.MaxW);
    bool made = false;
    THtBitmapData px = Png(kTwoPages, c.Page, c.MaxW, c.MaxH, &made);
    ASSERT_EQ(made, c.Made);
    if (!made) continue;
    EXPECT_EQ(px.Width(), c.W);
    EXPECT_EQ(px.Height(), c.H);
  }
  // Half size: the red block inside the 15 px margins, white around it.
  THtBitmapData half = Png(kTwoPages, 0, 397, 0);
  EXPECT_EQ(half.PixelBits(), 24);  // opaque: no alpha written
  EXPECT_EQ(half.GetPixel(50, 50), 0xFF0000u);
  EXPECT_EQ(half.GetPixel(3, 3), 0xFFFFFFu);
  EXPECT_EQ(half.GetPixel(50, 120), 0xFFFFFFu);
  bool made = true;
  Png(u"<p>one page</p>", 1, 0, 0, &made);
  EXPECT_FALSE(made);
}

// Every printed page as an SVG document after the style text; the marks of the
// table of contents reach the text they stand on.
TEST_F(HtmlRender, SvgOfEveryPrintedPage) {
  EXPECT_EQ(Conv->HTMLtoSVG(kTwoPages, u"", 0, 0, false), u"");
  const String svg = Conv->HTMLtoSVG(u"<p _toc_id='t7'>Heading</p>" + kTwoPages, u"p {}", 0, 0, true);
  EXPECT_EQ(svg.rfind(u"<style>p {}\r\n", 0), 0u);
  const size_t body = svg.find(u"</style><body>");
  ASSERT_NE(body, String::npos);
  size_t parts = 0;
  for (size_t at = svg.find(u"<div class=\"part\"><svg"); at != String::npos;
       at = svg.find(u"<div class=\"part\"><svg", at + 1))
    ++parts;
  EXPECT_EQ(parts, 2u);
  EXPECT_NE(svg.find(u"_toc_id=\"t7\""), String::npos);
  EXPECT_EQ(svg.substr(svg.size() - 12), u"</svg></div>");
  EXPECT_EQ(Conv->HTMLtoSVG(u"", u"", 0, 0, true).rfind(u"<style>\r\n", 0), 0u);
}

// SVG drawn into an enhanced metafile, and back through the metafile converter.
TEST_F(HtmlRender, SVGtoEMFRoundTrip) {
  THtImageConverter* conv = Conv.get();
  const String svg =
      u"<style>body {margin: 0}</style><svg style=\"display: block\" width=\"120\" height=\"50\">"
      u"<rect x=\"10\" y=\"5\" width=\"60\" height=\"30\" fill=\"#ff0000\"/>"
      u"<path d=\"M80 10 C90 40 100 0 115 30\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"2\""
      u" stroke-dasharray=\"8,4\"/>"
      u"<text x=\"10\" y=\"48\" font-size=\"12\">Round</text></svg>";
  Integer w = 160, h = 0;
  TBytes emf = conv->SVGtoEMF(nullptr, svg, w, h);
  EXPECT_EQ(h, 50);  // the content's height
  ASSERT_GT(emf.size(), 88u);
  EXPECT_EQ(emf[0], 1);  // the header record
  EXPECT_EQ(std::string(emf.begin() + 40, emf.begin() + 44), " EMF");
  const std::string back = StringToUTF8(conv->EMFtoSVG(nullptr, emf, w, h, u"", false));
  EXPECT_NE(back.find("#ff0000"), std::string::npos) << back;
  EXPECT_NE(back.find("Round"), std::string::npos) << back;
  // The dashed curve keeps its dashes (it came back solid).
  EXPECT_NE(back.find("stroke=\"#0000ff\"  stroke-width=\"2\" stroke-dasharray=\"8,4\""), std::string::npos)
      << back;
  // A given height is kept; no width gives nothing.
  h = 70;
  EXPECT_FALSE(conv->SVGtoEMF(nullptr, svg, w, h).empty());
  EXPECT_EQ(h, 70);
  w = 0;
  EXPECT_TRUE(conv->SVGtoEMF(nullptr, svg, w, h).empty());
}

// An SVG with an internal DTD subset (tests/fixtures/render/dtd_subset.svg):
// drawn into a metafile at its own size, no "]>" drawn as text, its entities
// expanded in the text and in the style that fills the box red.
TEST_F(HtmlRender, SVGtoEMFReadsAnInternalSubset) {
  const String svg = ReadFileText(u"tests/fixtures/render/dtd_subset.svg");
  ASSERT_NE(svg.find(u"<!ENTITY"), String::npos);
  Integer w = 120, h = 0;
  TBytes emf = Conv->SVGtoEMF(nullptr, svg, w, h);
  ASSERT_FALSE(emf.empty());
  EXPECT_GE(h, 80);
  const std::string back = StringToUTF8(Conv->EMFtoSVG(nullptr, emf, w, h, u"", false));
  EXPECT_EQ(back.find("]&gt;"), std::string::npos) << back;
  EXPECT_EQ(back.find("]>"), std::string::npos) << back;
  EXPECT_EQ(back.find("&amp;ns_"), std::string::npos) << back;
  // The words are written one text element each.
  std::string text;
  for (size_t at = back.find('>'); at != std::string::npos; at = back.find('>', at + 1))
    text += back.substr(at + 1, back.find('<', at) - at - 1);
  EXPECT_EQ(text, "Fill &amp; stroke") << back;
  EXPECT_NE(back.find("#ff0000"), std::string::npos) << back;
}

// Gradients keep their colours through the metafile: bands from red to blue
// across a linear one (not its first colour alone), rings of a radial one.
TEST_F(HtmlRender, SVGtoEMFKeepsGradients) {
  const String svg =
      u"<style>body {margin: 0}</style><svg style=\"display: block\" width=\"200\" height=\"100\"><defs>"
      u"<linearGradient id=\"a\"><stop offset=\"0\" stop-color=\"#ff0000\"/><stop offset=\"1\" "
      u"stop-color=\"#0000ff\"/></linearGradient><radialGradient id=\"b\"><stop offset=\"0\" "
      u"stop-color=\"#ffff00\"/><stop offset=\"1\" stop-color=\"#008000\"/></radialGradient></defs>"
      u"<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\" fill=\"url(#a)\"/>"
      u"<circle cx=\"150\" cy=\"50\" r=\"45\" fill=\"url(#b)\"/></svg>";
  Integer w = 200, h = 100;
  TBytes emf = Conv->SVGtoEMF(nullptr, svg, w, h);
  const std::string back = StringToUTF8(Conv->EMFtoSVG(nullptr, emf, w, h, u"", false));
  // The fill colours written, and how many lie between the ends of each gradient.
  Integer purple = 0, olive = 0, red = 0;
  for (size_t at = back.find("fill=\"#"); at != std::string::npos; at = back.find("fill=\"#", at + 1)) {
    const unsigned long c = std::strtoul(back.substr(at + 7, 6).c_str(), nullptr, 16);
    const unsigned r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    purple += g == 0 && r > 20 && r < 235 && b > 20 && b < 235;
    olive += b == 0 && g > 140 && g < 250 && r > 20 && r < 235;
    red += r > 235 && g == 0 && b < 20;
  }
  EXPECT_GE(purple, 20) << back.substr(0, 2000);
  EXPECT_GE(olive, 10) << back.substr(0, 2000);
  EXPECT_GE(red, 1);
}

