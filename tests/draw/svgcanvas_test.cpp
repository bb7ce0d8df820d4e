/*
 * Drives the SVG canvas through small scenes and compares the markup it writes, in full where the
 * exact text matters and by searched fragments elsewhere. The fixture starts the draw library and
 * installs the test canvas as the reference class, then takes its fonts from that same class. A
 * test makes a canvas, opens a scene and draws, then reads either the running text of the writer
 * or, after EndScene, the finished page with its groups closed. Clip numbers, font classes and
 * waiting attributes are state of the canvas, so the order of the calls decides the expected text.
 */
#include <gtest/gtest.h>

#include <memory>

#include "css/stylesets.h"
#include "draw/draw_init.h"
#include "draw/svgcanvas.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "testcanvas.h"

namespace {

// A Text shorter than Head compares unequal, so it gives false instead of reading past the end.
// Being a plain function, it fits EXPECT_PRED2, which prints both strings on failure.
bool Starts(const String& Text, const String& Head) { return Text.compare(0, Head.size(), Head) == 0; }

class SVGCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeDraw();
    ReferenceCanvasClass = &TTestCanvas::ClassInfo();
    fonts.reset(TTestCanvas::ClassInfo().CreateFontCollection());
    font = fonts->GetFont(u"DejaVu Sans", 12, {});
    ts.Color = 0xFF102030;
  }
  // Undoes SetUp in reverse order. ReferenceCanvasClass outlives the fixture, so leaving it set
  // would carry the test canvas over into later tests.
  void TearDown() override {
    ReferenceCanvasClass = nullptr;
    FinalizeDraw();
  }
  // Opens a scene over a 100 by 100 box with its corner at L, T. With the defaults the canvas
  // writes no scale or translate group, which lets tests compare the body from its first
  // character.
  void Scene(THtSVGCanvas& c, Single Scale = 1, Integer L = 0, Integer T = 0) {
    THtCanvasScene s;
    s.Init(nullptr, TRect{L, T, L + 100, T + 100});
    s.Scale = Scale;
    c.BeginScene(s);
  }
  String Body(THtSVGCanvas& c) { return c.Writer()->AsString(); }
  std::unique_ptr<THtFontCollection> fonts;
  // Borrowed from the collection in fonts; the tests never delete it.
  THtFont* font = nullptr;
  THtTextStyle ts;
};

TEST_F(SVGCanvas, SceneGroupsAndPageDocument) {
  THtSVGCanvas c;
  // The page is in millimetres at 96 dpi: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5,
  // which give the 794 and 1123 expected below.
  c.BeginPaging(210, 297, 96);
  Scene(c, 2, 10, 20);
  THtCustomMatrix id;
  c.MatrixTransform(&id, true);  // the identity opens nothing
  c.FillRectangle(c.GetBrush(0xFFFF0000), 1, 2, 3, 4);
  c.EndScene();
  auto* page = static_cast<THtPageSVG*>(c.GetPage(0));
  EXPECT_EQ(page->SVG,
            u"<svg version=\"1.0\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            u"width=\"794\" height=\"1123\"><g transform=\" scale(2,2)\"><g transform=\" translate(10,20)\">"
            u"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"#ff0000\"/></g></g></svg>");
}

TEST_F(SVGCanvas, ClipsCountAcrossPagesAndCloseWithTheirLevel) {
  THtSVGCanvas c;
  c.BeginPaging(210, 297, 96);
  Scene(c);
  c.SaveState();
  // The rectangle holds edges, not a size: 5 to 105 and 5 to 55 become width 100 and height 50.
  c.IntersectClip(TRectF{5, 5, 105, 55});
  c.DrawLine(c.GetPen(0xFF000000, 1), 0, 0, 1, 1);
  c.RestoreState();
  // These two clips take ids 1 and 2 even though their rectangles are equal. The first clip of the
  // next page must therefore be 3; starting again at 0 would repeat ids across pages.
  c.IntersectClip(TRectF{0, 0, 1, 1});
  c.IntersectClip(TRectF{0, 0, 1, 1});
  EXPECT_PRED2(Starts, Body(c),
            u"<defs><clipPath id=\"0\"><rect x=\"5\" y=\"5\" width=\"100\" height=\"50\"/></clipPath></defs>"
            u"<g clip-path=\"url(#0)\"><line x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\" stroke=\"#000000\" stroke-width=\"1\"/>"
            u"</g>");
  c.EndScene();
  c.NewPage(coDefault);
  Scene(c);
  c.IntersectClip(TRectF{0, 0, 1, 1});
  EXPECT_NE(Body(c).find(u"<clipPath id=\"3\">"), String::npos);
  // Unmatched restores and saves never reach below the first level, and the page
  // closes every group left open.
  c.RestoreState();
  c.RestoreState();
  c.SaveState();
  c.IntersectClip(TRectF{0, 0, 1, 1});
  c.EndScene();
  const String& svg = static_cast<THtPageSVG*>(c.GetPage(1))->SVG;
  size_t open = 0, close = 0;
  // The trailing space keeps the search to groups with attributes. Two are expected, one for each
  // clip on this page, and as many closing tags.
  for (size_t at = svg.find(u"<g "); at != String::npos; at = svg.find(u"<g ", at + 1)) ++open;
  for (size_t at = svg.find(u"</g>"); at != String::npos; at = svg.find(u"</g>", at + 1)) ++close;
  EXPECT_EQ(open, 2u);
  EXPECT_EQ(close, 2u);
  // Outside a scene nothing is indexed.
  c.RestoreState();
  c.IntersectClip(TRectF{0, 0, 1, 1});
  // No expectation follows: the check is that these calls return normally with no scene open.
  THtCustomMatrix m(2, 0, 0, 2, 0, 0);
  c.MatrixTransform(&m, true);
}

TEST_F(SVGCanvas, TextClassesEscapingAndAttributes) {
  THtSVGCanvas c;
  Scene(c);
  font->Ascent = 10;
  // The baseline is the top of the box plus the ascent, 2 + 10 = 12. The no-break space comes out
  // as a space, the control character is dropped, and quotes stay as they are in element text.
  c.DrawString(u"a<b\u00A0\u2122\u2192 & \"q\"\x01", TRectF{1, 2, 50, 20}, font, ts, 1, -1);
  c.CustomAttributes()->Add(u"data-x=1\"2");
  // Start is 1-based and followed by a length, so 2 and 3 pick "eco" out of "second".
  c.DrawString(u"second", TRectF{1, 30, 50, 20}, font, ts, 2, 3);
  // Bold needs a class of its own, f1, while underline, strike-out and writing mode go into the
  // inline style. The first two strings share f0, so no f2 may appear.
  THtFont* bold = fonts->GetFont(u"DejaVu Sans", 12, {hfsBold, hfsUnderline, hfsStrikeOut});
  THtTextStyle v = ts;
  v.WritingMode = wmVerticalRL;
  c.DrawString(u"third", TRectF{0, 0, 1, 1}, bold, v, 1, -1);
  const String b = Body(c);
  EXPECT_EQ(b.substr(0, b.find(u"\r\n") + 2),
            u"<text x=\"1\" y=\"12\" class=\"f0\">a&lt;b \u2122\u2192 &amp; \"q\"</text>\r\n");
  EXPECT_NE(b.find(u"<text x=\"1\" y=\"40\" data-x=\"1&quot;2\" class=\"f0\">eco</text>"), String::npos) << ToUTF8(b);
  EXPECT_NE(b.find(u"class=\"f1\" style=\"text-decoration:underline line-through;writing-mode:vertical-rl;\">third"),
            String::npos)
      << ToUTF8(b);
  EXPECT_EQ(b.find(u"data-x", b.find(u"third") - 40), String::npos);
  const String style = c.Style();
  EXPECT_NE(style.find(u".f0{"), String::npos);
  EXPECT_NE(style.find(u".f1{"), String::npos);
  EXPECT_EQ(style.find(u".f2{"), String::npos);
  // With true, tab and line breaks become character references, as XML would otherwise normalise
  // them to spaces in an attribute. Lone surrogates and U+FFFE are not XML characters and vanish;
  // a proper surrogate pair survives, as the next line shows.
  EXPECT_EQ(EscapeXMLMarkup(u"\t\n\r\xD800x\xDFFF\xFFFE", true), u"&#9;&#10;&#13;x");
  EXPECT_EQ(EscapeXMLMarkup(u"\t\n\U0001F600", false), u"\t\n\U0001F600");
}

TEST_F(SVGCanvas, AnchorsAndLinks) {
  THtSVGCanvas c;
  Scene(c);
  c.DrawLink(TRectF{}, u"chapter1", true);
  // A second anchor before any drawing pushes the first out as an empty element. The text drawn
  // next follows that element directly, and no attribute may be left waiting at the end.
  c.DrawLink(TRectF{}, u"ch\"2", true);
  c.DrawString(u"x", TRectF{}, font, ts, 1, -1);
  c.DrawLink(TRectF{}, u"plain", false);
  c.BeginLink(u"a&b", u"t\u00A0");
  c.EndLink();
  const String b = Body(c);
  EXPECT_EQ(b.substr(0, 26), u"<a id=\"chapter1\"></a><text");
  EXPECT_NE(b.find(u" id=\"ch&quot;2\""), String::npos) << ToUTF8(b);
  EXPECT_NE(b.find(u"<a href=\"a&amp;b\" title=\"t\u00A0\"></a>"), String::npos) << ToUTF8(b);
  EXPECT_EQ(c.CustomAttributes()->Count(), 0);
}

TEST_F(SVGCanvas, ImagesPathsAndShapes) {
  THtSVGCanvas c;
  Scene(c);
  THtImage none;
  c.DrawImage(&none, TRectF{0, 0, 5, 5}, 1);
  EXPECT_TRUE(c.Writer()->Empty());
  THtImage url;
  url.URL = u"pic.png?a=1&b=2";
  // The box runs from 1 to 1 across, so its width is 0 and the attribute is left out; the height
  // is 7 - 2 = 5.
  c.DrawImage(&url, TRectF{1, 2, 1, 7}, 1);
  EXPECT_EQ(Body(c), u"<image x=\"1\" y=\"2\" height=\"5\" xlink:href=\"pic.png?a=1&amp;b=2\"/>");
  // Reads an installed theme icon, not a fixture, so the test depends on this path existing.
  TFileStream f(u"/usr/share/icons/Adwaita/48x48/legacy/accessories-calculator.png", fmOpenRead);
  TBytes png(size_t(f.Size()));
  f.ReadBuffer(png.data(), Int64(png.size()));
  std::unique_ptr<THtImage> img(TTestImage::ClassInfo().CreateFromBytes(png));
  THtSVGCanvas d;
  Scene(d);
  d.DrawImage(img.get(), TRectF{0, 0, 48, 48}, 1);
  EXPECT_PRED2(Starts, Body(d), u"<image x=\"0\" y=\"0\" width=\"48\" height=\"48\" xlink:href=\"data:image/png;base64,iVBORw0KGgo");
  // The base64 text must be one unbroken run, without the line breaks some encoders insert.
  EXPECT_EQ(Body(d).find(u"\r"), String::npos);

  THtSVGCanvas e;
  Scene(e);
  THtCustomPath p;
  p.MoveTo(0, 0);
  p.LineTo(5, 5);
  std::unique_ptr<THtBrush> g(THtBrush::ClassInfo().CreateGradient(TRectF{0, 0, 1, 1}, 0, 0, 0, TRectF{0, 0, 1, 1}));
  g->SetGradientColors({0, 1}, {0xFF000000, 0xFFFFFFFF});
  // A gradient brush yields fill "none" here, where the solid brush after it yields its colour.
  e.FillPath(g.get(), &p);
  e.FillPath(e.GetBrush(0xFF00FF00), &p);
  // The box 0, 0, 10, 20 turns into centre 5, 10 and radii 5, 10.
  e.DrawEllipse(e.GetPen(0xFF000000, 2), 0, 0, 10, 20);
  e.FillRoundRect(e.GetBrush(0xFF0000FF), TRectF{0, 0, 10, 10}, 2, 3);
  const String d2 = p.AsString();
  EXPECT_EQ(Body(e), u"<path  fill=\"none\"  d=\"" + d2 + u"\"/><path  fill=\"#00ff00\"  d=\"" + d2 +
                         u"\"/><ellipse cx=\"5\" cy=\"10\" rx=\"5\" ry=\"10\" fill=\"none\" stroke=\"#000000\" "
                         u"stroke-width=\"2\"/><rect fill=\"#0000ff\" stroke=\"none\" x=\"0\" y=\"0\" width=\"10\" "
                         u"height=\"10\" rx=\"2\" ry=\"3\"/>");
  EXPECT_TRUE(THtSVGCanvas::ClassInfo().GetFlags().Contains(hcfSupportsImageRef));
  EXPECT_FALSE(THtSVGCanvas::ClassInfo().GetFlags().Contains(hcfSupportsTextLayouts));
}

}  // namespace
