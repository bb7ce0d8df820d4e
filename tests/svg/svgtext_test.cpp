// SVG text and tspan: placement of the blocks (baseline at y, anchors, the x, y,
// dx and dy of tspans), painting in the fill colour, hit tests, layout kept
// until the text or its style changes, and the fixtures of
// tests/fixtures/svg/text painted beside rsvg-convert's pictures (made by
// tools/golden/svg_text_rsvg.sh).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "imaging/pngcodec.h"
#include "render/flow.h"
#include "render/textelement.h"
#include "svg_test_util.h"

namespace {

class SvgText : public SvgTest {
 protected:
  // The ink box of the painted bitmap: the pixels that are not Paper.
  TRect Ink(Cardinal Paper) const {
    TRect r{1 << 20, 1 << 20, -1, -1};
    for (Integer y = 0; y < Bitmap->Height(); ++y)
      for (Integer x = 0; x < Bitmap->Width(); ++x) {
        if ((Pixel(x, y) & 0xFFFFFF) != Paper) {
          r.Left = std::min(r.Left, x);
          r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1);
          r.Bottom = std::max(r.Bottom, y + 1);
        }
      }
    return r;
  }
  // The first text block of the text node inside element Id.
  THtLineBlock* FirstBlockOf(const char* Id) {
    TElement* e = E(Id);
    for (THtNode* c : e->Children())
      if (auto* t = dynamic_cast<TTextElement*>(c); t && t->LineBlocks().Count() > 0) return t->LineBlocks().GetBlock(0);
    return nullptr;
  }
};

TEST_F(SvgText, TextAndTspanAreSvgElements) {
  Page(u"<svg width=100 height=50><text id=t x=5 y=20>a<tspan id=s>b</tspan></text></svg>"
       u"<p><text id=outside>plain</text></p>",
       200, 100);
  EXPECT_TRUE(E("t")->Is<TSVGTextElement>());
  EXPECT_TRUE(E("s")->Is<TSVGTextElement>());
  EXPECT_TRUE(E("outside")->Is<TSVGTextElement>());  // the registry has no namespaces
}

// Where each piece of text starts, in user units, and where its baseline lies.
TEST_F(SvgText, BlocksGoWhereXYDxDyAndTheAnchorPutThem) {
  const char* const svg = "<svg width=300 height=200 style='font: 20px DejaVu Sans'>";
  struct Case {
    const char* Markup;
    const char* Id;
    Single Left;  // NAN: relative to the block of Ref
    const char* Ref;
    Single FromRef;
  } const kCases[] = {
      {"<text x=10 y=20><tspan id=a>Hello</tspan></text>", "a", 10, nullptr, 0},
      // A tspan's x is absolute; one without continues after it; dx moves it on.
      {"<text x=10 y=20><tspan id=r>Ab</tspan><tspan id=a x=50>Cd</tspan></text>", "a", 50, nullptr, 0},
      {"<text x=10 y=20><tspan x=50 id=r>Cd</tspan><tspan id=a>Ef</tspan></text>", "a", NAN, "r", 0},
      {"<text x=10 y=20><tspan x=50 id=r>Cd</tspan><tspan id=a dx=5>Ef</tspan></text>", "a", NAN, "r", 5},
      {"<text x=10 y=20><tspan dx=5 id=r>Cd</tspan><tspan id=a>Ef</tspan></text>", "a", NAN, "r", 0},
      {"<text x=10 y=20 dx=7><tspan id=a>Hello</tspan></text>", "a", 17, nullptr, 0},
      // Nested tspans: the outer one's x and dx place the inner one's text (as
      // LibreOffice writes text: paragraph, position, run), and text after an
      // inner tspan goes on after it rather than back to the outer x.
      {"<text><tspan><tspan x=60 y=20><tspan id=a>Hello</tspan></tspan></tspan></text>", "a", 60, nullptr, 0},
      {"<text x=10 y=20><tspan x=40 dx=3><tspan id=a dx=2>Hi</tspan></tspan></text>", "a", 45, nullptr, 0},
      {"<text x=10 y=20><tspan x=40><tspan id=r>Ab</tspan><tspan id=a>Cd</tspan></tspan></text>", "a", NAN, "r", 0},
  };
  for (const Case& c : kCases) {
    Page(UTF8ToString(std::string(svg) + c.Markup + "</svg>"), 400, 300);
    THtLineBlock* b = FirstBlockOf(c.Id);
    ASSERT_TRUE(b) << c.Markup;
    if (c.Ref) {
      THtLineBlock* r = FirstBlockOf(c.Ref);
      ASSERT_TRUE(r) << c.Markup;
      EXPECT_NEAR(b->Left, r->Left + r->LogicalWidth + c.FromRef, 0.5) << c.Markup;
    } else {
      EXPECT_NEAR(b->Left, c.Left, 0.5) << c.Markup;
    }
  }
  // The anchors: start at x, centred on x, ending at x.
  Page(UTF8ToString(std::string(svg) +
                    "<text id=s x=150 y=20>Anchor</text><text id=m x=150 y=50 text-anchor=middle>Anchor</text>"
                    "<text id=e x=150 y=80 text-anchor=end>Anchor</text></svg>"),
       400, 300);
  const TRectF s = E("s")->Box().OuterRect, m = E("m")->Box().OuterRect, e = E("e")->Box().OuterRect;
  EXPECT_NEAR(s.Left, 150, 0.5);
  EXPECT_NEAR((m.Left + m.Right) / 2, 150, 0.5);
  EXPECT_NEAR(e.Right, 150, 0.5);
  EXPECT_NEAR(s.Right - s.Left, e.Right - e.Left, 0.5);
  // y is the first baseline: the block's top lies its ascent above it; dy and a
  // tspan's y move it.
  Page(UTF8ToString(std::string(svg) +
                    "<text x=10 y=40><tspan id=a>Ab</tspan><tspan id=b dy=10>Cd</tspan>"
                    "<tspan id=c y=100>Ef</tspan></text></svg>"),
       400, 300);
  THtLineBlock* a = FirstBlockOf("a");
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->Top + a->Ascent(), 40, 1);
  EXPECT_NEAR(FirstBlockOf("b")->Top - a->Top, 10, 0.5);
  EXPECT_NEAR(FirstBlockOf("c")->Top - a->Top, 60, 0.5);
  // A nested tspan takes its ancestor's y.
  Page(UTF8ToString(std::string(svg) + "<text><tspan x=10 y=70><tspan id=a>Ab</tspan></tspan></text></svg>"), 400, 300);
  ASSERT_TRUE(FirstBlockOf("a"));
  EXPECT_NEAR(FirstBlockOf("a")->Top + FirstBlockOf("a")->Ascent(), 70, 1);
  // In a view box a unit is many pixels: y keeps its fraction, on the text and
  // on a tspan.
  Page(u"<svg width=400 height=400 viewBox='0 0 40 40'><text x=1 y=10.4 font-size=4><tspan id=a>Ab</tspan>"
       u"<tspan id=b x=1 y=30.7>Cd</tspan></text></svg>",
       400, 400);
  ASSERT_TRUE(FirstBlockOf("a") && FirstBlockOf("b"));
  EXPECT_NEAR(FirstBlockOf("a")->Top + FirstBlockOf("a")->Ascent(), 10.4, 0.01);
  EXPECT_NEAR(FirstBlockOf("b")->Top + FirstBlockOf("b")->Ascent(), 30.7, 0.01);
}

TEST_F(SvgText, BadNumbersAndEmptyTextsLayOutFinite) {
  const char* const kCases[] = {
      "<text x=NaN y=nan dx=1e40 dy=-1e40>x</text>",
      "<text x=1e30 y=-1e30><tspan x=1e38 dy=inf>y</tspan></text>",
      "<text x=10 y=20></text><text></text><tspan>stray</tspan>",
      "<text x=10 y=20><tspan><tspan></tspan></tspan></text>",
  };
  for (const char* c : kCases) {
    Page(UTF8ToString(std::string("<svg width=100 height=100>") + c + "</svg>"), 200, 200);
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n)) {
        const TRectF& o = e->Box().OuterRect;
        EXPECT_TRUE(std::isfinite(o.Left) && std::isfinite(o.Top) && std::isfinite(o.Right) && std::isfinite(o.Bottom))
            << c;
        for (Integer i = 0; i < e->LineBlocks().Count(); ++i)
          EXPECT_TRUE(std::isfinite(e->LineBlocks().GetBlock(i)->Left) && std::isfinite(e->LineBlocks().GetBlock(i)->Top))
              << c;
      }
  }
  // Deep nesting and many tspans lay out (one flow, linear in the blocks).
  std::string deep, many;
  for (int i = 0; i < 100; ++i) deep += "<tspan dx=1>d";
  for (int i = 0; i < 100; ++i) deep += "</tspan>";
  for (int i = 0; i < 3000; ++i) many += "<tspan dx=1>m</tspan>";
  Page(UTF8ToString("<svg width=100 height=100><text id=d y=10>" + deep + "</text><text id=m y=50>" + many +
                    "</text></svg>"),
       200, 200);
  EXPECT_GT(E("d")->Box().OuterRect.Right - E("d")->Box().OuterRect.Left, 100);
  EXPECT_GT(E("m")->Box().OuterRect.Right - E("m")->Box().OuterRect.Left, 3000);
}

// The fill colour paints the glyphs; fill none gives the CSS colour.
TEST_F(SvgText, PaintedInTheFillColour) {
  struct Case {
    const char* Attrs;
    Cardinal Want;  // 0x00RRGGBB of the darkest pixel's hue, near
  } const kCases[] = {
      {"fill='#ff0000'", 0xFF0000},
      {"fill=none style='color: #0000ff'", 0x0000FF},
      {"style='color: #00a000'", 0x00A000},
  };
  for (const Case& c : kCases) {
    Page(UTF8ToString(std::string("<svg width=100 height=40><text x=2 y=30 font-size=30 font-family='DejaVu Sans' ") +
                      c.Attrs + ">\u2588\u2588</text></svg>"),
         100, 40);
    const Cardinal p = Pixel(15, 20) & 0xFFFFFF;
    for (int shift = 0; shift <= 16; shift += 8)
      EXPECT_NEAR(int(p >> shift & 0xFF), int(c.Want >> shift & 0xFF), 40) << c.Attrs;
  }
}

TEST_F(SvgText, HitInsideTheOuterRectangleAndOnTspans) {
  Page(u"<svg width=300 height=200 style='font: 20px DejaVu Sans'><text id=t x=10 y=40>W W<tspan id=s x=200 "
       u"y=150>far</tspan></text></svg>",
       300, 200);
  auto* t = As<TSVGTextElement>("t");
  ASSERT_TRUE(t);
  const TRectF o = t->Box().OuterRect;
  EXPECT_TRUE(t->HitTestLineBlocks((o.Left + o.Right) / 2, (o.Top + o.Bottom) / 2, 0, 0, false, false));
  EXPECT_TRUE(t->HitTestLineBlocks(205, 145, 0, 0, false, false));  // the moved tspan's block
  EXPECT_FALSE(t->HitTestLineBlocks(150, 190, 0, 0, false, false));
}

// Text is laid out once; a new text, or a style change of the text or of a
// tspan inside (font size, anchor, x), lays it out again.
TEST_F(SvgText, ChangesLayTheTextOutAgain) {
  struct Case {
    const char* Id;
    const char* Attr;
    const char* Value;
  } const kCases[] = {
      {"t", "font-size", "40"},
      {"t", "text-anchor", "end"},
      {"t", "x", "60"},
      {"s", "dx", "30"},
      {"s", "font-size", "40"},
  };
  for (const Case& c : kCases) {
    Page(u"<svg width=300 height=100 style='font: 20px DejaVu Sans'><text id=t x=10 y=40>Abc<tspan id=s>def</tspan>"
         u"</text></svg>",
         300, 100);
    const TRectF before = E("t")->Box().OuterRect;
    E(c.Id)->SetAttribute(UTF8ToString(c.Attr), UTF8ToString(c.Value));
    Doc->CalcSize(300, 100);
    const TRectF after = E("t")->Box().OuterRect;
    EXPECT_TRUE(after.Left != before.Left || after.Right != before.Right) << c.Id << " " << c.Attr;
  }
  Page(u"<svg width=300 height=100 style='font: 20px DejaVu Sans'><text id=t x=10 y=40>A</text></svg>", 300, 100);
  const Single narrow = E("t")->Box().OuterRect.Right;
  E("t")->SetInnerText(u"A much longer text");
  Doc->CalcSize(300, 100);
  EXPECT_GT(E("t")->Box().OuterRect.Right, narrow + 50);
}

// A change of text-anchor after the text was laid out and painted, by attribute,
// by style, by a :hover rule, on a group above or on a tspan: the ink moves by
// the anchor's share of the text's width.
TEST_F(SvgText, AnAnchorChangedAfterLayoutMovesTheInk) {
  struct Case {
    const char* Name;
    const char* Markup;  // an svg 400 x 60 whose text starts at x 200
    const char* Css;
    std::function<void()> Change;
    Single Share;  // of the ink's width it moves left
  } const kCases[] = {
      {"attribute middle", "<text id=t x=200 y=40>Anchored text</text>", "",
       [this] { E("t")->SetAttribute(u"text-anchor", u"middle"); }, 0.5f},
      {"attribute end", "<text id=t x=200 y=40>Anchored text</text>", "",
       [this] { E("t")->SetAttribute(u"text-anchor", u"end"); }, 1},
      {"style end", "<text id=t x=200 y=40>Anchored text</text>", "",
       [this] { E("t")->SetAttribute(u"style", u"text-anchor: end"); }, 1},
      {"hover end", "<text id=t x=200 y=40>Anchored text</text>", "text:hover {text-anchor: end}",
       [this] { E("t")->SetPseudoClass(pcHover, true, false); }, 1},
      {"group middle", "<g id=g><text id=t x=200 y=40>Anchored text</text></g>", "",
       [this] { E("g")->SetAttribute(u"text-anchor", u"middle"); }, 0.5f},
      {"tspan end", "<text id=t y=40><tspan id=s x=200>Anchored text</tspan></text>", "",
       [this] { E("s")->SetAttribute(u"text-anchor", u"end"); }, 1},
  };
  for (const Case& c : kCases) {
    NewDocument();
    Doc->Styles->Parse(u"body {margin: 0}" + UTF8ToString(c.Css));
    Doc->Parse(u"<svg width=400 height=60 style='font: 20px DejaVu Sans'>" + UTF8ToString(c.Markup) + u"</svg>");
    Doc->DoubleBuffered = false;
    Bitmap = std::make_unique<TBitmap>();
    Bitmap->SetPixelFormat(pf32bit);
    Bitmap->SetSize(400, 60);
    const auto paint = [&] {
      Doc->CalcStyle(Doc->Styles.get());
      Doc->CalcSize(400, 60);
      Bitmap->Canvas().SetBrushColor(clWhite);
      Bitmap->Canvas().FillRect({0, 0, 400, 60});
      Doc->Draw(&Bitmap->Canvas(), TRect{0, 0, 400, 60});
      return Ink(0xFFFFFF);
    };
    const TRect before = paint();
    c.Change();
    const TRect after = paint();
    const Single moved = Single(before.Left - after.Left), width = Single(before.Right - before.Left);
    EXPECT_NEAR(moved, width * c.Share, 3) << c.Name;
    EXPECT_EQ(after.Right - after.Left, before.Right - before.Left) << c.Name;
  }
}

// The pointer itself over a text whose :hover rule changes its anchor: the
// next paint (the caller asks for no layout) shows the text at its new anchor,
// and leaving the text puts it back.
TEST_F(SvgText, AHoverRuleMovesTheTextUnderThePointer) {
  NewDocument();
  Doc->Styles->Parse(u"body {margin: 0} text:hover {text-anchor: end}");
  Doc->Parse(u"<svg width=400 height=60 style='font: 20px DejaVu Sans'><rect width=400 height=60 fill='#fff'/>"
             u"<text id=t x=200 y=40>Anchored text</text></svg>");
  Doc->DoubleBuffered = false;
  Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf32bit);
  Bitmap->SetSize(400, 60);
  Doc->CalcSize(400, 60);
  const auto paint = [&] {
    Bitmap->Canvas().SetBrushColor(clWhite);
    Bitmap->Canvas().FillRect({0, 0, 400, 60});
    Doc->Draw(&Bitmap->Canvas(), TRect{0, 0, 400, 60});
    return Ink(0xFFFFFF);
  };
  const TRect before = paint();
  ASSERT_GE(before.Left, 199);
  Doc->OnMouseMove(before.Left + 5, (before.Top + before.Bottom) / 2, {});
  ASSERT_TRUE(E("t")->Style()->CurrentPC.Contains(pcHover));
  const TRect hovered = paint();
  EXPECT_NEAR(hovered.Right, 200, 2);
  EXPECT_EQ(hovered.Right - hovered.Left, before.Right - before.Left);
  Doc->OnMouseMove(390, 5, {});
  EXPECT_EQ(paint().Left, before.Left);
}

// font-weight, font-style, font-family and font-size attributes style the text
// as the same declarations do, on the text, a tspan or the svg above; a family
// list names each family apart.
TEST_F(SvgText, FontAttributesAreStyles) {
  struct Case {
    const char* Attributes;
    const char* Style;
  } const kCases[] = {
      {"font-weight=bold", "font-weight: bold"},
      {"font-weight=700", "font-weight: bold"},
      {"font-style=italic", "font-style: italic"},
      {"font-size=30", "font-size: 30px"},
      {"font-family='Liberation Serif, serif'", "font-family: 'Liberation Serif', serif"},
      {"font-family=\"'DejaVu Serif', serif\"", "font-family: 'DejaVu Serif', serif"},
      {"font-family=monospace", "font-family: monospace"},
  };
  const auto ink = [&](const std::string& Svg, const std::string& Text, const std::string& Tspan) {
    Page(UTF8ToString("<div style='font: 20px DejaVu Sans'><svg width=400 height=60 " + Svg + "><text x=10 y=40 " +
                      Text + "><tspan " + Tspan + ">Wide glyphs</tspan></text></svg></div>"),
         400, 60);
    return Ink(0xFFFFFF);
  };
  const TRect plain = ink("", "", "");
  for (const Case& c : kCases) {
    const TRect styled = ink("", std::string("style=\"") + c.Style + "\"", "");
    EXPECT_NE(styled.Right, plain.Right) << c.Style;
    for (int where = 0; where < 3; ++where) {
      const TRect r = ink(where == 0 ? c.Attributes : "", where == 1 ? c.Attributes : "", where == 2 ? c.Attributes : "");
      EXPECT_EQ(r.Right, styled.Right) << c.Attributes << " on " << (where == 0 ? "svg" : where == 1 ? "text" : "tspan");
      EXPECT_EQ(r.Bottom - r.Top, styled.Bottom - styled.Top) << c.Attributes;
    }
  }
}

// ---- Against rsvg-convert ---------------------------------------------------------------

struct RsvgFixture {
  const char* Name;
  bool OneLine;        // a single line of DejaVu Sans: its ink box within 1 px of rsvg's
  const char* Design;  // what the design answers in place of SVG's, if anything
};

// At most 3 % of the pixels may differ by more than the fuzz: glyph edges
// rasterised a little differently.
const RsvgFixture kRsvgFixtures[] = {
    {"basic", true, nullptr},
    {"line", true, nullptr},
    {"anchors", false, nullptr},
    {"tspans", false, nullptr},
    {"fills", false, nullptr},
    {"transforms", false, nullptr},
    {"sizes", false, nullptr},
    {"diff_fillnone", true, "a text with fill none is painted in its CSS colour"},
};

std::string ReadAll(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST_F(SvgText, FixturesDrawAsRsvgDraws) {
  for (const RsvgFixture& f : kRsvgFixtures) {
    const std::string base = std::string("tests/fixtures/svg/text/") + f.Name;
    const std::string text = ReadAll(base + ".svg"), bytes = ReadAll(base + ".png");
    TImagePixels px;
    ASSERT_TRUE(!text.empty() && ReadPNG(reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), px, true)) << base;
    auto want = std::make_unique<THtBitmapData>();
    want->SetData(std::move(px.Data), px.Width, px.Height, px.Bits);
    Page(UTF8ToString(text), want->Width(), want->Height());
    if (const char* dump = std::getenv("VM_SVG_DUMP"))  // a folder to write our pictures to
      Bitmap->Canvas().SaveToPNG(UTF8ToString(std::string(dump) + "/" + f.Name + ".png"));
    const std::string what = std::string(f.Name) + (f.Design ? std::string(" (design: ") + f.Design + ")" : "");
    Integer differ = 0;
    TRect ink{1 << 20, 1 << 20, -1, -1};
    for (Integer y = 0; y < want->Height(); ++y)
      for (Integer x = 0; x < want->Width(); ++x) {
        if (!NearDistance(Pixel(x, y), want->GetPixel(x, y))) ++differ;
        if ((want->GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF)  // rsvg's ink: any pixel not white
          ink = {std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1), std::max(ink.Bottom, y + 1)};
      }
    EXPECT_LE(differ, want->Width() * want->Height() * 3 / 100) << what;
    if (f.OneLine) {
      const TRect ours = Ink(0xFFFFFF);
      EXPECT_NEAR(ours.Left, ink.Left, 1) << what;
      EXPECT_NEAR(ours.Top, ink.Top, 1) << what;
      EXPECT_NEAR(ours.Right, ink.Right, 1) << what;
      EXPECT_NEAR(ours.Bottom, ink.Bottom, 1) << what;
    }
  }
}

}  // namespace
