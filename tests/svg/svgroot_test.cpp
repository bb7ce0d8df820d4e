/*
 * Checks how svg roots get their size, scale and place in a page. The first tests load bare markup
 * and call CalcIntrinsicSize by hand; the later ones parse whole pages and let CalcSize lay them
 * out, then read the boxes. Sizing also leaves the pixels per user unit in VXRatio and VYRatio,
 * which point mapping relies on, so a test without layout must size a root and set its box before
 * it maps a point. Other tests cover which class a tag makes, nesting, and svg elements that stand
 * outside a root.
 */
#include <cmath>

#include "svg_test_util.h"

namespace {

using SvgRoot = SvgTest;

TEST_F(SvgRoot, IntrinsicSizes) {
  // W and H are the size in pixels, VX and VY the pixels per user unit.
  struct Row {
    const char16_t* Markup;
    Integer W, H;
    double VX, VY;
  };
  // With a 50 x 50 box and a viewBox of 1000 x 2000 the ratios are 50/1000 = 0.05 and 50/2000 =
  // 0.025. The default takes the smaller for both axes, slice the larger, and none keeps each axis
  // its own. A single given side finds the other through the viewBox: width 100 over 200 units is
  // 0.5, so 100 units are 50 high. In the last row 80e-9 is 80/1e9, so the oversized 1e50 counts
  // as 1e9, and nan gives no height.
  const Row rows[] = {
      {u"<svg id=s>", 300, 150, 1, 1},
      {u"<svg id=s width=50 height=50 viewBox=\"0 0 1000 2000\">", 50, 50, 0.025, 0.025},
      {u"<svg id=s width=50 height=50 viewBox=\"0 0 1000 2000\" preserveAspectRatio=\"xMinYMin slice\">", 50, 50,
       0.05, 0.05},
      {u"<svg id=s width=50 height=50 viewBox=\"0 0 1000 2000\" preserveAspectRatio=none>", 50, 50, 0.05, 0.025},
      {u"<svg id=s width=100 viewBox=\"0 0 200 100\">", 100, 50, 0.5, 0.5},
      {u"<svg id=s height=25 viewBox=\"0 0 200 100\">", 50, 25, 0.25, 0.25},
      {u"<svg id=s viewBox=\"0,0,100,50\">", 400, 200, 4, 4},  // fills the container's 400
      {u"<svg id=s viewBox=\"0 0 100 50\" style=\"display:block\">", 100, 50, 1, 1},
      {u"<svg id=s viewBox=\"0 0 0 10\">", 400, 0, 0, 0},
      {u"<svg id=s width=80 height=40>", 80, 40, 1, 1},
      {u"<svg id=s width=80 viewBox=\"0 0 1e50 nan\">", 80, 0, 80e-9, 80e-9},
  };
  for (const Row& r : rows) {
    NewDocument();
    Load(String(r.Markup) + u"</svg>");
    auto* s = As<TSVGElement>("s");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->Container());
    // No layout has run, so the width to fill is set by hand. The row with only a viewBox of 100 x
    // 50 gets 400/100 = 4 from it, hence 400 x 200.
    s->Container()->WritableBox().InnerWidth = 400;
    // Start values that no row expects, so a call that leaves them alone fails.
    Integer w = -1, h = -1;
    bool keep = false;
    EXPECT_TRUE(s->CalcIntrinsicSize(w, h, keep));
    EXPECT_TRUE(keep);
    EXPECT_EQ(w, r.W) << ToUTF8(r.Markup);
    EXPECT_EQ(h, r.H) << ToUTF8(r.Markup);
    // The tolerance is well below 80e-9, so a ratio of 0 would still fail the last row.
    EXPECT_NEAR(s->VXRatio, r.VX, 1e-9) << ToUTF8(r.Markup);
    EXPECT_NEAR(s->VYRatio, r.VY, 1e-9) << ToUTF8(r.Markup);
  }
}

TEST_F(SvgRoot, ViewBoxesAndAspect) {
  Load(u"<svg id=a viewBox=\" 1, 2 ,3 4\"></svg><svg id=b viewBox=\"5\"></svg><svg id=c viewBox=\"x y\"></svg>"
       u"<svg id=d preserveAspectRatio=\"xMidYMid slice\"></svg><svg id=e preserveAspectRatio=none></svg>"
       u"<svg id=f preserveAspectRatio=\"xMaxYMax meet\"></svg>");
  // The attribute gives x, y, width and height, while the rectangle holds edges: 1 + 3 = 4 and 2 +
  // 4 = 6. Numbers left out or unreadable count as 0.
  EXPECT_EQ(As<TSVGElement>("a")->ViewBox, (TRectF{1, 2, 4, 6}));
  EXPECT_EQ(As<TSVGElement>("b")->ViewBox, (TRectF{5, 0, 5, 0}));
  // A viewBox that yields no numbers still counts as present, so presence cannot be judged from
  // the rectangle.
  EXPECT_TRUE(As<TSVGElement>("c")->HasViewBox());
  EXPECT_EQ(As<TSVGElement>("c")->ViewBox, (TRectF{0, 0, 0, 0}));
  EXPECT_EQ(As<TSVGElement>("d")->PreserveAspect, paSlice);
  EXPECT_EQ(As<TSVGElement>("e")->PreserveAspect, paNone);
  EXPECT_EQ(As<TSVGElement>("f")->PreserveAspect, paMeet);
}

// A pointer at the centre of a 200 x 100 content box with the viewBox 10 10 20 10
// is the user point (20, 15); the drawing is centred where the ratios differ.
TEST_F(SvgRoot, PointsMapIntoUserUnits) {
  Load(u"<svg id=s width=200 height=100 viewBox=\"10 10 20 10\"></svg>"
       u"<svg id=t width=50 height=50 viewBox=\"0 0 1000 2000\"></svg>");
  // Stands in for layout. The size comes first, as the box is made from it, and CalcRects follows
  // once OuterRect is set.
  for (const char* id : {"s", "t"}) {
    auto* s = As<TSVGElement>(id);
    Integer w, h;
    bool keep;
    s->CalcIntrinsicSize(w, h, keep);
    s->WritableBox().OuterRect = {0, 0, Single(w), Single(h)};
    s->CalcRects();
  }
  // Both ratios are 10, so the point is 100/10 + 10 = 20 and 50/10 + 10 = 15; the viewBox origin
  // is added after the division.
  auto* s = As<TSVGElement>("s");
  TPointF p{100, 50};
  s->UntransformPoint(p);
  EXPECT_NEAR(p.X, 20, 1e-4);
  EXPECT_NEAR(p.Y, 15, 1e-4);
  // 25 pixels wide, 12.5 pixels on each side.
  auto* t = As<TSVGElement>("t");
  Single ox, oy;
  t->CentringOffsets(ox, oy);
  EXPECT_EQ(ox, 12.5f);
  EXPECT_EQ(oy, 0);
  // The right bottom corner of the drawing: less the offset, 25/0.025 = 1000 and 50/0.025 = 2000.
  TPointF q{12.5f + 25, 50};
  t->UntransformPoint(q);
  EXPECT_NEAR(q.X, 1000, 1e-3);
  EXPECT_NEAR(q.Y, 2000, 1e-3);
}

TEST_F(SvgRoot, TagsMakeTheirClasses) {
  Load(u"<a id=html href=x>x</a><svg id=s><g id=g><a id=sa><rect id=r /></a></g><a id=ra />"
       u"<defs id=d><linearGradient id=lg><stop id=st /></linearGradient><radialGradient id=rg />"
       u"<clipPath id=cp /><symbol id=sy /></defs><line id=l /><path id=p /><polygon id=pg />"
       u"<polyline id=pl /><ellipse id=e /><circle id=c /><use id=u /><radialelement id=re /></svg>");
  EXPECT_TRUE(As<TSVGElement>("s"));
  EXPECT_TRUE(As<TSVGGElement>("g"));
  EXPECT_TRUE(As<TSVGAElement>("sa"));
  EXPECT_TRUE(As<TSVGAElement>("ra"));
  // The same tag outside an svg must stay an ordinary html link.
  EXPECT_FALSE(E("html")->Is<TSVGBaseElement>());
  EXPECT_TRUE(As<TSVGRectElement>("r"));
  EXPECT_TRUE(As<TSVGDefsElement>("d"));
  EXPECT_TRUE(As<TSVGDefsElement>("lg"));
  EXPECT_TRUE(As<TSVGDefsElement>("rg"));
  // The exact test matters here, because Is also accepts classes derived from the base.
  EXPECT_TRUE(E("st")->IsExactly<TSVGBaseElement>());
  EXPECT_TRUE(As<TSVGClipPathElement>("cp"));
  EXPECT_TRUE(E("sy")->IsExactly<TSVGBaseElement>());
  EXPECT_TRUE(As<TSVGLineElement>("l"));
  EXPECT_TRUE(As<TSVGPathElement>("p"));
  // Polygon and polyline share one class.
  EXPECT_TRUE(E("pg")->IsExactly<TSVGPolyLineElement>());
  EXPECT_TRUE(E("pl")->IsExactly<TSVGPolyLineElement>());
  EXPECT_TRUE(E("e")->IsExactly<TSVGEllipseElement>());
  EXPECT_TRUE(As<TSVGCircleElement>("c"));
  EXPECT_TRUE(As<TSVGUseElement>("u"));
  // A tag with no class of its own falls back to the base.
  EXPECT_TRUE(E("re")->IsExactly<TSVGBaseElement>());
  // Shapes and groups find the svg root as their container.
  EXPECT_EQ(E("r")->Container(), E("s"));
  // The stop lies inside a gradient inside defs, yet its container is still the root.
  EXPECT_EQ(E("st")->Container(), E("s"));
  EXPECT_TRUE(As<TSVGElement>("s")->Is<TSVGElement>());
  EXPECT_EQ(As<TSVGElement>("s")->AbsolutePositionDelta(), 1);
}

TEST_F(SvgRoot, NestedSvgs) {
  Load(u"<svg id=outer><g><svg id=inner x=10 y=20></svg></g><svg id=child></svg></svg>");
  auto* inner = As<TSVGElement>("inner");
  Integer w, h;
  bool keep;
  inner->CalcIntrinsicSize(w, h, keep);
  EXPECT_TRUE(inner->Nested());
  // The surface offsets stay 0 although the element declares x=10 and y=20.
  EXPECT_EQ(inner->GetSurfaceLeft(), 0);
  EXPECT_EQ(inner->GetSurfaceTop(), 0);
  // Directly inside the root it is nested as well.
  auto* child = As<TSVGElement>("child");
  child->CalcIntrinsicSize(w, h, keep);
  EXPECT_TRUE(child->Nested());
  EXPECT_FALSE(As<TSVGElement>("outer")->Nested());
}

}  // namespace

namespace {

// Boxes of svg laid out in a page, as chromium sizes them (the glyph table's
// cells among them).
TEST_F(SvgRoot, LaidOutInAPage) {
  Doc->Parse(u"<html><body><div style=\"width:400px\"><div style=\"display:inline-block;width:80px;height:80px\">"
       u"<svg id=g width=50 height=50 viewBox=\"0 0 2048 2384\" style=\"margin:10px\"><path d=\"M0 0L9 9Z\"/></svg>"
       u"</div><svg id=w width=100 viewBox=\"0 0 100 50\"><rect width=10 height=10 /></svg>"
       u"<svg id=v viewBox=\"0 0 100 50\"></svg><svg id=n></svg></div></body></html>");
  Doc->CalcSize(800, 600);
  const struct {
    const char* Id;
    Single W, H;
  } rows[] = {{"g", 70, 70}, {"w", 100, 50}, {"v", 400, 200}, {"n", 300, 150}};
  for (const auto& r : rows) {
    TElement* e = E(r.Id);
    ASSERT_TRUE(e);
    // OuterRect includes the margins: g is 50 wide with 10 on each side, hence 70.
    EXPECT_EQ(e->Box().OuterRect.Right - e->Box().OuterRect.Left, r.W) << r.Id;
    EXPECT_EQ(e->Box().OuterRect.Bottom - e->Box().OuterRect.Top, r.H) << r.Id;
  }
}

// Svg elements outside an svg root take no place in the text's chain, so the
// page lays out and is freed in any order (a stray g was freed before the text
// beside it, which then unlinked itself from it).
TEST_F(SvgRoot, StrayElementsOutsideAnSvgLayOutAndGo) {
  Doc->Parse(u"<p id=p>&gt;<g><circle r=3 /></g>x<rect width=10 height=10 />y</p><p><svg><g><rect /></g></svg></p>");
  Doc->CalcSize(800, 600);
  // The second, much narrower layout has to rebuild the lines over those of the first.
  Doc->CalcSize(37, 600);
  Integer blocks = 0;
  for (THtLineBlock* b = E("p")->SelfFlow()->FirstBlock; b; b = b->NextBlock) {
    EXPECT_TRUE(b->E->IsText());
    ++blocks;
  }
  // Without this an empty chain would pass, as the loop would check nothing.
  EXPECT_GT(blocks, 0);
  // Frees the page within the test; nothing after this may use Doc.
  Doc.reset();
}

}  // namespace

namespace {

// A zoomed page scales svg boxes once: sizes from attributes, from the viewBox
// and the default size alike (chromium's boxes under zoom: 2).
TEST_F(SvgRoot, ZoomScalesBoxesOnce) {
  // Expected sizes are the unzoomed ones times 2. For h, height 20 gives width 20 * 100/50 = 40,
  // so 80 x 40; scaling twice would give 160 x 80.
  Doc->Parse(u"<html><body><div style=\"zoom:2;width:400px\">"
             u"<svg id=a width=50 height=25 viewBox=\"0 0 100 50\"></svg>"
             u"<svg id=h height=20 viewBox=\"0 0 100 50\"></svg>"
             u"<svg id=n></svg></div></body></html>");
  Doc->CalcSize(1600, 600);
  const struct {
    const char* Id;
    Single W, H;
  } rows[] = {{"a", 100, 50}, {"h", 80, 40}, {"n", 600, 300}};
  for (const auto& r : rows) {
    TElement* e = E(r.Id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Box().OuterRect.Right - e->Box().OuterRect.Left, r.W) << r.Id;
    EXPECT_EQ(e->Box().OuterRect.Bottom - e->Box().OuterRect.Top, r.H) << r.Id;
  }
}

}  // namespace
