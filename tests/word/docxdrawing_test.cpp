/*
 * Turns small Word packages, most of them built in memory, into HTML and searches that HTML for
 * exact pieces of markup, which ties drawings, pictures, VML shapes and bookmarks to the boxes,
 * SVG and images written for them. Helper functions wrap a fragment in a paragraph and run,
 * DrawingHTML adds a section, theme, relationships and media around it, and the tests compare
 * substrings. Later tests read fixture files and check them against values in a TSV file. Expected
 * numbers are in CSS pixels: 9525 EMU or 15 twips make one pixel, and 96 pixels make an inch. The
 * tests share the document readers' start-up, which must be done before the first conversion.
 */
#include <algorithm>
#include <fstream>

#include "../images/emfbuilder.h"
#include "docxtest.h"
#include "pdf/readers_init.h"
#include "word/docxdrawing.h"

// The preset library lives under the document readers' start-up.
class DOCXDrawing : public DOCXTest {
 protected:
  // Runs once before the first test of the suite. It hides the static function of the same name in
  // DOCXTest, so the base set-up has to be called by name, and it goes first.
  static void SetUpTestSuite() {
    DOCXTest::SetUpTestSuite();
    InitializeDocumentReaders();
  }
  // Ends what InitializeDocumentReaders began, once, after the last test of the suite, so the
  // presets stay loaded between tests.
  static void TearDownTestSuite() { FinalizeDocumentReaders(); }
};

namespace {

// Letter paper with one-inch (96 px) margins.
const std::string kDrawingSection =
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
    "w:left=\"1440\"/></w:sectPr>";

// The length 8 covers the PNG signature exactly. What follows is plain text and not image data, so
// these bytes can be recognised and copied but not decoded. Tests with this picture therefore take
// their sizes from the markup.
const std::string kDrawingPNG = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";

// Ids and targets go into the XML as they are, so a caller has to write special characters as
// entities: DrawingHTML passes a&quot;b.png to get a target with a quotation mark in its name.
std::string DrawingRels(const std::vector<std::pair<std::string, std::string>>& Targets) {
  std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, target] : Targets)
    s += "<Relationship Id=\"" + id + "\" Type=\"http://x/image\" Target=\"" + target + "\"/>";
  return s + "</Relationships>";
}

const std::string kDrawingTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements><a:clrScheme>"
    "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme>"
    "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:gradFill><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"/></a:gs>"
    "</a:gsLst><a:lin ang=\"5400000\"/></a:gradFill></a:fillStyleLst><a:lnStyleLst><a:ln w=\"6350\"><a:solidFill>"
    "<a:schemeClr val=\"phClr\"/></a:solidFill></a:ln><a:ln w=\"25400\"><a:solidFill><a:schemeClr val=\"phClr\"/>"
    "</a:solidFill><a:prstDash val=\"dash\"/></a:ln></a:lnStyleLst></a:fmtScheme></a:themeElements></a:theme>";

// The body HTML of a document whose body is Body (then the section), with the
// theme, a PNG and an EMF picture.
std::string DrawingHTML(const std::string& Body, TDOCXDocument** Keep = nullptr,
                        const std::function<void(TDOCXDocument&)>& Setup = nullptr) {
  // A metafile to which no records are added here. Its bytes are copied into the string by
  // iterators below, because a copy as a C string would stop at the first zero byte.
  const TBytes emf = emftest::TEmfBuilder().Bytes();
  // The same parts serve every body, so a test picks a picture by relationship id alone. rOdd has
  // a relationship but no part of that name in the package.
  std::map<std::string, std::string> parts{
      {"word/document.xml", DOCXTestMain(Body + kDrawingSection)},
      {"word/theme/theme1.xml", kDrawingTheme},
      {"word/_rels/document.xml.rels",
       DrawingRels({{"rPng", "media/Image1.PNG"}, {"rEmf", "media/pic.emf"}, {"rOdd", "media/a&quot;b.png"}})},
      {"word/media/Image1.PNG", kDrawingPNG},
      {"word/media/pic.emf", std::string(emf.begin(), emf.end())}};
  // The document stays owned here until it is released below, so it is freed even when loading or
  // conversion throws, as some tests expect.
  auto d = std::make_unique<TDOCXDocument>();
  // Setup runs before loading because some options, such as MaxRows, act while the parts are being
  // read. Options for writing, such as EmbedImages, are in time as well, since GetHTML comes
  // later.
  if (Setup) Setup(*d);
  d->LoadFromBytes(DOCXTestPackage(parts));
  const std::string html = StringToUTF8(d->GetHTML());
  // A caller that passes Keep becomes the owner and has to delete the document. Without Keep the
  // document is gone on return and only the HTML text is left.
  if (Keep) *Keep = d.release();
  return html;
}

// The default transform is a box at 10,20 px of 100 by 50 px. SpPr takes what belongs in the shape
// properties, such as fill and outline, and follows the geometry. Rest comes after the properties
// and takes style references, body properties or a text box. An empty Prst leaves the geometry
// out.
std::string DrawingWsp(const std::string& Prst, const std::string& SpPr, const std::string& Rest = "",
                const std::string& Xfrm = "<a:xfrm><a:off x=\"95250\" y=\"190500\"/><a:ext cx=\"952500\" "
                                          "cy=\"476250\"/></a:xfrm>") {
  const std::string geometry = Prst.empty() ? "" : "<a:prstGeom prst=\"" + Prst + "\"><a:avLst/></a:prstGeom>";
  return "<w:p><w:r><wps:wsp><wps:spPr>" + Xfrm + geometry + SpPr + "</wps:spPr>" + Rest + "</wps:wsp></w:r></w:p>";
}

// The match is exact in letter case, blanks and property order, so the expected strings also fix
// the order in which style properties are written.
bool DrawingHas(const std::string& Html, const std::string& Part) { return Html.find(Part) != std::string::npos; }

TEST_F(DOCXDrawing, StrokeTexts) {
  const struct {
    THtStroke Stroke;
    const char* Border;
    const char* SVG;
  } cases[] = {
      {{1.3333f, 0, u"#000000", {}}, "solid #000000 1.3px", " stroke-width=\"1.3\" stroke=\"#000000\""},
      {{2, 1, u"red", {}}, "dashed red 2px", " stroke-width=\"2\" stroke=\"red\" stroke-dasharray=\"8\" "},
      {{2, 2, u"red", {}}, "dotted red 2px", " stroke-width=\"2\" stroke=\"red\" stroke-dasharray=\"1\" "},
      {{2, 4, u"red", {}}, "solid red 2px", " stroke-width=\"2\" stroke=\"red\" stroke-dasharray=\"8,1,1,1,1,1\" "},
      {{2, 5, u"red", {}}, "", ""},
      {{0, 0, u"red", {}}, "", ""},
      {{2, 0, u"", {}}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToUTF8(c.Stroke.CSSBorder()), c.Border);
    EXPECT_EQ(StringToUTF8(c.Stroke.SVGAttributes()), c.SVG);
  }
}

TEST_F(DOCXDrawing, ShapeBoxesAndGeometry) {
  // Shared by the cases that need a visible fill; its colour comes back in the CSS with the same
  // letters.
  const std::string solid = "<a:solidFill><a:srgbClr val=\"4F81BD\"/></a:solidFill>";
  // 12700 EMU is one point, which is 12700 / 9525 = 1.33 px and is written as 1.3px.
  const std::string outline = "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>";
  // All texts in Want must occur and none in Not may. Without bodyPr the padding is 5px on each
  // side. In the insets case lIns 91440 is 9.6 px and becomes 10px, while the unreadable tIns
  // becomes 0px; CSS order is top, right, bottom, left, hence 0px 5px 5px 10px. The colour given
  // in a style reference wins over the theme's phClr, so line style 2 comes out dashed, green and
  // 2.7px wide.
  const struct {
    const char* What;
    std::string Body;
    std::vector<std::string> Want, Not{};
  } cases[] = {
      {"a rect is a CSS box",
       DrawingWsp("rect", solid + outline),
       {"<div class=\"shape\" style=\"position:relative;text-align:left;left:10px;top:20px;width: 100px; "
        "height:50px;padding:5px 5px 5px 5px;background:#4F81BD;border:solid #FF0000 1.3px;\">"},
       {"<svg"}},
      {"an ellipse rounds its box", DrawingWsp("ellipse", solid + outline),
       {"border:solid #FF0000 1.3px;border-radius:50%;overflow:hidden;\">"}, {"<svg"}},
      {"a line runs corner to corner",
       DrawingWsp("line", outline, "", "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"0\"/></a:xfrm>"),
       {"<svg style=\"position:absolute\"><path  stroke-width=\"1.3\" stroke=\"#FF0000\" d=\"M0 0 l 100 0\"/></svg>"}},
      {"a line without outline has no stroke",
       DrawingWsp("line", "<a:ln><a:noFill/></a:ln>", "", "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"0\"/></a:xfrm>"),
       {"<path  d=\"M0 0 l 100 0\"/>"}},
      {"flips and rotation make the transform", DrawingWsp("rect", "", "", "<a:xfrm flipH=\"1\" rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm>"),
       {"transform:"}, {}},
      {"insets and vertical text",
       DrawingWsp("rect", "", "<wps:bodyPr lIns=\"91440\" tIns=\"x\" vert=\"vert270\"/>"),
       {"padding:0px 5px 5px 10px;writing-mode:vertical-lr;"}, {}},
      {"the theme fills and outlines through style references",
       DrawingWsp("rect", "", "<wps:style><a:lnRef idx=\"2\"><a:srgbClr val=\"00FF00\"/></a:lnRef><a:fillRef idx=\"1\">"
                       "<a:schemeClr val=\"accent1\"/></a:fillRef></wps:style>"),
       {"background:#4472C4;border:dashed #00FF00 2.7px;"}, {}},
      {"a theme gradient with the placeholder colour",
       DrawingWsp("rect", "", "<wps:style><a:fillRef idx=\"2\"><a:srgbClr val=\"112233\"/></a:fillRef></wps:style>"),
       {"background:linear-gradient(to bottom,#112233 0%,#FFFFFF 100%);"}, {}},
      {"document colour text is escaped in the style",
       DrawingWsp("rect", "<a:solidFill><a:srgbClr val='1\"&gt;&lt;b'/></a:solidFill>"),
       {"background:#1&quot;&gt;&lt;b;"}, {"\"><b"}},
      {"an unknown preset writes its text without geometry", DrawingWsp("noSuchShape", solid),
       {"padding:5px 5px 5px 5px;\"></div>"}, {"<svg"}},
  };
  for (const auto& c : cases) {
    // A fresh document for each case, so table numbers, added CSS and the like cannot leak from
    // one case into the next.
    const std::string html = DrawingHTML(c.Body);
    for (const auto& w : c.Want) EXPECT_TRUE(DrawingHas(html, w)) << c.What << ": " << w << "\n" << html;
    for (const auto& n : c.Not) EXPECT_FALSE(DrawingHas(html, n)) << c.What << ": " << n << "\n" << html;
  }
}

TEST_F(DOCXDrawing, PresetsAndCustomGeometryBecomeSVG) {
  // The same square round rectangle, but inside a group. There a shape is placed absolutely, while
  // the shapes of DrawingWsp outside a group are positioned relatively.
  const auto group = [](const std::string& Adjust) {
    return "<w:p><w:r><wpg:wgp><wps:wsp><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" "
           "cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"roundRect\"><a:avLst>" +
           Adjust + "</a:avLst></a:prstGeom></wps:spPr></wps:wsp></wpg:wgp></w:r></w:p>";
  };
  // An empty avLst leaves the preset's own adjustment values in force, which gives the outline to
  // compare with.
  const std::string plain = DrawingHTML(group(""));
  EXPECT_TRUE(DrawingHas(plain, "<div class=\"shape\" style=\"position:absolute;")) << plain;
  EXPECT_TRUE(DrawingHas(plain, "shape-type=\"roundRect\"")) << plain;
  const std::string adjusted = DrawingHTML(group("<a:gd name=\"adj\" fmla=\"val 50000\"/>"));
  // Cuts everything before the first path data. If the HTML has no path, find returns npos and
  // substr throws, so two results without geometry cannot be compared by mistake.
  const auto path = [](const std::string& H) { return H.substr(H.find(" d=\"")); };
  // The two documents differ only in the adj value, so a difference in the path shows that the
  // document's guide reached the preset's formulas.
  EXPECT_NE(path(plain), path(adjusted)) << "the document's adj changes the corners";

  // The path has its own 100 by 100 coordinate space, which equals the box of 952500 / 9525 = 100
  // px. The outline of 19050 EMU is 2 px wide and the shape also holds a text box, so one shape
  // tests the shift, the SVG and the text together.
  const std::string custom =
      "<w:p><w:r><wps:wsp><wps:spPr><a:xfrm><a:off x=\"95250\" y=\"95250\"/><a:ext cx=\"952500\" cy=\"952500\"/>"
      "</a:xfrm><a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
      "<a:lnTo><a:pt x=\"100\" y=\"100\"/></a:lnTo></a:path></a:pathLst></a:custGeom><a:ln w=\"19050\">"
      "<a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p>"
      "<w:r><w:t>inside</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></w:r></w:p>";
  const std::string html = DrawingHTML(custom);
  // The offset of 95250 EMU is 10 px; taking off half the outline, 1 px, gives 9 px on both axes.
  EXPECT_TRUE(DrawingHas(html, "left:9px;top:9px;")) << "shifted by half the 2 px outline: " << html;
  const size_t svg = html.find("<svg");
  ASSERT_NE(svg, std::string::npos) << html;
  // Searching from the SVG's position shows that the text comes after the geometry begins.
  EXPECT_NE(html.find("inside", svg), std::string::npos);
  // The first and the last occurrence are the same, and the line above has shown that there is
  // one.
  EXPECT_EQ(html.find("inside"), html.rfind("inside")) << "the text is written once";
}

// The expected text is made by the matrix class itself, so the test checks which matrix a shape
// gets and does not depend on how numbers are formatted.
TEST_F(DOCXDrawing, TransformsOfFlipsAndRotation) {
  // The box is 9525 EMU, one pixel, on each side and stands at the origin, so only the attributes
  // of the transform vary between the checks.
  const auto shape = [](const std::string& Attrs) {
    return DrawingWsp("rect", "", "",
               "<a:xfrm " + Attrs + "><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm>");
  };
  THtMatrixData m;
  m.Reset();
  // The field is written directly, so UpdateFlags has to follow before the matrix is turned into
  // text. The same order is kept for the two matrices below.
  m.m11 = -1;
  m.UpdateFlags();
  EXPECT_TRUE(DrawingHas(DrawingHTML(shape("flipH=\"1\"")), "transform:" + StringToUTF8(m.AsString(true)) + ";"));
  // Reset comes before each new matrix, otherwise the horizontal flip would still be part of the
  // vertical one.
  m.Reset();
  m.m22 = -1;
  m.UpdateFlags();
  EXPECT_TRUE(DrawingHas(DrawingHTML(shape("flipV=\"true\"")), "transform:" + StringToUTF8(m.AsString(true)) + ";"));
  m.Reset();
  // Angles are stored in 60000ths of a degree, so rot 5400000 is 5400000 / 60000 = 90.
  m.Rotate(90);
  m.UpdateFlags();
  EXPECT_TRUE(DrawingHas(DrawingHTML(shape("rot=\"5400000\"")), "transform:" + StringToUTF8(m.AsString(true)) + ";"));
  // An attribute that is present but 0 counts as no flip, and then no transform is written at all.
  EXPECT_FALSE(DrawingHas(DrawingHTML(shape("flipH=\"0\"")), "transform:"));
}

// A choice is taken when it requires wps or wpg. With wp14 the fallback is preferred, but if there
// is none the choice is written after all, so content is not lost.
TEST_F(DOCXDrawing, AlternateContentPicksItsBranch) {
  // The two branches hold different words, so the words found in the HTML tell which branch was
  // written and that the other one was left out.
  const auto alternate = [](const std::string& Requires, bool Fallback) {
    return "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"" + Requires + "\"><w:t>choice</w:t></mc:Choice>" +
           (Fallback ? "<mc:Fallback><w:t>fallback</w:t></mc:Fallback>" : "") + "</mc:AlternateContent></w:r></w:p>";
  };
  const struct {
    std::string Body;
    const char* Want;
    const char* Not;
  } cases[] = {
      {alternate("wps", true), "choice", "fallback"},
      {alternate("wpg", true), "choice", "fallback"},
      {alternate("wp14", true), "fallback", "choice"},
      {alternate("wp14", false), "choice", "fallback"},
  };
  for (const auto& c : cases) {
    const std::string html = DrawingHTML(c.Body);
    EXPECT_TRUE(DrawingHas(html, c.Want)) << c.Body << "\n" << html;
    EXPECT_FALSE(DrawingHas(html, c.Not)) << c.Body << "\n" << html;
  }
}

// Extra stands after the blip within the fill, the place of a crop rectangle. Xfrm goes into the
// picture's shape properties and may carry an outline behind the transform.
std::string DrawingPic(const std::string& Blip, const std::string& Xfrm, const std::string& Extra = "") {
  return "<w:p><w:r><pic:pic><pic:blipFill><a:blip r:embed=\"" + Blip + "\"/>" + Extra +
         "</pic:blipFill><pic:spPr>" + Xfrm + "</pic:spPr></pic:pic></w:r></w:p>";
}

const std::string kDrawingPicXfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>";

TEST_F(DOCXDrawing, Pictures) {
  // A picture used as a shape's fill follows another rule: a top crop of 20000 is 20 % of 50 px,
  // so the image moves up by 10 px and its height grows by the same 10 px to 60. Its opacity is
  // 50000 / 100000 = .5. The type reads image/PNG for a fill and image/png for a picture of the
  // same part, so letter case matters in these texts.
  const struct {
    const char* What;
    std::string Body;
    std::vector<std::string> Want, Not{};
  } cases[] = {
      {"a cropped picture grows and shifts inside its box",
       DrawingPic("rPng", kDrawingPicXfrm, "<a:srcRect l=\"10000\" r=\"10000\"/>"),
       {"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;width:100px;height:50px;\">"
        "<img style=\"position: relative; left: -12px; top: 0px; width: 125px; height:50px;\" loading=\"lazy\" "
        "src=\"data:image/png;base64,"}},
      {"flipH mirrors", DrawingPic("rPng", "<a:xfrm flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm>"),
       {"transform: scale(-1, 1);"}},
      {"both flips", DrawingPic("rPng", "<a:xfrm flipH=\"1\" flipV=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm>"),
       {"transform: scale(-1, -1);"}},
      {"a rotation", DrawingPic("rPng", "<a:xfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9525\" cy=\"9525\"/></a:xfrm>"),
       {"transform: translate(0%, 50%) rotate(90deg) translate(0%, -50%);transform-origin: 50% 50%;"}},
      {"an outline", DrawingPic("rPng", kDrawingPicXfrm + "<a:ln w=\"9525\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>"),
       {"height:50px;border: solid #0000FF 1px;\""}},
      {"a metafile becomes SVG", DrawingPic("rEmf", kDrawingPicXfrm), {"<svg"}, {"<img"}},
      {"a picture fill of a rect, with its opacity",
       DrawingWsp("rect", "<a:blipFill><a:blip r:embed=\"rPng\"><a:alphaModFix amt=\"50000\"/></a:blip></a:blipFill>"),
       {"<img style=\"position:absolute;max-width:100%;max-height:100%;width:100px;height:50px;opacity:.5;\" "
        "src=\"data:image/PNG;base64,"}},
      {"a cropped picture fill",
       DrawingWsp("rect", "<a:blipFill><a:blip r:embed=\"rPng\"/><a:srcRect t=\"20000\"/></a:blipFill>"),
       {"<div style=\"position:absolute;max-width:100%;max-height:100%;overflow:hidden;width:100px;height:50px;\">"
        "<img style=\"position:relative;left:0px;top:-10px;width:100px;height:60px;\" src=\"data:image/PNG;base64,"}},
      {"a picture fill without relationship writes nothing",
       DrawingWsp("rect", "<a:blipFill><a:blip r:embed=\"rNone\"/></a:blipFill>"), {}, {"<img"}},
  };
  for (const auto& c : cases) {
    const std::string html = DrawingHTML(c.Body);
    // The message carries the case's name, the missing text and the whole HTML, because a failed
    // search alone would not show what was written instead.
    for (const auto& w : c.Want) EXPECT_TRUE(DrawingHas(html, w)) << c.What << ": " << w << "\n" << html;
    for (const auto& n : c.Not) EXPECT_FALSE(DrawingHas(html, n)) << c.What << ": " << n << "\n" << html;
  }
}

TEST_F(DOCXDrawing, LazyPicturesKeepTheirNameEscaped) {
  // With embedding off, the image source is the prefix followed by the part's path. The quotation
  // mark in the prefix would end the attribute early if only the file name were escaped.
  const auto lazy = [](TDOCXDocument& D) {
    D.EmbedImages = false;
    D.ImageURLPrefix = u"pre\"/";
  };
  // rOdd is used once as a picture and once as a fill, so both writers have to escape the name.
  // Its part is not in the package: a lazy source needs the relationship's target and not the
  // bytes.
  const std::string html = DrawingHTML(DrawingPic("rPng", kDrawingPicXfrm) + DrawingPic("rOdd", kDrawingPicXfrm) +
                                           DrawingWsp("rect", "<a:blipFill><a:blip r:embed=\"rOdd\"/></a:blipFill>"),
                                       nullptr, lazy);
  EXPECT_TRUE(DrawingHas(html, "src=\"pre&quot;/word/media/Image1.PNG\"")) << html;
  EXPECT_TRUE(DrawingHas(html, "src=\"pre&quot;/word/media/a&quot;b.png\"")) << html;
  EXPECT_TRUE(DrawingHas(html, "loading=\"lazy\" src=\"pre&quot;/word/media/a&quot;b.png\"/>")) << html;
  // Shows that no picture data was embedded beside the links.
  EXPECT_FALSE(DrawingHas(html, "base64")) << html;
}

// The HTML is written after the whole document is read: a picture of a header or a
// note still finds its picture through that part's relationships, and the body's
// through the main ones.
TEST_F(DOCXDrawing, PicturesOfHeadersAndNotesReadTheirPartsRelationships) {
  // The body, the header and the footnotes each use the id rPic for a different file. A lookup
  // through the wrong part's relationships would still succeed, but with another picture's name,
  // which the searches below would notice. The picture bytes are equal, so only the paths can tell
  // them apart.
  const std::map<std::string, std::string> parts{
      {"word/document.xml",
       DOCXTestMain(DrawingPic("rPic", kDrawingPicXfrm) +
                    "<w:p><w:r><w:t>see</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
                    "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rHead\"/></w:sectPr>")},
      {"word/_rels/document.xml.rels", DrawingRels({{"rPic", "media/body.png"}, {"rHead", "header1.xml"}})},
      {"word/header1.xml", NS("w:hdr") + DrawingPic("rPic", kDrawingPicXfrm) + "</w:hdr>"},
      {"word/_rels/header1.xml.rels", DrawingRels({{"rPic", "media/head.png"}})},
      {"word/footnotes.xml",
       NS("w:footnotes") + "<w:footnote w:id=\"1\">" + DrawingPic("rPic", kDrawingPicXfrm) + "</w:footnote></w:footnotes>"},
      {"word/_rels/footnotes.xml.rels", DrawingRels({{"rPic", "media/note.png"}})},
      {"word/media/body.png", kDrawingPNG},
      {"word/media/head.png", kDrawingPNG},
      {"word/media/note.png", kDrawingPNG}};
  // Embedding is switched off so that the part paths appear in the HTML and can be searched for.
  auto d = Load(parts, [](TDOCXDocument& D) { D.EmbedImages = false; });
  const std::string html = StringToUTF8(d->GetHTML());
  const size_t head = html.find("word/media/head.png"), body = html.find("word/media/body.png"),
               note = html.find("word/media/note.png");
  // These have to stop the test: npos is the largest value, so a missing note would otherwise pass
  // the order check below.
  ASSERT_NE(head, std::string::npos) << html;
  ASSERT_NE(body, std::string::npos) << html;
  ASSERT_NE(note, std::string::npos) << html;
  // The header is written before the body and the notes after it.
  EXPECT_LT(head, body) << html;
  EXPECT_LT(body, note) << html;
  EXPECT_NE(html.find("docnotes"), std::string::npos) << html;
}

// A drawing's side is measured against the page of the section it stands in, also
// when the document is written after the last section was read: 350 px from the
// column's edge is the right side of a portrait page but not of a landscape one.
TEST_F(DOCXDrawing, DrawingsMeasureTheirOwnSectionsPage) {
  // The box starts at 3333750 / 9525 = 350 px and is 100 px wide. Between the margins a portrait
  // page has about 602 px, which leaves 152 px on the right, less than the 350 px on the left. A
  // landscape page has about 930 px, which leaves 480 px, so there the left edge is nearer.
  const std::string drawing =
      "<w:p><w:r><w:drawing><wp:anchor><wp:positionH relativeFrom=\"column\"><wp:posOffset>3333750</wp:posOffset>"
      "</wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"952500\" cy=\"476250\"/><wp:wrapSquare wrapText=\"bothSides\"/></wp:anchor></w:drawing>"
      "</w:r></w:p>";
  const std::string margins = "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/>";
  // Section properties inside a paragraph end the section up to that paragraph, so the first
  // drawing belongs to the landscape page. Those at the end of the body cover the second drawing
  // and the portrait page.
  auto d = Load({{"word/document.xml",
                  DOCXTestMain(drawing + "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\"/>" + margins +
                               "</w:sectPr></w:pPr></w:p>" + drawing + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>" +
                               margins + "</w:sectPr>")}});
  const std::string html = StringToUTF8(d->GetHTML());
  const size_t left = html.find("float:left"), right = html.find("float:right");
  ASSERT_NE(left, std::string::npos) << html;
  ASSERT_NE(right, std::string::npos) << html;
  // The landscape drawing comes first in the document and must be the one floating left. Measured
  // against the last section alone, both would float right.
  EXPECT_LT(left, right) << html;
}

TEST_F(DOCXDrawing, Bookmarks) {
  TDOCXDocument* keep = nullptr;
  // Start and end marks are paired by w:id. The name holds a quotation mark and a less-than sign,
  // so it needs escaping in both attributes that repeat it. The second bookmark stands directly in
  // a table row, outside its cell.
  const std::string html = DrawingHTML(
      "<w:p><w:bookmarkStart w:id=\"3\" w:name=\"a&quot;&lt;b\"/><w:r><w:t>one</w:t></w:r><w:r><w:br/></w:r>"
      "<w:r><w:t>two</w:t></w:r><w:bookmarkEnd w:id=\"3\"/><w:r><w:t>after</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:bookmarkStart w:id=\"4\" w:name=\"row\"/><w:tc><w:p/></w:tc></w:tr></w:tbl>",
      &keep);
  // Takes over the document from DrawingHTML at once, so that a failing ASSERT further down still
  // frees it.
  std::unique_ptr<TDOCXDocument> d(keep);
  EXPECT_TRUE(DrawingHas(html, "<a class=\"bookmark\" id=\"a&quot;&lt;b\" _toc_id=\"a&quot;&lt;b\"></a>")) << html;
  EXPECT_EQ(html.find("class=\"bookmark\" id=\"row\""), html.rfind("class=\"bookmark\" id=\"row\"")) << "the row places the anchor once: " << html;
  TDOCXBookmarkNode* mark = nullptr;
  // Returning false ends the walk at the first match, the bookmark with id 3; going on would leave
  // mark on the one in the table row.
  ForEachDOCXDescendant(d->Body(), u"w:bookmarkStart", [&](THtNode* n) {
    mark = dynamic_cast<TDOCXBookmarkNode*>(n);
    return false;
  });
  ASSERT_NE(mark, nullptr);
  // The text runs across several runs up to the end mark: the break becomes CR LF, and the word
  // after the end mark is left out.
  EXPECT_EQ(mark->Text(), u"one\r\ntwo");
}

// The extent of 914400 by 457200 EMU makes every box built here 96 by 48 px. Inside comes first
// and holds positions and wrapping.
std::string DrawingAnchor(const std::string& Attrs, const std::string& Inside) {
  return "<w:p><w:r><w:drawing><wp:anchor " + Attrs + ">" + Inside +
         "<wp:extent cx=\"914400\" cy=\"457200\"/></wp:anchor></w:drawing></w:r></w:p>";
}

// HInside and VInside hold either an offset or an alignment, so one helper serves both kinds of
// placement.
std::string DrawingPosition(const std::string& H, const std::string& HInside, const std::string& V,
                     const std::string& VInside) {
  return "<wp:positionH relativeFrom=\"" + H + "\">" + HInside + "</wp:positionH><wp:positionV relativeFrom=\"" + V +
         "\">" + VInside + "</wp:positionV>";
}

// One inch, 96 px, which is also the page margin of the test section; measured from the page's
// edge it therefore ends at the column's edge.
const std::string kDrawingOffsets = "<wp:posOffset>914400</wp:posOffset>";

// Page-relative offsets lose the margin: 1905000 EMU is 200 px, less 96 gives 104px. Centring uses
// the width between the margins: (816 - 192 - 96) / 2 = 264px. A paragraph's spacing of 240 twips
// is 16 px and returns as margin-top:-16px on the full-width box, which lifts the drawing to the
// paragraph's real top.
TEST_F(DOCXDrawing, AnchorsPlaceTheirBoxes) {
  const std::string offsetsH = kDrawingOffsets, offsetsV = "<wp:posOffset>457200</wp:posOffset>";
  // A box floated left is shifted with left and top, one floated right with margins. A quarter
  // turn swaps the sides, so 96 by 48 becomes 48 wide and 96 high. In the case with mixed letter
  // case the horizontal margin is taken off, 96 - 96 = 0, while the top stays at 96px because this
  // wrapping keeps the box in the text flow.
  const struct {
    const char* What;
    std::string Body;
    std::string Want;
  } cases[] = {
      {"inline", "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/></wp:inline></w:drawing>"
                 "</w:r></w:p>",
       "<div style=\"position:relative;display:inline-block;width:96px;height:48px;\"></div>"},
      {"square on both sides floats left",
       DrawingAnchor("", DrawingPosition("column", offsetsH, "paragraph", offsetsV) + "<wp:wrapSquare wrapText=\"bothSides\"/>"),
       "<div style=\"float:left;position:relative;left:96px;top:48px;width:96px;height:48px;\">"},
      {"text on the left floats the box right",
       DrawingAnchor("", DrawingPosition("column", offsetsH, "paragraph", offsetsV) + "<wp:wrapSquare wrapText=\"left\"/>"),
       "<div style=\"float:right;position:relative;margin-left:96px;margin-top:48px;width:96px;height:48px;\">"},
      {"page-relative without wrapping is absolute, less the margins",
       DrawingAnchor("distL=\"95250\"", DrawingPosition("page", "<wp:posOffset>1905000</wp:posOffset>", "page",
                                          "<wp:posOffset>1905000</wp:posOffset>")),
       "<div style=\"position:absolute;left:104px;top:104px;width:96px;height:48px;\"></div>"},
      {"paragraph-relative without wrapping opens the full-width box",
       "<w:p><w:pPr><w:spacing w:before=\"240\"/></w:pPr><w:r><w:drawing><wp:anchor distT=\"9525\">" +
           DrawingPosition("margin", offsetsH, "paragraph", offsetsV) +
           "<wp:wrapNone/><wp:extent cx=\"914400\" cy=\"457200\"/></wp:anchor></w:drawing></w:r></w:p>",
       "<div style=\"position:absolute;width:100%;margin-top:-16px;;left:0px\"><div style=\"position:absolute;"
       "left:96px;top:48px;width:96px;height:48px;\"></div></div>"},
      {"aligned to the bottom in the body",
       DrawingAnchor("", DrawingPosition("column", offsetsH, "page", "<wp:align>bottom</wp:align>")),
       "<div class=\"bottomanchor\" style=\"left:96px;width:96px;height:48px;\"></div>"},
      {"centred against the margins",
       DrawingAnchor("", DrawingPosition("margin", "<wp:align>center</wp:align>", "paragraph", offsetsV) +
                      "<wp:wrapTopAndBottom/>"),
       "<div style=\"position:relative;left:264px;top:48px;width:96px;height:48px;\">"},
      // 8 cm from the column's edge, nearer the right margin than the left.
      {"top-and-bottom wrapping keeps the horizontal offset",
       DrawingAnchor("", DrawingPosition("column", "<wp:posOffset>2879725</wp:posOffset>", "paragraph", offsetsV) +
                      "<wp:wrapTopAndBottom/>"),
       "<div style=\"position:relative;left:302.3px;top:48px;width:96px;height:48px;\">"},
      {"a rotated picture takes its turned outline",
       "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
       "<pic:pic><pic:spPr><a:xfrm rot=\"5400000\"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>"
       "</w:drawing></w:r></w:p>",
       "<div style=\"position:relative;display:inline-block;height:96px;width:48px;\">"},
      {"letter case of relativeFrom does not matter",
       DrawingAnchor("", DrawingPosition("Page", kDrawingOffsets, "PAGE", kDrawingOffsets) + "<wp:wrapTopAndBottom/>"),
       "<div style=\"position:relative;left:0px;top:96px;"},
      {"unknown anchors take the defaults: character and paragraph",
       DrawingAnchor("", DrawingPosition("nowhere", offsetsH, "nowhere", offsetsV) + "<wp:wrapNone/>"),
       "<div style=\"position:absolute;width:100%;margin-top:0px;\"><div style=\"position:absolute;left:96px;"
       "top:48px;"},
  };
  for (const auto& c : cases) {
    const std::string html = DrawingHTML(c.Body);
    EXPECT_TRUE(DrawingHas(html, c.Want)) << c.What << ": " << c.Want << "\n" << html;
  }
}

TEST_F(DOCXDrawing, AFooterDrawingSitsAtTheBottom) {
  // The same placement as the body's bottom case in AnchorsPlaceTheirBoxes. There the box gets the
  // class bottomanchor; in a footer it is placed with bottom:0px instead.
  const std::string footer =
      "<w:ftr " + std::string(kDOCXTestNS) + ">" +
      DrawingAnchor("", DrawingPosition("column", kDrawingOffsets, "page", "<wp:align>bottom</wp:align>")) + "</w:ftr>";
  // The footer is reached only through the section's reference and its relationship rF, so both
  // have to be present for the drawing to be written at all.
  auto d = Load({{"word/document.xml",
                  DOCXTestMain("<w:p/><w:sectPr><w:footerReference w:type=\"default\" r:id=\"rF\"/></w:sectPr>")},
                 {"word/_rels/document.xml.rels",
                  "<Relationships><Relationship Id=\"rF\" Target=\"footer1.xml\"/></Relationships>"},
                 {"word/footer1.xml", footer}});
  const std::string html = StringToUTF8(d->GetHTML());
  EXPECT_TRUE(DrawingHas(html, "<div style=\"position:absolute;bottom:0px;left:96px;width:96px;height:48px;\">")) << html;
}

// Starts from an empty w:drawing, so the anchor, extent, wrapping and picture nodes found below
// were made by AddPicture.
TEST_F(DOCXDrawing, AddPictureBuildsThePartAndItsMarkup) {
  TDOCXDocument* keep = nullptr;
  DrawingHTML("<w:p><w:r><w:drawing/></w:r></w:p>", &keep);
  std::unique_ptr<TDOCXDocument> d(keep);
  TDOCXDrawingNode* drawing = nullptr;
  ForEachDOCXDescendant(d->Body(), u"w:drawing", [&](THtNode* n) {
    drawing = dynamic_cast<TDOCXDrawingNode*>(n);
    return false;
  });
  ASSERT_NE(drawing, nullptr);
  const TBytes png(kDrawingPNG.begin(), kDrawingPNG.end());
  // The rectangle gives left, top, right and bottom in pixels. In EMU the offsets become 10 * 9525
  // = 95250 and 20 * 9525 = 190500, and the width 110 - 10 = 100 becomes 952500.
  TDOCXPicNode* pic = drawing->AddPicture(u"new.png", png, TRectF{10, 20, 110, 70});
  ASSERT_NE(pic, nullptr);
  EXPECT_NE(drawing->NodebyName(u"wp:anchor/wp:wrapTopAndBottom"), nullptr);
  THtXMLNode* off = pic->NodebyName(u"pic:spPr/a:xfrm/a:off");
  ASSERT_NE(off, nullptr);
  EXPECT_EQ(off->Attr(u"x"), u"95250");
  EXPECT_EQ(off->Attr(u"y"), u"190500");
  EXPECT_EQ(drawing->NodebyName(u"wp:anchor/wp:extent")->Attr(u"cx"), u"952500");
  // The existing relationship ids are not of the rId form, so the new one starts at rId1. It must
  // lead to the new part's full path, although only the bare file name was passed in.
  EXPECT_EQ(pic->BlipId(), u"rId1");
  EXPECT_EQ(d->RelationshipTarget(pic->BlipId()), u"word/media/new.png");
  THtFileCatalogItem* item = d->CatalogItem(u"word/media/new.png");
  ASSERT_NE(item, nullptr);
  // The catalogue has to hold both the mark for a new part and the bytes themselves, as the loaded
  // package has no entry to read them from.
  EXPECT_TRUE(item->NewPart);
  EXPECT_EQ(item->Bytes, png);
  EXPECT_NE(drawing->NodebyName(u"wp:anchor/wp14:sizeRelH/wp14:pctWidth"), nullptr);
  // Reading the markup back gives the same pixel rectangle, so the conversion to EMU and back
  // loses nothing for these values.
  EXPECT_EQ(pic->ShapeRect(), (TRectF{10, 20, 110, 70}));
}

// ---- VML ------------------------------------------------------------------------

std::string DrawingPict(const std::string& Inside) { return "<w:p><w:r><w:pict>" + Inside + "</w:pict></w:r></w:p>"; }

// Style properties come out sorted by name, whatever order the shape gives them in. A shape that
// names no colours is filled white and gets a black border 1px wide; many cases set filled and
// stroked to f to keep these defaults out of the expected text. The bracketed index behind a
// colour is dropped, but the blank before it stays.
TEST_F(DOCXDrawing, VMLShapes) {
  // A group of 200 px with coordsize 1000 scales by 0.2, so 500, 300 and 100 become 100, 60 and 20
  // px; a coordsize of 0 cannot be divided by and leaves the scale at 1. Centring gives (816 - 192
  // - 100) / 2 = 262px. An arc is a share of the shorter side: 0.25 * 40 = 10px, and 16384f means
  // 16384 / 65536 = 0.25.
  const struct {
    const char* What;
    std::string Body;
    std::string Want;
  } cases[] = {
      {"a rect keeps its size and gets fill and stroke",
       DrawingPict("<v:rect style=\"position:absolute;width:100pt;height:50pt\" fillcolor=\"#4f81bd [3204]\"/>"),
       "<div style=\"position: absolute;background-color:#4f81bd ;border-color:black;border-width:1px;"
       "height:50pt;position:absolute;width:100pt;\"></div>"},
      {"a group's coordinates scale its children",
       DrawingPict("<v:group style=\"width:200px;height:200px\" coordsize=\"1000,1000\"><v:rect "
            "style=\"left:500px;width:300px;height:100px\" filled=\"f\" stroked=\"f\"/></v:group>"),
       "<div style=\"position: absolute;height:20px;left:100px;top:0px;width:60px;\">"},
      {"a zero coordsize leaves the scale at 1",
       DrawingPict("<v:group style=\"width:200px;height:200px\" coordsize=\"0,0\"><v:rect "
            "style=\"left:500px;width:300px;height:100px\" filled=\"f\" stroked=\"f\"/></v:group>"),
       "<div style=\"position: absolute;height:100px;left:500px;width:300px;\">"},
      {"a centred shape sits between the margins",
       DrawingPict("<v:rect style=\"width:100px;mso-position-horizontal:center\" filled=\"f\" stroked=\"f\">"
            "<w10:wrap anchorx=\"margin\"/></v:rect>"),
       "left:262px;"},
      {"a line is a top border", DrawingPict("<v:line from=\"0,0\" to=\"72pt,0\" stroked=\"f\" filled=\"f\"/>"),
       "<div style=\"position: absolute;border-style: solid none none none;left:0px;top:0px;width:96px;\">"},
      {"a text path scales one line of text",
       DrawingPict("<v:shape style=\"width:100px\" fillcolor=\"red\"><v:textpath style=\"font-size:26pt\" "
            "string=\"A&lt;C\"/></v:shape>"),
       "<svg style=\"width:100%;font-size:26pt\" viewBox=\"0 0 61.18 34.67\"><text x=\"0\" y=\"0\">A&lt;C</text>"
       "</svg>"},
      {"the text path's shape colours the text",
       DrawingPict("<v:shape style=\"width:100px\" fillcolor=\"red\" stroked=\"f\"><v:textpath string=\"x\"/></v:shape>"),
       "<div style=\"color:red;width:100px;\">"},
      {"a round rect's arc", DrawingPict("<v:roundrect style=\"width:100px;height:40px\" arcsize=\"0.25\" filled=\"f\" "
                                  "stroked=\"f\"/>"),
       "border-radius:10px;"},
      {"an arc in 65536ths", DrawingPict("<v:roundrect style=\"width:100px;height:40px\" arcsize=\"16384f\" filled=\"f\" "
                                  "stroked=\"f\"/>"),
       "border-radius:10px;"},
      {"stroke weight and opacity",
       DrawingPict("<v:rect style=\"width:10px\" strokecolor=\"blue\" stroke-weight=\"2pt\"><v:fill opacity=\"0.5\"/>"
            "</v:rect>"),
       "background-color:white;border-color:blue;border-width:2.7px;opacity:0.5;"},
      {"a rotation turns about the centre",
       DrawingPict("<v:rect style=\"rotation:45\" filled=\"f\" stroked=\"f\"/>"),
       "rotation:45;transform:translate(50%, 50%) rotate(45deg) translate(-50%, -50%);"},
      {"style values are escaped for the attribute",
       DrawingPict("<v:rect style=\"font-family:'a&quot;&gt;&lt;b'\" filled=\"f\" stroked=\"f\"/>"),
       "font-family:'a&quot;&gt;&lt;b';"},
  };
  for (const auto& c : cases) {
    const std::string html = DrawingHTML(c.Body);
    EXPECT_TRUE(DrawingHas(html, c.Want)) << c.What << ": " << c.Want << "\n" << html;
  }
}

TEST_F(DOCXDrawing, BadVMLNumbersEndTheConversion) {
  // Each shape has one value that is no number or a pair with its second half missing. The
  // conversion error passes through GetHTML to the caller; no default is put in its place.
  for (const char* shape : {"<v:group coordsize=\"10,x\"/>", "<v:group coordsize=\"10\"/>",
                            "<v:group coordsize=\"10,10\" coordorigin=\"1,nan\"/>",
                            "<v:line from=\"a,0\" to=\"0,0\"/>", "<v:roundrect arcsize=\"quarter\"/>",
                            "<v:roundrect arcsize=\"xf\"/>"})
    EXPECT_THROW(DrawingHTML(DrawingPict(shape)), EConvertError) << shape;
  // Absent attributes are different from malformed ones: a line without from and to is converted.
  EXPECT_NO_THROW(DrawingHTML(DrawingPict("<v:line/>")));
}

TEST_F(DOCXDrawing, DeeplyNestedGroupsConvertOrFailCleanly) {
  // Both kinds of group are nested, VML and DrawingML, since each kind has its own node for
  // writing.
  for (const auto& [open, close] :
       {std::pair<std::string, std::string>{"<v:group style=\"width:10px;height:10px\" coordsize=\"20,20\">",
                                            "</v:group>"},
        std::pair<std::string, std::string>{"<wpg:wgp>", "</wpg:wgp>"}}) {
    // The depths lie on either side of the reader's nesting limit, with room for the body,
    // paragraph, run and w:pict elements around the groups.
    for (int depth : {900, 1100}) {
      std::string inner = "<v:rect style=\"width:5px\"/>";
      // Wraps from the inside out, so opening and closing tags always balance and an error can
      // only come from the depth.
      for (int i = 0; i < depth; ++i) inner = open + inner + close;
      try {
        const std::string html = DrawingHTML(DrawingPict(inner));
        EXPECT_TRUE(DrawingHas(html, "</div></div>")) << depth;
      } catch (const EHtXML&) {
        // A tree of 900 levels has to convert. One of 1100 may be refused with EHtXML, but must
        // not end in another kind of failure.
        EXPECT_GT(depth, 1000) << "only trees beyond the reader's nesting limit fail";
      }
    }
  }
}

TEST_F(DOCXDrawing, EmbeddedObjectsAndVMLPictures) {
  // The style asks for absolute placement and carries a quotation mark. An embedded object stands
  // in the line of text, so its position is expected as static, the quotation mark is escaped and
  // the rest of the style is kept.
  const std::string object =
      "<w:p><w:r><w:object><v:shape style=\"position:absolute;width:10pt&quot;\"><v:imagedata r:id=\"rPng\"/>"
      "</v:shape><w:t>hidden</w:t></w:object></w:r></w:p>";
  std::string html = DrawingHTML(object);
  EXPECT_TRUE(DrawingHas(html, "<img style=\"position:static;width:10pt&quot;\" src=\"data:image/png;base64,")) << html;
  // Inside an object only the picture is written; text beside it is dropped.
  EXPECT_FALSE(DrawingHas(html, "hidden"));
  // These shapes have no size of their own, so the PNG fills its container with 100 % on both
  // sides, while the metafile is turned into SVG.
  html = DrawingHTML(DrawingPict("<v:shape><v:imagedata r:id=\"rPng\"/></v:shape>") +
                     DrawingPict("<v:shape><v:imagedata r:id=\"rEmf\"/></v:shape>"));
  EXPECT_TRUE(DrawingHas(html, "<img style=\"width:100%;height:100%;\" src=\"data:image/png;base64,")) << html;
  EXPECT_TRUE(DrawingHas(html, "<svg")) << "the metafile: " << html;
  // Without ImageURLPrefix the lazy source is the plain part path, with no leading slash.
  html = DrawingHTML(object, nullptr, [](TDOCXDocument& D) { D.EmbedImages = false; });
  EXPECT_TRUE(DrawingHas(html, "loading=\"lazy\" src=\"word/media/Image1.PNG\">")) << html;
}

}  // namespace

// ---- Fixtures of tools/golden/docx_drawings.py --------------------------------------

std::string DrawingGolden(const std::string& File, const std::string& Key) {
  // The path is relative, so the tests have to be started from the directory that holds the tests
  // folder.
  std::ifstream in("tests/fixtures/docx/drawings.tsv");
  std::string line;
  while (std::getline(in, line)) {
    // The first two tabs separate file, key and value. Everything behind the second one is
    // returned unchanged.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (line.substr(0, a) == File && line.substr(a + 1, b - a - 1) == Key) return line.substr(b + 1);
  }
  // The failure is recorded here because searching for the empty text returned below would succeed
  // anywhere.
  ADD_FAILURE() << "no golden " << File << " " << Key;
  return std::string();
}

// Line breaks are removed from the whole HTML and not only from picture data, so texts compared
// with this result must be written without them.
std::string DrawingFixtureHTML(const char* Name) {
  auto d = std::make_unique<TDOCXDocument>();
  d->LoadFromFile(u"tests/fixtures/docx/" + UTF8ToString(Name));
  std::string html = StringToUTF8(d->GetHTML());
  // Base64 text may be broken into lines.
  std::erase_if(html, [](char c) { return c == '\r' || c == '\n'; });
  return html;
}

// The values of an attribute in document order, joined by blanks.
std::string DrawingAttrValues(const std::string& Html, const std::string& Before, const std::string& Attr) {
  std::string out;
  // Looks for the attribute from each match of Before onwards. The search is not limited to that
  // tag, so every matched element must have the attribute, and it must come before others whose
  // names end alike: in a bookmark, id stands before _toc_id.
  for (size_t at = Html.find(Before); at != std::string::npos; at = Html.find(Before, at + 1)) {
    const size_t v = Html.find(Attr + "=\"", at) + Attr.size() + 2;
    out += (out.empty() ? "" : " ") + Html.substr(v, Html.find('"', v) - v);
  }
  return out;
}

TEST_F(DOCXDrawing, WriterShapesPicturesAndBookmarks) {
  const std::string html = DrawingFixtureHTML("drawings.docx");
  // The line (first in the document) is a one-path SVG of its own, the other
  // presets the evaluator's; rect and ellipse are CSS boxes.
  const std::string svgs = DrawingAttrValues(html, "<svg style=\"\" class=\"oo-shape\"", "shape-type");
  // The parentheses around the condition are needed: without them the list of presets would be
  // added only when no line was found. The line has no oo-shape class and is missing from that
  // list, so it is put in front by hand.
  EXPECT_EQ((DrawingHas(html, "<svg style=\"position:absolute\"><path ") ? "line " : "") + svgs,
            DrawingGolden("drawings.docx", "svg-presets"))
      << html;
  std::vector<std::string> ids;
  // Splits the joined names at blanks, which works because these bookmark names contain none. At
  // the last name find returns npos, the remainder becomes empty and the loop ends.
  for (std::string s = DrawingAttrValues(html, "<a class=\"bookmark\"", "id"); !s.empty();) {
    const size_t blank = s.find(' ');
    ids.push_back(s.substr(0, blank));
    s = blank == std::string::npos ? "" : s.substr(blank + 1);
  }
  // The HTML gives bookmarks in document order while the expected list is sorted, so the names are
  // sorted before they are compared.
  std::sort(ids.begin(), ids.end());
  std::string joined;
  for (const auto& id : ids) joined += (joined.empty() ? "" : " ") + id;
  EXPECT_EQ(joined, DrawingGolden("drawings.docx", "bookmarks"));
  // For media keys the value is the part's bytes in Base64, so a match shows that the picture was
  // copied unchanged.
  EXPECT_TRUE(DrawingHas(html, "data:image/png;base64," + DrawingGolden("drawings.docx", "media word/media/image1.png")))
      << "the picture's bytes";
  EXPECT_TRUE(DrawingHas(html, "Text inside the box.")) << "the text box";
  // The square-wrapped picture floats.
  EXPECT_TRUE(DrawingHas(html, "<div style=\"float:left;position:relative;left:75.6px;top:18.9px;")) << html;

  const std::string fallback = DrawingFixtureHTML("drawings-wp14.docx");
  // Makes sure the fixture still offers fallbacks; without them the choices would be taken and the
  // checks below would lose their meaning.
  EXPECT_EQ(DrawingGolden("drawings-wp14.docx", "fallbacks"), "7");
  EXPECT_FALSE(DrawingHas(fallback, "class=\"shape\"")) << "no DrawingML choice is taken";
  // The fill colour comes from the VML in the fallback branch, which is written with
  // background-color and not with the background of a DrawingML shape.
  EXPECT_TRUE(DrawingHas(fallback, "background-color:#4f81bd;")) << fallback;
  EXPECT_TRUE(DrawingHas(fallback, "<img style=\"width:100%;height:100%;\" src=\"data:image/png;base64," +
                                       DrawingGolden("drawings.docx", "media word/media/image1.png")));
}

TEST_F(DOCXDrawing, PicturesOfTheSecondWriter) {
  const std::string html = DrawingFixtureHTML("pictures.docx");
  // Fixes the sizes the pixel values rest on: 914400 by 457200 EMU is 96 by 48 px, and 952500 on
  // both sides is 100 by 100 px.
  EXPECT_EQ(DrawingGolden("pictures.docx", "inline"), "914400x457200 952500x952500");
  EXPECT_TRUE(DrawingHas(html, "<div style=\"position:relative;display:inline-block;width:96px;height:48px;\">"))
      << html;
  // The same arithmetic as in the Pictures test: 80 % of the width remains visible, so the image
  // is 125 px wide and starts 12 px to the left.
  EXPECT_TRUE(DrawingHas(html, "overflow:hidden;width:100px;height:100px;\"><img style=\"position: relative; left: "
                               "-12px; top: 0px; width: 125px; height:100px;\""))
      << html;
  // Both pictures are embedded in full; cropping happens in CSS and leaves the bytes as they were.
  for (const char* part : {"media word/media/image1.png", "media word/media/image2.png"})
    EXPECT_TRUE(DrawingHas(html, "base64," + DrawingGolden("pictures.docx", part))) << part;
  // Here the names are compared in document order, without sorting.
  EXPECT_EQ(DrawingAttrValues(html, "<a class=\"bookmark\"", "id"), "first_picture cropped_picture");
}

TEST_F(DOCXDrawing, HandMadeVML) {
  const std::string html = DrawingFixtureHTML("vml.docx");
  EXPECT_TRUE(DrawingHas(html, "height:40px;left:100px;position:absolute;top:50px;width:60px;")) << html;
  EXPECT_TRUE(DrawingHas(html, "left:0px;top:0px;width:96px;")) << html;
}
