/*
 * Feeds small drawing XML fragments to the shape reader and compares the HTML, CSS and SVG text
 * that comes out. In the shape tests TShapeFromXML parses an xdr:sp element against a test
 * document, and the Shape it holds writes itself through AsHTML; gradients, shadows and crops are
 * also tried directly on single XML nodes. The expected texts are literal, so the order of CSS
 * properties, spaces and line ends count. Lengths in the XML are EMU, 9525 to a pixel, and angles
 * are 60000ths of a degree.
 */
#include <gtest/gtest.h>

#include "shapes/msoshape.h"
#include "shapetest.h"

namespace {

// Wraps shape properties in the smallest spreadsheet shape, with no style reference and no text,
// so the properties given are the sole source of the result.
String SpPr(const String& Inner) { return u"<xdr:sp><xdr:spPr>" + Inner + u"</xdr:spPr></xdr:sp>"; }

// The text of the shape block's start tag.
String StartTag(const String& Html) { return Html.substr(0, Html.find(u'>') + 1); }

// Switches the outline off. Without a stroke nothing is taken off the position, and left and top
// come out as the plain offset.
const char16_t* const kNoLine = u"<a:ln><a:noFill/></a:ln>";

}  // namespace

// The box is 1905000 / 9525 = 200 by 952500 / 9525 = 100 pixels at (100, 50). The line of 12700
// EMU is 1.33 px wide, and half of it is taken off the position, which gives 99.33 and 49.33.
TEST(MSOShape, RectangleBlockWithOutline) {
  auto doc = ShapeTestDocument();
  TShapeFromXML s(doc.get(), SpPr(u"<a:xfrm><a:off x=\"952500\" y=\"476250\"/><a:ext cx=\"1905000\" cy=\"952500\"/></a:xfrm>"
                                  u"<a:prstGeom prst=\"rect\"/><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill>"
                                  u"<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"));
  const String html = s.Shape.AsHTML(true, false, 0, 0);
  EXPECT_EQ(StartTag(html), u"<div class=\"shape\" style=\"position: absolute; width: 200px; height:100px;left:99.33px;"
                            u"top:49.33px;background: #4472C4;border: solid #000000 1.33px;\">");
  // The block closes the text box and then the shape, and ends with CR LF even when there is no
  // text.
  EXPECT_TRUE(html.ends_with(u"</div></div>\r\n")) << ToUTF8(html);
}

// Rotation turns about the top-left corner; flips keep the default origin.
TEST(MSOShape, TransformsOfRotationAndFlips) {
  auto doc = ShapeTestDocument();
  // The offset is 95250 / 9525 = 10 by 190500 / 9525 = 20 pixels. Once a transform is written,
  // left and top are 0 and the offset moves into the transform. A rotation of 5400000 is 90
  // degrees, with cosine 0 and sine 1, hence the matrix's first four numbers. "1", "true" and "on"
  // switch a flip on, "0" does not, and a rotation that is no number counts as none.
  const struct {
    const char16_t* Attrs;
    const char16_t* Want;
  } cases[] = {
      // Turned about the box's centre: a quarter turn of 100 x 50 at (10, 20) spans 35..85 x 20..70.
      {u"rot=\"5400000\"", u"left:0px;top:0px;transform:matrix(0,1,-1,0,10,20);"},
      {u"flipH=\"1\"", u"left:0px;top:0px;transform: translate(10px,20px) scale(-1,1);"},
      {u"flipV=\"true\"", u"left:0px;top:0px;transform: translate(10px,20px) scale(1,-1);"},
      {u"flipH=\"on\" flipV=\"1\"", u"left:0px;top:0px;transform: translate(10px,20px) scale(-1,-1);"},
      {u"flipH=\"0\" rot=\"x\"", u"left:10px;top:20px;"},
  };
  for (const auto& c : cases) {
    TShapeFromXML s(doc.get(), SpPr(u"<a:xfrm " + String(c.Attrs) + u"><a:off x=\"95250\" y=\"190500\"/><a:ext cx=\"952500\" "
                                    u"cy=\"476250\"/></a:xfrm><a:prstGeom prst=\"rect\"/>" + kNoLine));
    const String tag = StartTag(s.Shape.AsHTML(true, false, 0, 0));
    EXPECT_EQ(tag, u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;" + String(c.Want) + u"\">")
        << ToUTF8(c.Attrs);
  }
}

// One box of 100 x 50 pixels goes through the different ways of drawing: CSS alone, a line's own
// small SVG, a preset or custom path from the evaluator, and the plain box for a name nobody
// knows.
TEST(MSOShape, GeometryKinds) {
  auto doc = ShapeTestDocument();
  const String box = u"<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>";
  const String red = u"<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>";
  // An ellipse is a rounded CSS box.
  TShapeFromXML ellipse(doc.get(), SpPr(box + u"<a:prstGeom prst=\"ellipse\"/>" + red + kNoLine));
  EXPECT_EQ(StartTag(ellipse.Shape.AsHTML(true, false, 0, 0)),
            u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;left:0px;top:0px;"
            u"background: #FF0000;border-radius: 50%; overflow: hidden;\">");
  // A line without "w": "1px" text, stroke width 0 for position and size.
  TShapeFromXML line(doc.get(), SpPr(box + u"<a:prstGeom prst=\"line\"/><a:ln><a:prstDash val=\"dash\"/>"
                                           u"<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln>"));
  // The path runs from the box's top-left corner to the opposite one by a relative step of the
  // box's size, "l 100 50".
  EXPECT_NE(line.Shape.AsHTML(true, false, 0, 0).find(u"\"><svg style=\"position:absolute;height:50;width:100\"><path "
                                                      u"stroke=\"#00FF00\" stroke-width=\"0\" d=\"M0 0 l 100 50\"/></svg>"),
            String::npos);
  // A preset through the evaluator, text in the preset's text rectangle, no picture.
  TShapeFromXML round(doc.get(), u"<xdr:sp><xdr:spPr>" + box + u"<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" "
                                 u"fmla=\"val 0\"/></a:avLst></a:prstGeom>" + red + kNoLine +
                                 u"</xdr:spPr><xdr:blipFill><a:blip r:embed=\"rId1\"/></xdr:blipFill><xdr:txBody><a:bodyPr "
                                 u"lIns=\"0\" rIns=\"0\"/><a:p><a:r><a:t>Hi</a:t></a:r></a:p></xdr:txBody></xdr:sp>");
  // An adjustment of 0 makes the corner radius 0, so the rounded rectangle's path reduces to four
  // straight sides, which can be written down exactly.
  const String r = round.Shape.AsHTML(true, false, 0, 0);
  EXPECT_NE(r.find(u"shape-type=\"roundRect\" shape-fill=\"#FF0000\""), String::npos) << ToUTF8(r);
  EXPECT_NE(r.find(u"d=\"M0 0L100 0L100 50L0 50z\""), String::npos) << ToUTF8(r);
  // The zero insets given for left and right replace the default, so the text box is the full 100
  // px wide, while top and bottom keep their 5 px.
  EXPECT_NE(r.find(u"left:0px;top:0px;width:100px;height:50px;white-space:pre-wrap;padding-bottom:5px;padding-left:0px;"
                   u"padding-right:0px;padding-top:5px;vertical-align:top;\"><div style=\"\"><span style=\"\">Hi</span></div>"
                   u"</div></div>\r\n"),
            String::npos) << ToUTF8(r);
  // Unknown presets draw a plain box without fill.
  TShapeFromXML unknown(doc.get(), SpPr(box + u"<a:prstGeom prst=\"noSuchShape\"/>" + red + kNoLine));
  EXPECT_EQ(StartTag(unknown.Shape.AsHTML(true, false, 0, 0)),
            u"<div class=\"shape\" style=\"position: absolute; width: 100px; height:50px;left:0px;top:0px;\">");
  // A gradient: CSS on a rectangle, an SVG element handed to the evaluator for a custom geometry.
  const String grad = u"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\">"
                      u"<a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:lin ang=\"5400000\"/></a:gradFill>";
  TShapeFromXML gradRect(doc.get(), SpPr(box + u"<a:prstGeom prst=\"rect\"/>" + grad + kNoLine));
  // 5400000 is 90 degrees, measured clockwise from left-to-right, so the gradient runs from top to
  // bottom.
  EXPECT_NE(gradRect.Shape.AsHTML(true, false, 0, 0).find(u"background: linear-gradient(to bottom,#FF0000 0%,#0000FF 100%);"),
            String::npos);
  // The path's end point is given by the guide names w and h, which the evaluator replaces by the
  // box's size: the line ends at 100 50.
  TShapeFromXML custom(doc.get(), SpPr(box + u"<a:custGeom><a:pathLst><a:path><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
                                             u"<a:lnTo><a:pt x=\"w\" y=\"h\"/></a:lnTo></a:path></a:pathLst></a:custGeom>" +
                                             grad));
  const String c = custom.Shape.AsHTML(true, false, 0, 0);
  // The shape's number serves as the gradient's id, and the path's url(#...) has to name the same
  // one. It is read from the shape rather than written into the expected text.
  const String id = IntToStr(custom.Shape.Number());
  // A gradient is no single colour, so the fill attribute stays empty and the gradient element is
  // placed inside the SVG instead.
  EXPECT_NE(c.find(u"shape-fill=\"\" shape-stroke=\"\" width=\"100\" height=\"50\" overflow=\"visible\"><linearGradient id=\"" + id +
                   u"\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"),
            String::npos) << ToUTF8(c);
  EXPECT_NE(c.find(u"<path fill=\"url(#" + id + u")\" stroke=\"none\" stroke-width=\"1px\" d=\"M0 0L100 50\"/>"),
            String::npos) << ToUTF8(c);
}

// A spreadsheet preset whose only fill is a style reference keeps its theme colour.
TEST(MSOShape, StyleReferenceFillOfAPreset) {
  auto doc = ShapeTestDocument();
  // The shape has no fill, line or position of its own. The fill comes from fillRef (accent1), the
  // stroke from lnRef (accent2) and the text colour from fontRef (lt1, white), each looked up in
  // the test document's theme.
  TShapeFromXML s(doc.get(), u"<xdr:sp><xdr:spPr><a:prstGeom prst=\"star5\"/></xdr:spPr><xdr:style><a:lnRef idx=\"1\">"
                             u"<a:schemeClr val=\"accent2\"/></a:lnRef><a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/>"
                             u"</a:fillRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></xdr:style></xdr:sp>");
  const String html = s.Shape.AsHTML(true, false, 0, 0);
  // The theme's first line is 19050 EMU wide: 2 px, half of it off the position.
  EXPECT_NE(html.find(u"left:-1px;top:-1px;color:#FFFFFF;\">"), String::npos) << ToUTF8(html);
  EXPECT_NE(html.find(u"shape-fill=\"#4472C4\" shape-stroke=\"#ED7D31\""), String::npos) << ToUTF8(html);
  EXPECT_NE(html.find(u"stroke-width=\"2px\""), String::npos);
}

// Members of groups map from the child space to the group's box, at any depth;
// a child extent of 0 either way leaves them unscaled.
TEST(MSOShape, GroupTransforms) {
  auto doc = ShapeTestDocument();
  TShapeFromXML outer(doc.get(), u"<g/>");
  // The outer group maps a child space of 1000 x 1000 to a box of 2000 x 4000, a scale of 2 across
  // and 4 down. Its corner, 9525, is there to show that it cancels out of the result.
  outer.Shape.ChildRect = {0, 0, 1000, 1000};
  outer.Shape.GroupRect = {9525, 9525, 9525 + 2000, 9525 + 4000};
  auto* inner = new TXLSXShape(doc.get());
  outer.Shape.AddChild(inner);
  // The inner group maps 100 x 100 units to 500 x 500, a scale of 5 either way, starting from
  // (100, 100).
  inner->ChildRect = {100, 100, 200, 200};
  inner->GroupRect = {0, 0, 500, 500};
  auto* member = new TXLSXShape(doc.get());
  inner->AddChild(member);
  EXPECT_EQ(outer.Shape.ChildCount(), 1);
  EXPECT_EQ(outer.Shape.GetChild(0), inner);
  EXPECT_EQ(member->Parent, inner);
  TRectF r{150, 150, 200, 200};
  // The left edge goes (150 - 100) * 5 = 250 and then 250 * 2 = 500; the top edge goes 250 * 4 =
  // 1000. The far corner, 200, becomes 500 and then 1000 across and 2000 down.
  member->GroupTransformRect(r);
  // 150 -> 250 in the inner group's parent space, scaled by (2, 4) into the outer
  // box, less the inner box's own mapped corner.
  EXPECT_EQ(r, (TRectF{500, 1000, 1000, 2000}));
  // A width or height of 0 in the child space can't be divided by. One flat side is enough to
  // leave the rectangle as it was on both axes, and the outer group's scale is not applied either.
  for (const TRect flat : {TRect{100, 100, 100, 200}, TRect{100, 100, 200, 100}}) {
    inner->ChildRect = flat;
    TRectF same{150, 150, 200, 200};
    member->GroupTransformRect(same);
    EXPECT_EQ(same, (TRectF{150, 150, 200, 200}));
  }
}

TEST(MSOShapeFills, GradientAnglesAndWriters) {
  // The XML measures from left-to-right and CSS from upwards, both clockwise, so 90 degrees are
  // added and the sum is brought into 0..359. For example, 16200000 is 270, and 270 + 90 = 360
  // becomes 0; 21540000 is 359, and 449 becomes 89; -5400000 is -90 and becomes 0. An empty angle
  // counts as 0.
  const struct {
    const char16_t* Ang;
    Integer Css;
  } angles[] = {{u"0", 90}, {u"5400000", 180}, {u"10800000", 270}, {u"16200000", 0}, {u"2700000", 135},
                {u"-5400000", 0}, {u"21540000", 89}, {u"", 90}};
  for (const auto& a : angles) {
    THtXMLNode g(u"<a:gradFill><a:lin ang=\"" + String(a.Ang) + u"\"/></a:gradFill>");
    EXPECT_EQ(GetGradientAngle(&g), a.Css) << ToUTF8(a.Ang);
  }
  // Stands in for the shape's colour lookup: it receives the gradient stop's node and reads the
  // colour straight from it, so these cases need neither a document nor a theme.
  const auto stop = [](THtXMLNode* s) { return u"#" + s->NodebyName(u"a:srgbClr")->Attr(u"val"); };
  const String stops = u"<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr "
                       u"val=\"0000FF\"/></a:gs></a:gsLst>";
  // A null Svg or Css means that this writer is not checked for the case. Stop positions are
  // thousandths of a percent, so 100000 is 100%. In these cases the path kind "circle" gives a
  // radial gradient, while "rect" is written as a linear one whose CSS angle still comes from
  // a:lin.
  const struct {
    String Fill;
    const char16_t* Svg;
    const char16_t* Css;
  } cases[] = {
      {u"<a:gradFill>" + stops + u"<a:lin ang=\"5400000\"/></a:gradFill>",
       u"<linearGradient id=\"5\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0%\" stop-color=\"#FF0000\"/><stop "
       u"offset=\"100%\" stop-color=\"#0000FF\"/></linearGradient>",
       u"linear-gradient(to bottom,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill>" + stops + u"<a:lin ang=\"0\"/></a:gradFill>", nullptr,
       u"linear-gradient(90deg,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill>" + stops + u"<a:lin ang=\"16200000\"/></a:gradFill>", nullptr,
       u"linear-gradient(0deg,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill><a:lin ang=\"16200000\"/></a:gradFill>",
       u"<linearGradient id=\"5\" x1=\"0\" y1=\"1\" x2=\"0\" y2=\"0\"></linearGradient>", nullptr},
      {u"<a:gradFill>" + stops + u"<a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\"/></a:path></a:gradFill>",
       u"<radialGradient id=\"5\"><stop offset=\"0%\" stop-color=\"#FF0000\"/><stop offset=\"100%\" stop-color=\"#0000FF\"/>"
       u"</radialGradient>",
       u"radial-gradient(circle at 50% 50%,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill>" + stops + u"<a:path path=\"circle\"><a:fillToRect r=\"1\"/></a:path></a:gradFill>", nullptr,
       u"radial-gradient(circle at 50% 50%,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill>" + stops + u"<a:path path=\"circle\"/></a:gradFill>", nullptr,
       u"radial-gradient(circle at center,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill>" + stops + u"<a:path path=\"rect\"/><a:lin ang=\"2700000\"/></a:gradFill>",
       u"<linearGradient id=\"5\"><stop offset=\"0%\" stop-color=\"#FF0000\"/><stop offset=\"100%\" "
       u"stop-color=\"#0000FF\"/></linearGradient>",
       u"linear-gradient(135deg,#FF0000 0%,#0000FF 100%)"},
      {u"<a:gradFill/>", u"<linearGradient id=\"5\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"></linearGradient>",
       u"linear-gradient)"},
  };
  for (const auto& c : cases) {
    THtXMLNode g(c.Fill);
    if (c.Svg) EXPECT_EQ(GradientToSVGText(&g, u"5", stop), c.Svg) << ToUTF8(c.Fill);
    if (c.Css) EXPECT_EQ(GradientToCSSText(&g, stop), c.Css) << ToUTF8(c.Fill);
  }
  // A stop without a position raises instead of being placed at 0.
  THtXMLNode noPos(u"<a:gradFill><a:gsLst><a:gs><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>");
  EXPECT_THROW(GradientToCSSText(&noPos, stop), EConvertError);
}

TEST(MSOShapeFills, ShadowsAndCrops) {
  auto doc = ShapeTestDocument();
  // The shape is empty; it is there because ShadowToCSS is a method of the shape.
  TShapeFromXML s(doc.get(), u"<xdr:sp/>");
  // Lengths here are divided by 19050: a distance of 38100 gives 2 px, a blur of 40000 gives 2.1
  // px, and sx 190500 with sy 95250 gives 10 and 5 px. A direction in letters pushes the shadow
  // away from the side it names: "b" gives -2 px down the page, "l" gives 2 px across. Without a
  // usable colour the text ends in the space that would come before it.
  const struct {
    const char16_t* Shadow;
    const char16_t* Want;
  } cases[] = {
      {u"<a:outerShdw dist=\"38100\" dir=\"2700000\" blurRad=\"40000\"><a:srgbClr val=\"000000\"/></a:outerShdw>",
       u"2px 2px 2.1px #000000"},
      {u"<a:outerShdw sx=\"190500\" sy=\"95250\"/>", u"10px 5px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"b\"/>", u"0px -2px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"bl\"/>", u"2px -2px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"br\"/>", u"-2px -2px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"l\"/>", u"2px 0px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"r\"/>", u"-2px 0px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"t\"/>", u"0px 2px 0px "},
      {u"<a:outerShdw dist=\"38100\" dir=\"tr\" blurRad=\"x\"/>", u"-2px 2px 0px "},
      {u"<a:outerShdw><a:unknownClr/></a:outerShdw>", u"0px 0px 0px "},
  };
  for (const auto& c : cases) {
    THtXMLNode shadow(c.Shadow);
    EXPECT_EQ(s.Shape.ShadowToCSS(&shadow), c.Want) << ToUTF8(c.Shadow);
  }
  // The distance has to be a whole number or the conversion raises, whereas a blur radius of "x"
  // in the table above just counts as 0.
  THtXMLNode badDist(u"<a:outerShdw dist=\"1.5\"/>");
  EXPECT_THROW(s.Shape.ShadowToCSS(&badDist), EConvertError);

  // Filled with ones, so that a rectangle left alone can be told from one set to zeros.
  TRectF crop{1, 1, 1, 1};
  THtXMLNode bare(u"<a:blipFill><a:srcRect/></a:blipFill>");
  EXPECT_FALSE(GetSourceRect(&bare, crop));
  EXPECT_EQ(crop, (TRectF{1, 1, 1, 1}));
  // Values are thousandths of a percent: 25000 becomes 25. A side that is missing or no number
  // becomes 0, and a negative side stays negative, -5000 giving -5. One attribute is enough for
  // the result to be true.
  THtXMLNode cut(u"<a:blipFill><a:srcRect l=\"25000\" t=\"x\" b=\"-5000\"/></a:blipFill>");
  EXPECT_TRUE(GetSourceRect(&cut, crop));
  EXPECT_EQ(crop, (TRectF{25, 0, 0, -5}));
}

TEST(MSOShapeText, BodiesParagraphsAndRuns) {
  auto doc = ShapeTestDocument();
  // Renders a 100 x 50 pixel rectangle without an outline and returns just its text box, so the
  // cases below need not repeat the shape's own tag.
  const auto body = [&](const String& BodyPr, const String& Paragraphs, bool TextOn = true) {
    TShapeFromXML s(doc.get(), u"<xdr:sp><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/>"
                               u"</a:xfrm><a:prstGeom prst=\"rect\"/><a:ln><a:noFill/></a:ln></xdr:spPr><xdr:txBody>" +
                               BodyPr + Paragraphs + u"</xdr:txBody></xdr:sp>");
    const String html = s.Shape.AsHTML(TextOn, false, 0, 0);
    // The text box writes "position:absolute" without a space and the shape's own tag writes it
    // with one, so this search can't stop at the outer block.
    const size_t start = html.find(u"<div style=\"position:absolute;left:");
    return html.substr(start, html.size() - start - 8);  // less the shape's "</div>" CR LF
  };
  const String head = u"<div style=\"position:absolute;";
  // With no body properties the insets are 5 px, and the width is 100 - 5 - 5 = 90. Top and bottom
  // insets appear as padding alone and leave the height at 50.
  EXPECT_EQ(body(String(), String()), head + u"left:5px;top:0px;width:90px;height:50px;white-space:pre-wrap;padding-bottom:"
                                             u"5px;padding-left:5px;padding-right:5px;padding-top:5px;vertical-align:top;\"></div>");
  // 91440 / 9525 = 9.6 is rounded to 10 px, so the width is 100 - 20 = 80. Without wrapping, a
  // second white-space is written after the first, and in CSS the later one wins. With the text
  // switched off the centring column is still written, but stays empty.
  EXPECT_EQ(body(u"<a:bodyPr lIns=\"91440\" rIns=\"91440\" tIns=\"0\" anchor=\"ctr\" wrap=\"none\"/>",
                 u"<a:p><a:r><a:t>x</a:t></a:r></a:p>", false),
            head + u"left:10px;top:0px;width:80px;height:50px;white-space:pre-wrap;padding-bottom:5px;padding-left:10px;"
                   u"padding-right:10px;padding-top:0px;vertical-align:middle;white-space:pre;\">"
                   u"<div style=\"display:flex;flex-direction:column;height:100%;justify-content:center\"></div></div>");
  // A positioned box lays its content out as a block: a flex column inside it
  // carries the text to the bottom (or the middle, above).
  const String bottom = body(u"<a:bodyPr anchor=\"b\"/>", u"<a:p><a:r><a:t>x</a:t></a:r></a:p>");
  EXPECT_NE(bottom.find(u"vertical-align:bottom;\"><div style=\"display:flex;flex-direction:column;height:100%;"
                        u"justify-content:flex-end\"><div style=\"\"><span style=\"\">x</span></div></div></div>"),
            String::npos)
      << ToUTF8(bottom);
  // Font sizes are hundredths of a point: 1800 is 18pt. Raised text is set at 0.7 of its size in
  // pixels, 24 * 0.7 = 16.8, and a run without a size gets none. Line spacing of 150% becomes 1.5
  // * 1.2 = 1.8, spacing of 600 is 6pt, and a tab at 914400 is at 96 px. Font names starting with
  // '+' are looked up in the theme. In other names the quote and backslash are escaped for CSS and
  // the double quote for the HTML attribute.
  const struct {
    const char16_t* Paragraph;
    const char16_t* Want;
  } paragraphs[] = {
      {u"<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1800\" b=\"1\"/><a:t>Hello</a:t></a:r></a:p>",
       u"<div style=\"text-align:center;\"><span style=\"font-size:18pt;font-weight:bold;\">Hello</span></div>"},
      {u"<a:p><a:r><a:rPr sz=\"1800\" baseline=\"30000\"/><a:t>2</a:t></a:r><a:r><a:rPr baseline=\"-25000\"/><a:t>i</a:t>"
       u"</a:r></a:p>",
       u"<div style=\"\"><sup style=\"font-size:16.8px;\">2</sup><sub style=\"\">i</sub></div>"},
      {u"<a:p><a:r><a:rPr u=\"sng\" strike=\"sngStrike\" i=\"true\" b=\"0\"/><a:t>a&lt;b</a:t></a:r><a:br/><a:r><a:rPr "
       u"u=\"wavy\"/><a:t>c</a:t></a:r><a:endParaRPr sz=\"900\"/></a:p>",
       u"<div style=\"\"><span style=\"font-style:italic;text-decoration:line-through;\">a&lt;b</span><br><span "
       u"style=\"\">c</span></div>"},
      {u"<a:p><a:pPr latinLnBrk=\"1\"><a:lnSpc><a:spcPct val=\"150000\"/></a:lnSpc><a:spcBef><a:spcPts val=\"600\"/>"
       u"</a:spcBef><a:tabLst><a:tab pos=\"914400\"/><a:tab pos=\"1828800\"/></a:tabLst></a:pPr></a:p>",
       u"<div style=\"line-height:1.8;padding-top:6pt;tab-stops:96px 192px ;word-break:break-all;\"></div>"},
      {u"<a:p><a:pPr><a:buChar char=\"&amp;\"/><a:buFont typeface=\"+mj-lt\"/></a:pPr><a:r><a:rPr sz=\"1200\"/><a:t>x"
       u"</a:t></a:r></a:p>",
       u"<div style=\"\"><span style=\"font-family:Cambria;font-size:12pt;\">&amp;</span><span "
       u"style=\"font-size:12pt;\">x</span></div>"},
      {u"<a:p><a:r><a:rPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:latin typeface=\"O'Neil \\ &quot;Sans\"/>"
       u"</a:rPr><a:t>q</a:t></a:r><a:r><a:rPr><a:latin typeface=\"+mn-lt\"/><a:effectLst><a:outerShdw dist=\"19050\"/>"
       u"</a:effectLst></a:rPr><a:t>r</a:t></a:r></a:p>",
       u"<div style=\"\"><span style=\"color:#FF0000;font-family:'O\\'Neil \\\\ &quot;Sans';\">q</span><span "
       u"style=\"font-family:'Calibri';text-shadow:1px 1px 0px ;\">r</span></div>"},
  };
  for (const auto& p : paragraphs) {
    const String html = body(String(), p.Paragraph);
    // The first "> ends the text box's start tag. Skipping its 2 characters and dropping the 6 of
    // the closing "</div>" leaves the paragraph alone.
    const size_t at = html.find(u"\">") + 2;
    EXPECT_EQ(html.substr(at, html.size() - at - 6), p.Want) << ToUTF8(p.Paragraph);
  }
  // Auto-numbered paragraphs count their place in the text body.
  const String numbered = body(String(), u"<a:p/><a:p/><a:p><a:pPr><a:buAutoNum type=\"romanUcPeriod\" startAt=\"4\"/>"
                                         u"</a:pPr><a:r><a:t>t</a:t></a:r></a:p>");
  EXPECT_NE(numbered.find(u"<div style=\"\"><span style=\"\">3.</span><span style=\"\">t</span></div>"), String::npos)
      << ToUTF8(numbered);
  TShapeFromXML bad(doc.get(), u"<xdr:sp><xdr:txBody><a:bodyPr lIns=\"1.5\"/></xdr:txBody></xdr:sp>");
  // The shape is built before the check, so the bad inset is accepted on reading and raises when
  // the HTML is written.
  EXPECT_THROW(bad.Shape.AsHTML(true, false, 0, 0), EConvertError);
  TShapeFromXML plain(doc.get(), u"<xdr:sp><xdr:txBody><a:p><a:r><a:t> one </a:t></a:r></a:p><a:p><a:r><a:t>two</a:t></a:r>"
                                 u"</a:p></xdr:txBody></xdr:sp>");
  // Text is gathered across paragraphs without markup; the space at the very front is gone, while
  // those between the two words are kept.
  EXPECT_EQ(plain.Shape.GetPlainText(), u"one  two");
}
