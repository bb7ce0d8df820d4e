#include <cmath>

#include "draw/canvas.h"
#include "svg_test_util.h"

namespace {

using SvgShapes = SvgTest;

struct Probe {
  Single X, Y;
  bool Hit;
};

// Paints every shape of the page once (so rects know their boxes), then asks
// each probe of a shape.
class SvgHits : public SvgTest {
 protected:
  void Paint() {
    BeginScene(200, 200);
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TSVGBaseElement*>(n)) {
        e->CalcTransformMatrix(0, 0);
        e->DrawInline(nullptr, THtDrawInfo{});
      }
    Canvas->EndScene();
  }
  void Expect(const char* Id, std::initializer_list<Probe> Probes) {
    TElement* e = E(Id);
    ASSERT_TRUE(e) << Id;
    for (const Probe& p : Probes)
      EXPECT_EQ(e->HitTestLineBlocks(p.X, p.Y, 0, 0, false, false), p.Hit) << Id << " at " << p.X << "," << p.Y;
  }
};

TEST_F(SvgHits, Rects) {
  Load(u"<svg><rect id=r x=10 y=20 width=30 height=40 />"
       u"<rect id=band x=100 y=100 width=50 height=50 fill=none stroke=red stroke-width=4 />"
       u"<rect id=moved x=0 y=0 width=10 height=10 transform=\"translate(50 0)\" /></svg>");
  Paint();
  EXPECT_EQ(E("r")->Box().OuterRect, (TRectF{10, 20, 40, 60}));
  Expect("r", {{10, 20, true}, {39.9f, 59.9f, true}, {40, 30, false}, {9.9f, 30, false}});
  // Unfilled: the stroke band, 2 units either side of the edges.
  Expect("band", {{98, 120, true}, {101.9f, 120, true}, {102, 120, false}, {125, 125, false}, {151.9f, 125, true}});
  // The own transform moves the box.
  Expect("moved", {{55, 5, true}, {5, 5, false}});
  // Outside and display none never hit.
  EXPECT_FALSE(E("r")->HitTestLineBlocks(15, 25, 0, 0, false, true));
}

TEST_F(SvgHits, EllipsesAndCircles) {
  Load(u"<svg><circle id=c cx=50 cy=50 r=10 /><ellipse id=e cx=100 cy=50 rx=20 ry=10 fill=none stroke=red "
       u"stroke-width=2 /><circle id=flat cx=10 cy=10 r=0 /></svg>");
  Paint();
  EXPECT_EQ(E("c")->Box().OuterRect, (TRectF{40, 40, 60, 60}));
  Expect("c", {{50, 59, true}, {58, 58, false}, {50, 50, true}});
  Expect("e", {{120.5f, 50, true}, {100, 50, false}, {100, 40.5f, true}, {122, 50, false}});
}

TEST_F(SvgHits, Lines) {
  Load(u"<svg><line id=l x1=0 y1=0 x2=100 y2=0 /><line id=d x1=0 y1=0 x2=100 y2=100 stroke=red "
       u"stroke-width=10 /></svg>");
  // The box of a flat segment grows across it only.
  Expect("l", {{50, 1, true}, {50, 3, false}, {0, 0, true}, {-1, 0, false}});
  // Half the stroke width each side, where the stroke paints.
  Expect("d", {{50, 50, true}, {50, 56, true}, {50, 58, false}, {50, 65, false}, {0, 90, false}});
}

TEST(SvgSegment, PointNearSegment) {
  EXPECT_TRUE(PointNearSegment(0, 0, 100, 0, 50, 1, 4));
  EXPECT_FALSE(PointNearSegment(0, 0, 100, 0, 50, 3, 4));
  EXPECT_TRUE(PointNearSegment(0, 0, 0, 0, 1, 1, 4));
  // A huge tolerance grows the box at once.
  EXPECT_TRUE(PointNearSegment(0, 0, 1, 1, 1e8f, 0, 3e8f));
  EXPECT_FALSE(PointNearSegment(0, 0, 100, 100, 90, 10, 4));
  // A slanted band is as wide as a flat one: Tol across, half each side.
  EXPECT_TRUE(PointNearSegment(0, 0, 100, 100, 50, 52.5f, 4));
  EXPECT_FALSE(PointNearSegment(0, 0, 100, 100, 50, 53.5f, 4));
}

TEST_F(SvgHits, PathsFillAndStroke) {
  // Two nested squares: even-odd leaves a hole, nonzero does not.
  const String squares = u"M0 0H100V100H0Z M25 25H75V75H25Z";
  Load(u"<svg><path id=nz d=\"" + squares + u"\" /><path id=eo fill-rule=evenodd d=\"" + squares +
       u"\" /><path id=line d=\"M0 150H100\" fill=none stroke=red stroke-width=6 /></svg>");
  Paint();
  EXPECT_EQ(E("nz")->Box().OuterRect, (TRectF{0, 0, 100, 100}));
  Expect("nz", {{50, 50, true}, {10, 10, true}, {101, 50, false}});
  Expect("eo", {{50, 50, false}, {10, 10, true}});
  Expect("line", {{50, 152, true}, {50, 154, false}, {50, 147.5f, true}});
}

// A repeated test at the same point answers from the cache only while nothing
// changed; Outside and display none are answered first.
TEST_F(SvgHits, PathHitCacheFollowsChanges) {
  Load(u"<svg><path id=p d=\"M0 0H10V10H0Z\" /></svg>");
  auto* p = As<TSVGPathElement>("p");
  Paint();
  EXPECT_TRUE(p->HitTestLineBlocks(5, 5, 0, 0, false, false));
  EXPECT_FALSE(p->HitTestLineBlocks(5, 5, 0, 0, false, true));
  p->SetAttribute(u"d", u"M20 20H30V30H20Z");
  EXPECT_FALSE(p->HitTestLineBlocks(5, 5, 0, 0, false, false));
  EXPECT_TRUE(p->HitTestLineBlocks(25, 25, 0, 0, false, false));
  p->SetAttribute(u"fill", u"none");
  Doc->CalcStyle(Doc->Styles.get());
  EXPECT_FALSE(p->HitTestLineBlocks(25, 25, 0, 0, false, false));
  EXPECT_TRUE(p->HitTestLineBlocks(20, 25, 0, 0, false, false));  // on the outline
}

TEST_F(SvgShapes, PolylinesAndPolygons) {
  Load(u"<svg><polygon id=pg points=\"0,0 10,0 10,10\" /><polyline id=pl points=\"0,0 10,0 10,10\" />"
       u"<polygon id=empty points=\"\" /></svg>");
  auto* pg = As<TSVGPolyLineElement>("pg");
  auto* pl = As<TSVGPolyLineElement>("pl");
  ASSERT_TRUE(pg && pl && pg->BasePath && pl->BasePath);
  EXPECT_EQ(pg->BasePath->AsString(), u"M0 0L10 0L10 10Z");
  EXPECT_EQ(pl->BasePath->AsString(), u"M0 0L10 0L10 10");
  EXPECT_EQ(pg->Box().OuterRect, (TRectF{0, 0, 10, 10}));
  EXPECT_FALSE(As<TSVGPolyLineElement>("empty")->BasePath);
}

TEST_F(SvgShapes, BadPathDataKeepsWhatCameBefore) {
  Load(u"<svg><path id=p d=\"M0 0L10 0X20 20L5 5\" /><path id=q d=\"M1e39 0L nan 3\" /></svg><p id=after>x</p>");
  auto* p = As<TSVGPathElement>("p");
  ASSERT_TRUE(p && p->Path());
  EXPECT_EQ(p->Path()->AsString(), u"M0 0L10 0");
  EXPECT_TRUE(E("after"));  // the page goes on
  auto* q = As<TSVGPathElement>("q");
  ASSERT_TRUE(q && q->Path());
  for (Single v :
       {q->Box().OuterRect.Left, q->Box().OuterRect.Top, q->Box().OuterRect.Right, q->Box().OuterRect.Bottom})
    EXPECT_TRUE(std::isfinite(v));
}

TEST_F(SvgShapes, FillRuleChangesRebuildThePath) {
  Load(u"<svg><path id=p d=\"M0 0H10V10Z\" class=eo /></svg>", u".eo {fill-rule: evenodd}");
  auto* p = As<TSVGPathElement>("p");
  ASSERT_TRUE(p && p->Path());
  EXPECT_FALSE(p->Path()->FillModeWinding());
  p->RemoveClass(u"eo");
  Doc->RecalcStyles();
  EXPECT_TRUE(p->Path()->FillModeWinding());
}

// A page keeps the box of each path from its parse and builds the outline only
// for the paths painted or hit: a glyph table of 49,000 outlines holds the data
// of those never shown once.
TEST_F(SvgHits, OutlinesAreBuiltWhenFirstPaintedOrHit) {
  Load(u"<svg width=300 height=100><path id=a d=\"M0 0H10V10H0Z\" /><path id=b d=\"M20 0H30V10H20Z\" />"
       u"<path id=far d=\"M0 1000H10V1010H0Z\" /><path id=none d=\"\" /></svg>");
  auto* a = As<TSVGPathElement>("a");
  auto* b = As<TSVGPathElement>("b");
  auto* far = As<TSVGPathElement>("far");
  ASSERT_TRUE(a && b && far);
  for (auto* p : {a, b, far}) EXPECT_FALSE(p->BasePath);
  EXPECT_EQ(far->Box().OuterRect, (TRectF{0, 1000, 10, 1010}));
  TRectF r;
  EXPECT_TRUE(far->UserBounds(r));
  EXPECT_FALSE(As<TSVGPathElement>("none")->UserBounds(r));
  EXPECT_TRUE(b->HitTestLineBlocks(25, 5, 0, 0, false, false));
  EXPECT_TRUE(b->BasePath);
  EXPECT_FALSE(a->BasePath);
  Paint();
  EXPECT_TRUE(a->BasePath);
  EXPECT_FALSE(far->BasePath);  // out of the view
}

TEST_F(SvgShapes, ClipOutlines) {
  Load(u"<svg><rect id=r x=1 y=2 width=3 height=4 /><rect id=rr x=1 y=2 width=3 height=4 rx=1 ry=1 /><rect id=rx x=1 y=2 width=3 height=4 rx=1 />"
       u"<circle id=c cx=10 cy=10 r=5 /><path id=p d=\"M0 0H5\" /><line id=l x2=5 /></svg>");
  auto outline = [&](const char* Id) {
    THtCustomPath path;
    As<TSVGBaseElement>(Id)->AddToPath(&path);
    return path.AsString();
  };
  EXPECT_EQ(outline("r"), u"M1 2L4 2L4 6L1 6Z");
  EXPECT_NE(outline("rr"), outline("r"));
  EXPECT_EQ(outline("rx"), outline("rr"));  // ry left out takes rx
  TRectF b;
  THtCustomPath circle;
  As<TSVGBaseElement>("c")->AddToPath(&circle);
  circle.GetBounds(b, nullptr);
  EXPECT_EQ(b, (TRectF{5, 5, 15, 15}));
  EXPECT_EQ(outline("p"), u"M0 0L5 0");
  EXPECT_EQ(outline("l"), u"");
}

}  // namespace
