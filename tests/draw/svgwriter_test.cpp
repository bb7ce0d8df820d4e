/*
 * Pins the exact text the SVG writer produces, down to single spaces, so a change in number format
 * or attribute order shows up here. Most checks go through Written, which hands a fresh writer to
 * a callback and returns the collected text, so nothing carries over between cases. One table
 * covers numbers, path commands and shapes; the later tests cover pen dashes and the joining of
 * chunks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "draw/paths.h"
#include "draw/svgwriter.h"
#include "rtl/sysutils.h"

namespace {

String Written(const std::function<void(THtSVGWriter&)>& f) {
  THtSVGWriter w(16);  // small chunks: every text crosses chunk ends
  f(w);
  return w.AsString();
}

TEST(SVGWriter, ExactTexts) {
  // What labels a failure, Write makes the calls and Text is the whole expected output. Numbers
  // drop a leading zero, so 0.5 is ".5", and 0.0004 rounds to "0". Colours come in as ARGB and go
  // out with alpha last, left out when it is FF: 0x80FF0000 gives "#ff000080". A colour of 0 omits
  // the attribute on rectangles, circles and ellipses, but a path then states fill "none" unless
  // Attr already brings a fill, since SVG fills black by default.
  struct Case {
    const char* What;
    std::function<void(THtSVGWriter&)> Write;
    const char16_t* Text;
  } cases[] = {
      {"FS .5", [](THtSVGWriter& w) { w.FS(0.5f); }, u".5 "},
      {"F -.25", [](THtSVGWriter& w) { w.F(-0.25f); }, u"-.25"},
      {"F 3 and 2.5", [](THtSVGWriter& w) { w.F(3).s(u";").F(2.5f); }, u"3;2.5"},
      {"F rounds to 3 decimals", [](THtSVGWriter& w) { w.F(1.23456f).s(u";").F(0.0004f); }, u"1.235;0"},
      {"move line close", [](THtSVGWriter& w) { w.Move(10, 20.5f).LineTo(30, 40).Z(); }, u"M10 20.5L30 40z"},
      {"relative", [](THtSVGWriter& w) { w.MoveRel(1, 2).LineRel(3, 4); }, u"m1 2 l3 4 "},
      {"h v", [](THtSVGWriter& w) { w.h(5).HRel(-1).V(2).VRel(0.125f); }, u"H5 h-1 V2 v.125 "},
      {"arc", [](THtSVGWriter& w) { w.Arc(5, 5, 0, 0, 1, 10, 0); }, u"A5 5 0 0 1 10 0 "},
      {"colour", [](THtSVGWriter& w) { w.Color(0x80FF0000).s(u" ").Color(0xFF00FF00); }, u"#ff000080 #00ff00"},
      {"rect rx only", [](THtSVGWriter& w) { w.Rect(1, 2, 3, 4, 0, 0, 0, {}, 4, 0); },
       u"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"4\"/>"},
      {"rect ry only", [](THtSVGWriter& w) { w.Rect(1, 2, 3, 4, 0, 0, 0, {}, 0, 3); },
       u"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" ry=\"3\"/>"},
      {"rect both, fill, stroke, style",
       [](THtSVGWriter& w) { w.Rect(1, 2, 3, 4, 0xFFFF0000, 0xFF0000FF, 1.5f, u"opacity:.5", 4, 3); },
       u"<rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"4\" ry=\"3\" fill=\"#ff0000\" stroke=\"#0000ff\" "
       u"stroke-width=\"1.5\" style=\"opacity:.5\"/>"},
      {"circle without colours", [](THtSVGWriter& w) { w.Circle(5, 5, 2, 0, 0, 0); },
       u"<circle r=\"2\" cx=\"5\" cy=\"5\"/>"},
      {"ellipse", [](THtSVGWriter& w) { w.Ellipse(5, 6, 2, 3, 0xFF000000, 0, 0.333f); },
       u"<ellipse rx=\"2\" ry=\"3\" cx=\"5\" cy=\"6\" fill=\"#000000\" stroke-width=\".33\"/>"},
      {"line", [](THtSVGWriter& w) { w.Line(0, 0.5f, 10, 20, 0xFF112233, 2); },
       u"<line x1=\"0\" y1=\".5\" x2=\"10\" y2=\"20\" stroke=\"#112233\" stroke-width=\"2\"/>"},
      {"path fill none", [](THtSVGWriter& w) { w.Path(u"M0 0L1 1", 0, 0, 0); },
       u"<path  fill=\"none\"  d=\"M0 0L1 1\"/>"},
      {"path colours", [](THtSVGWriter& w) { w.Path(u"M0 0", 0xFFABCDEF, 0x80000000, 1); },
       u"<path  fill=\"#abcdef\" stroke=\"#00000080\" stroke-width=\"1\"  d=\"M0 0\"/>"},
      {"begin path with fill in Attr",
       [](THtSVGWriter& w) { w.BeginPath(0, 0, 0, {}, true, u"fill=\"url(#g)\"").s(u"M1 1").EndPath(); },
       u"<path  shape-rendering=\"crispEdges\" fill=\"url(#g)\" d=\"M1 1\"/>"},
      {"begin path style", [](THtSVGWriter& w) { w.BeginPath(0, 0xFF000000, 0, u"a:b", false, {}).EndPath(); },
       u"<path  fill=\"none\" stroke=\"#000000\" style=\"a:b\"  d=\"\"/>"},
      {"text", [](THtSVGWriter& w) { w.Text(10, 20, {}, u"a<b", {}, {}, {}); },
       u"<text x=\"10 \" y=\"20 \">a&lt;b</text>"},
      {"text with all parts", [](THtSVGWriter& w) { w.Text(1, 2, u"middle", u"x", u"s:t", u"rotate(9)", u"id=\"q\""); },
       u"<text x=\"1 \" y=\"2 \" text-anchor=\"middle\" style=\"s:t\" transform=\"rotate(9)\" id=\"q\">x</text>"},
      {"stroke colour and width", [](THtSVGWriter& w) { w.Stroke(0xFF010203, 1.25f); },
       u" stroke=\"#010203\" stroke-width=\"1.25\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.Write), String(c.Text)) << c.What;
}

TEST(SVGWriter, PenDashesAndStrokeStyle) {
  const struct {
    THtPenStyle Style;
    // The full attribute with its leading space, or empty for styles that write none. Solid and
    // clear pens both fall in the second group.
    const char16_t* Dash;
  } styles[] = {{hpsSolid, u""},
                {hpsDash, u" stroke-dasharray=\"8\""},
                {hpsDot, u" stroke-dasharray=\"1\""},
                {hpsDashDot, u" stroke-dasharray=\"8,1,1,1\""},
                {hpsDashDotDot, u" stroke-dasharray=\"8,1,1,1,1,1\""},
                {hpsClear, u""}};
  for (const auto& s : styles) {
    THtPen pen(0xFF00FF00, 2);
    pen.SetStyle(s.Style);
    // The pen overload and StrokeStyle must agree except for the space in front, which only the
    // overload writes so that it can follow an element name directly.
    EXPECT_EQ(Written([&](THtSVGWriter& w) { w.Stroke(&pen); }),
              u" stroke=\"#00ff00\" stroke-width=\"2\"" + String(s.Dash));
    EXPECT_EQ(THtSVGWriter::StrokeStyle(0xFF00FF00, 2, s.Style, {}),
              u"stroke=\"#00ff00\" stroke-width=\"2\"" + String(s.Dash));
  }
  // Explicit dash lengths are written even though the style is solid, and they are rounded to
  // whole numbers: 3.4 and 2.6 both become 3.
  EXPECT_EQ(THtSVGWriter::StrokeStyle(0xFF000000, 1.5f, hpsSolid, {3.4f, 2.6f}),
            u"stroke=\"#000000\" stroke-width=\"1.5\" stroke-dasharray=\"3,3\"");
  THtCustomPath p;
  p.MoveTo(1, 2);
  p.LineTo(3, 4);
  THtPen pen(0xFF000000, 1);
  // The dot stays 1 at pen width 1, just as at width 2 above, so its length does not scale with
  // the width.
  pen.SetStyle(hpsDot);
  EXPECT_EQ(Written([&](THtSVGWriter& w) { w.StrokePath(&p, &pen); }),
            u"<path fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-dasharray=\"1\" d=\"" + p.AsString() +
                u"\"/>");
}

TEST(SVGWriter, EmptyAndLongOutput) {
  THtSVGWriter w(8);
  EXPECT_TRUE(w.Empty());
  // A lone space already counts as output; Empty does not look at what the text contains.
  w.s(u" ");
  EXPECT_FALSE(w.Empty());
  // Many small appends across chunk ends keep every character in order.
  THtSVGWriter big(64);
  String want;
  for (int i = 0; i < 2000; ++i) {
    // Moves follow one another without a separator, as in "M0 .5M1 .5", because the command letter
    // ends the number before it. The 2000 moves make 14890 characters, far beyond one chunk of 64,
    // so a character lost or swapped at a chunk end would break the comparison.
    big.Move(Single(i), 0.5f);
    want += u"M" + IntToStr(i) + u" .5";
  }
  EXPECT_EQ(big.AsString(), want);
}

}  // namespace
