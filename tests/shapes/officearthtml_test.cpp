#include <gtest/gtest.h>

#include "core/htmlnode.h"
#include "core/serialize.h"
#include "officearttest.h"
#include "shapes/officeartshape.h"

namespace {

class THtmlTestOwner : public TOfficeObject {
 public:
  Integer GetColor(Integer AColor) override { return Integer(0xFF0000FFu); }  // red in the low byte
  String GetFontName(Integer AIndex) override { return AIndex == 3 ? u"Evil';}</style><b>" : u"Arial"; }
};

std::unique_ptr<TOfficeArtShape> HtmlShape(Integer AType, std::initializer_list<std::pair<Word, Cardinal>> AProps,
                                           TRect AAnchor = {10, 20, 110, 70}, bool ADefaultOutline = false) {
  auto s = std::make_unique<TOfficeArtShape>(nullptr, ADefaultOutline);
  s->ShapeType = AType;
  s->ShapeId = 1025;
  s->ClientAnchor = AAnchor;
  for (const auto& [id, v] : AProps) s->Properties.push_back({id, Integer(v), {}});
  return s;
}

bool Has(const String& AText, const char16_t* APart) { return AText.find(APart) != String::npos; }

}  // namespace

TEST(OfficeArtHtml, PlainShapes) {
  THtmlTestOwner owner;
  using namespace OfficeArtProp;
  const String red = HtmlShape(1, {{FillColor, 0x000000FF}}, {})->AsHTML(&owner, u"position:absolute;");
  EXPECT_TRUE(Has(red, u"background: #ff0000;")) << ToUTF8(red);
  EXPECT_TRUE(Has(red, u"width: 100%; height: 100%;")) << ToUTF8(red);
  EXPECT_EQ(HtmlShape(1, {}, {})->AsHTML(&owner, u""), u"");
  // No preset for type 14: CSS background and border.
  const String plain = HtmlShape(14, {{FillColor, 0x00FF00}, {LineColor, 0x0000FF}})->AsHTML(&owner, u"");
  EXPECT_FALSE(Has(plain, u"<svg")) << ToUTF8(plain);
  EXPECT_TRUE(Has(plain, u"border-top: solid #ff0000 1px;")) << ToUTF8(plain);
  EXPECT_TRUE(Has(plain, u"left: 10px; top: 20px; width: 100px; height: 50px;")) << ToUTF8(plain);
  // An outline by default only for shapes that ask for one.
  EXPECT_FALSE(Has(HtmlShape(1, {{FillColor, 0}})->AsHTML(&owner, u""), u"border"));
  EXPECT_TRUE(Has(HtmlShape(1, {{FillColor, 0}}, {10, 20, 110, 70}, true)->AsHTML(&owner, u""),
                  u"border: solid black 1px;"));
  // The shape's own line width stays when the outline is on by default.
  EXPECT_TRUE(Has(HtmlShape(1, {{FillColor, 0}, {GeometryBooleans, 0x80008}, {LineWidth, 38100}})->AsHTML(&owner, u""),
                  u"border: solid black 4px;"));
  // A quarter turn swaps width and height about the centre.
  const String turned = HtmlShape(1, {{FillColor, 0}, {Rotation, 90 << 16}})->AsHTML(&owner, u"");
  EXPECT_TRUE(Has(turned, u"left: 35px; top: -5px; height: 100px; width: 50px;")) << ToUTF8(turned);
  EXPECT_TRUE(Has(turned, u" rotate(90deg)")) << ToUTF8(turned);
  // Scheme colours come from the owner.
  EXPECT_TRUE(Has(HtmlShape(1, {{FillColor, 0x08000002}})->AsHTML(&owner, u""), u"background: #ff0000;"));
  // A fill switched off leaves only what else shows.
  EXPECT_EQ(HtmlShape(1, {{FillColor, 0xFF}, {FillBooleans, 0x100000}})->AsHTML(&owner, u""), u"");
  // A fill that uses the shape's rectangle (slide backgrounds) is drawn.
  EXPECT_TRUE(Has(HtmlShape(1, {{FillColor, 0xBC9B0F}, {FillBooleans, 0x20002}})->AsHTML(&owner, u""),
                  u"background: #0f9bbc;"));
  // A rounded rectangle's corner is its adjust value in 21600ths of the shorter
  // side, a sixth of it by default; 0 leaves it square.
  for (const auto& [adjust, radius] : {std::pair{-1, u"border-radius: 8.33px;"}, std::pair{10800, u"border-radius: 25px;"},
                                       std::pair{0, u""}}) {
    auto round = HtmlShape(2, {{FillColor, 0}});
    if (adjust >= 0) round->Properties.push_back({AdjustValue, adjust, {}});
    const String html = round->AsHTML(&owner, u"");
    EXPECT_EQ(Has(html, u"border-radius"), *radius != 0) << ToUTF8(html);
    if (*radius) EXPECT_TRUE(Has(html, radius)) << ToUTF8(html);
  }
}

TEST(OfficeArtHtml, PresetAndCustomGeometry) {
  THtmlTestOwner owner;
  using namespace OfficeArtProp;
  const String sign = HtmlShape(57, {{FillColor, 0x0000FF}})->AsHTML(&owner, u"");
  ASSERT_TRUE(Has(sign, u"<svg")) << ToUTF8(sign);
  EXPECT_TRUE(Has(sign, u"position: absolute; left: 10px; top: 20px;")) << ToUTF8(sign);
  // A preset drawn is not drawn again from the shape's own path.
  auto both = HtmlShape(74, {{FillColor, 0x0000FF}});
  both->Properties.push_back({Vertices, 0, TOArtWriter().U16(2).U16(2).U16(0xFFF0).U32(0).U32(0x00100010).B});
  const String heart = both->AsHTML(&owner, u"");
  EXPECT_EQ(heart.find(u"<svg"), heart.rfind(u"<svg")) << ToUTF8(heart);
  EXPECT_FALSE(Has(sign, u"background:")) << ToUTF8(sign);
  // A preset's outline has the shape's own width.
  EXPECT_TRUE(Has(sign, u"stroke-width=\"1px\"")) << ToUTF8(sign);
  const String wide = HtmlShape(20, {{LineColor, 0x0000FF}, {LineWidth, 28575}})->AsHTML(&owner, u"");
  EXPECT_TRUE(Has(wide, u"stroke-width=\"3px\"")) << ToUTF8(wide);

  // Move, curve, line, two curves over 1 + 3 + 1 + 6 points in a 0..100 space.
  auto custom = HtmlShape(0, {{LineColor, 0}});
  TOArtWriter vertices;
  vertices.U16(11).U16(11).U16(0xFFF0);
  for (int i = 0; i < 11; ++i) vertices.U16(Word(i * 10)).U16(Word(100 - i * 10));
  TOArtWriter segments;
  segments.U16(5).U16(5).U16(2);
  for (Word e : {0x4000, 0x2001, 0x0001, 0x2002, 0x8000}) segments.U16(e);
  custom->Properties.push_back({Vertices, 0, vertices.B});
  custom->Properties.push_back({SegmentInfo, 0, segments.B});
  for (auto [id, v] : {std::pair<Word, Integer>{GeoLeft, 0}, {GeoTop, 0}, {GeoRight, 100}, {GeoBottom, 100}})
    custom->Properties.push_back({id, v, {}});
  const String path = custom->AsHTML(&owner, u"");
  const size_t at = path.find(u"<svg width=\"100\" height=\"50\"");
  ASSERT_NE(at, String::npos) << ToUTF8(path);
  const String svg = path.substr(at, path.find(u"</svg>", at) + 6 - at);
  size_t curves = 0;
  for (size_t p = svg.find(u"C "); p != String::npos; p = svg.find(u"C ", p + 1)) ++curves;
  EXPECT_EQ(curves, 3u) << ToUTF8(svg);
  EXPECT_TRUE(Has(svg, u"M0 50")) << ToUTF8(svg);
  // The outline fills the shape's box: it comes before the block that centres the
  // text vertically, not inside it.
  custom->Properties.push_back({AnchorText, 1, {}});
  custom->Text = u"t";
  const String centred = custom->AsHTML(&owner, u"");
  EXPECT_LT(centred.find(u"<svg"), centred.find(u"top: 50%")) << ToUTF8(centred);
}

// Two-colour gradients: the angle counts degrees counter-clockwise from the fill
// colour at the top; a drawn path takes them as an SVG element it refers to.
TEST(OfficeArtHtml, GradientFills) {
  THtmlTestOwner owner;
  using namespace OfficeArtProp;
  const struct {
    Integer Angle;
    Integer Focus;
    const char16_t* CSS;
    const char16_t* SVG;
  } cases[] = {
      {0, 0, u"linear-gradient(180deg, #ff0000 0%,#0000ff 100%)", u"x1=\".5\" y1=\"0\" x2=\".5\" y2=\"1\""},
      {-90, 0, u"linear-gradient(270deg, #ff0000 0%,#0000ff 100%)", u"x1=\"1\" y1=\".5\" x2=\"0\" y2=\".5\""},
      {30 - 360, 0, u"linear-gradient(150deg, #ff0000 0%,#0000ff 100%)", nullptr},
      {0, -50, u"linear-gradient(180deg, #ff0000 0%,#0000ff 50%,#ff0000 100%)", nullptr},
  };
  for (const auto& c : cases) {
    auto box = HtmlShape(1, {{FillColor, 0x0000FF}, {FillBackColor, 0xFF0000}, {FillType, 7},
                             {FillAngle, Cardinal(c.Angle * 65536)}, {FillFocus, Cardinal(c.Focus)}});
    const String html = box->AsHTML(&owner, u"");
    EXPECT_TRUE(Has(html, (u"background: " + String(c.CSS) + u";").c_str())) << ToUTF8(html);
    if (!c.SVG) continue;
    auto path = HtmlShape(0, {{FillColor, 0x0000FF}, {FillBackColor, 0xFF0000}, {FillType, 7},
                              {FillAngle, Cardinal(c.Angle * 65536)}});
    path->Properties.push_back({Vertices, 0, TOArtWriter().U16(2).U16(2).U16(0xFFF0).U32(0).U32(0x00100010).B});
    const String svg = path->AsHTML(&owner, u"");
    EXPECT_TRUE(Has(svg, u"<defs><linearGradient id=\"oartshade1025\" ")) << ToUTF8(svg);
    EXPECT_TRUE(Has(svg, c.SVG)) << ToUTF8(svg);
    EXPECT_TRUE(Has(svg, u"fill=\"url(#oartshade1025)\"")) << ToUTF8(svg);
    EXPECT_FALSE(Has(svg, u"fill=\"linear-gradient")) << ToUTF8(svg);
  }
}

// Shades from a centre: the back colour (with its opacity) at the centre, the
// fill colour at the edge. A shade after the outline stays centred in the box.
TEST(OfficeArtHtml, CentredGradientFills) {
  THtmlTestOwner owner;
  using namespace OfficeArtProp;
  const struct {
    Cardinal Type;
    const char16_t* CSS;
    const char16_t* SVG;
  } cases[] = {
      {6, u"radial-gradient(farthest-side at 50% 50%, #0000ff80 0%,#ff0000 100%)",
       u"<radialGradient id=\"oartshade1025\" cx=\".5\" cy=\".5\" r=\".5\">"},
      {5, u"radial-gradient(farthest-side at 25% 100%, #0000ff80 0%,#ff0000 100%)",
       u"<radialGradient id=\"oartshade1025\" cx=\".25\" cy=\"1\" r=\"1\">"},
  };
  for (const auto& c : cases) {
    const std::initializer_list<std::pair<Word, Cardinal>> props = {{FillColor, 0x0000FF}, {FillBackColor, 0xFF0000}, {FillBackOpacity, 0x8000},
                              {FillType, c.Type},    {FillToLeft, 0x4000},      {FillToTop, 0x10000}};
    const String html = HtmlShape(1, props)->AsHTML(&owner, u"");
    EXPECT_TRUE(Has(html, (u"background: " + String(c.CSS) + u";").c_str())) << ToUTF8(html);
    auto path = HtmlShape(0, props);
    path->Properties.push_back({Vertices, 0, TOArtWriter().U16(2).U16(2).U16(0xFFF0).U32(0).U32(0x00100010).B});
    const String svg = path->AsHTML(&owner, u"");
    EXPECT_TRUE(Has(svg, c.SVG)) << ToUTF8(svg);
  }
}

TEST(OfficeArtHtml, TextAndRuns) {
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } texts[] = {{u"a<b\rc", u"a&lt;b<br>c"}, {u"   ", u"&nbsp;  "}, {u"x\vy", u"x<br>y"}, {u"", u""}};
  for (const auto& t : texts) EXPECT_EQ(ShapeTextToHTML(t.In), t.Out) << ToUTF8(t.In);

  THtmlTestOwner owner;
  auto s = HtmlShape(1, {});
  s->Text = u"One\rTwo";
  TCSSStyleSet none;
  s->AddParagraphRun(1, 4, none, u"li", 0);
  s->AddParagraphRun(5, 3, none, u"&#8226;", 0);
  TCSSStyleSet big;
  big.SetValue(u"font-size", u"20pt");
  s->AddCharacterRun(1, 2, &big, 0x08000001, 3);
  s->AddCharacterRun(3, 5, nullptr, 0, -1);
  const String html = s->AsHTML(&owner, u"");
  EXPECT_TRUE(Has(html, u"<ul><li style=\"font-size:20pt;position:relative;")) << ToUTF8(html);
  // The font name cannot end its string, the style or the element.
  EXPECT_FALSE(Has(html, u"</style>")) << ToUTF8(html);
  EXPECT_FALSE(Has(html, u"<b>")) << ToUTF8(html);
  EXPECT_TRUE(Has(html, u"color: #ff0000;")) << ToUTF8(html);
  EXPECT_TRUE(Has(html, u"<div style=\"font-size:20pt;position:relative;margin-left: 10px;margin-right: 10px;\">"
                        u"<span style=\"\">&#8226;Two</span></div>"))
      << ToUTF8(html);
  EXPECT_TRUE(Has(html, u"On</span><span style=\"\">e<br></span></li>")) << ToUTF8(html);

  // Bullet markup naming a font with "li" in its name is no list item.
  auto calibri = HtmlShape(1, {});
  calibri->Text = u"x";
  calibri->AddParagraphRun(1, 1, none, u"<span style=\"font-family: 'Calibri'\">&#8226;</span>", 0);
  const String c = calibri->AsHTML(&owner, u"");
  EXPECT_FALSE(Has(c, u"<li")) << ToUTF8(c);
  EXPECT_TRUE(Has(c, u"'Calibri'\">&#8226;</span>x</div>")) << ToUTF8(c);
}

TEST(OfficeArtHtml, InnerTextIsTheTextOfTheHTML) {
  // The shape told as elements and text reads as its HTML does: line breaks,
  // blank texts, bullets as text and as markup, list items, presets, empty shapes.
  THtmlTestOwner owner;
  const struct {
    Integer Type;
    const char16_t* Text;
    const char16_t* Bullet;  // one paragraph run over the text when set
    bool CharacterRuns;
  } shapes[] = {
      {1, u"One\rTwo", u"li", true},
      {1, u"\r", u"<span style=\"font-size: 45%\">&#61589;</span>", true},
      {1, u"   ", nullptr, false},
      {1, u"a\v\rb  ", nullptr, false},
      {1, u" \t\r  x\r", u"", true},
      {1, u"\r\r", u"&amp;", false},
      {57, u"x ", nullptr, false},
      {57, u"", nullptr, false},
      {1, u"", nullptr, false},
  };
  for (const auto& c : shapes) {
    auto s = HtmlShape(c.Type, {{OfficeArtProp::FillColor, 0x0000FF}});
    s->Text = c.Text;
    const Integer len = Integer(s->Text.size());
    if (c.Bullet) s->AddParagraphRun(1, len, TCSSStyleSet(), c.Bullet, 0);
    if (c.CharacterRuns) {
      s->AddCharacterRun(1, 1, nullptr, 0, -1);
      s->AddCharacterRun(2, len, nullptr, 0, -1);
    }
    THtmlNode html;
    html.Parse(u"<div>" + s->AsHTML(&owner, u"") + u"</div><div>" + s->AsHTML(&owner, u"") + u"</div>");
    TInnerTextWriter text;
    for (int i = 0; i < 2; ++i) {
      text.Open(u"div");
      s->AsInnerText(&owner, text);
      text.Close();
    }
    EXPECT_EQ(ToUTF8(text.GetText()), ToUTF8(html.GetInnerText())) << ToUTF8(c.Text) << " type " << c.Type;
  }
}

// Binary adjusts are coordinates in a 21600-unit square; the presets take shares
// of the shape's sides, so the same numbers set as they stand draw thin shafts
// and stub heads.
TEST(OfficeArtHtml, BinaryAdjustsBecomePresetGuides) {
  struct Case {
    const char16_t* Name;
    std::vector<std::pair<int, Integer>> Set;  // adjust index, value
    Integer W, H;
    std::vector<std::pair<String, Double>> Want;
  };
  const Case cases[] = {
      {u"rightArrow", {{0, 16200}, {1, 5400}}, 144, 48, {{u"adj1", 50000}, {u"adj2", 75000}}},
      {u"rightArrow", {{0, 10800}}, 144, 48, {{u"adj1", 50000}, {u"adj2", 150000}}},  // shaft by default
      {u"notchedRightArrow", {{1, 8100}}, 48, 48, {{u"adj1", 25000}, {u"adj2", 25000}}},
      {u"leftArrow", {{0, 5400}, {1, 2700}}, 100, 50, {{u"adj1", 75000}, {u"adj2", 50000}}},
      {u"leftRightArrow", {{0, 4320}, {1, 5400}}, 200, 100, {{u"adj1", 50000}, {u"adj2", 40000}}},
      {u"downArrow", {{0, 16200}, {1, 5400}}, 50, 100, {{u"adj1", 50000}, {u"adj2", 50000}}},
      {u"upArrow", {{0, 2160}, {1, 0}}, 50, 100, {{u"adj1", 100000}, {u"adj2", 20000}}},
      {u"upDownArrow", {{0, 5400}, {1, 4320}}, 40, 100, {{u"adj1", 50000}, {u"adj2", 50000}}},
      {u"homePlate", {{0, 16200}}, 200, 100, {{u"adj", 50000}}},
      {u"chevron", {{0, 10800}}, 100, 100, {{u"adj", 50000}}},
      // Out of the square: clamped to it.
      {u"rightArrow", {{0, 30000}, {1, -5}}, 100, 50, {{u"adj1", 100000}, {u"adj2", 0}}},
      // No size: the head, a share of the shorter side, is left to the preset.
      {u"rightArrow", {{0, 16200}, {1, 5400}}, 0, 50, {{u"adj1", 50000}}},
      // None set: the preset's own defaults.
      {u"rightArrow", {}, 144, 48, {}},
      // Presets whose adjusts mean the same stay as they are.
      {u"star5", {{0, -8000}, {2, 7}}, 100, 50, {{u"adj1", -8000}, {u"adj3", 7}}},
      // A callout's tip, a point of the 21600 geometry, measured from the centre;
      // the one not set is the binary default.
      {u"wedgeRectCallout", {{0, -8000}}, 100, 50, {{u"adj1", -87037}, {u"adj2", 70000}}},
      {u"cloudCallout", {{1, 10800}}, 100, 50, {{u"adj1", -43750}, {u"adj2", 0}}},
      {u"wedgeEllipseCallout", {}, 100, 50, {}},
  };
  for (const Case& c : cases) {
    Integer values[8] = {};
    bool has[8] = {};
    for (const auto& [i, v] : c.Set) values[i] = v, has[i] = true;
    const auto got = TOfficeArtShape::PresetAdjusts(c.Name, values, has, c.W, c.H);
    ASSERT_EQ(got.size(), c.Want.size()) << ToUTF8(c.Name);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.Want[i].first) << ToUTF8(c.Name);
      EXPECT_NEAR(got[i].second, c.Want[i].second, 0.5) << ToUTF8(c.Name) << " " << ToUTF8(got[i].first);
    }
  }
  // Drawn: a shaft of half the height and a head of a quarter of the width.
  THtmlTestOwner owner;
  using namespace OfficeArtProp;
  const String arrow = HtmlShape(13, {{AdjustValue, 16200}, {AdjustValue + 1, 5400}}, {0, 0, 144, 48})->AsHTML(&owner, u"");
  EXPECT_TRUE(Has(arrow, u"d=\"M0 12L108 12L108 0L144 24L108 48L108 36L0 36z\"")) << ToUTF8(arrow);
}
