#include <cmath>

#include "draw/canvas.h"
#include "svg_test_util.h"

namespace {

using SvgPaint = SvgTest;

TEST_F(SvgPaint, FillColours) {
  struct Row {
    const char16_t* Attrs;
    Single Factor;
    Cardinal Color;
    bool HasFill;
  };
  const Row rows[] = {
      {u"", 1, 0xFF000000, true},  // no fill declared: black
      {u"fill=none", 1, 0, false},
      {u"fill=#00000000", 1, 0, false},  // declared transparent black
      {u"fill=red fill-opacity=.5", 1, 0x80FF0000, true},
      {u"fill=red", 0.5, 0x80FF0000, true},
      {u"fill=red opacity=.5", 0.5, 0x80FF0000, true},  // the factor carries the opacity once
      {u"fill=red opacity=0", 1, 0xFFFF0000, false},     // an invisible element is not hit
      {u"fill=red fill-opacity=0", 1, 0x00FF0000, false},
      {u"fill=url(#nothing)", 1, 0, true},
      {u"fill='url(#nothing) red' fill-opacity=.5", 1, 0x80FF0000, true},  // the colour after a url naming nothing
      {u"fill='url(#p) #00ff00'", 1, 0xFF00FF00, true},                     // a shape is no paint server
      {u"fill='url(#nothing) none'", 1, 0, true},
  };
  for (const Row& r : rows) {
    NewDocument();
    Load(u"<svg><path id=p d=M0,0h10v10z " + String(r.Attrs) + u" /></svg>");
    auto* p = As<TSVGPathElement>("p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetFillColor(r.Factor), r.Color) << ToUTF8(r.Attrs);
    EXPECT_EQ(p->HasFill(), r.HasFill) << ToUTF8(r.Attrs);
  }
}

TEST_F(SvgPaint, StrokePens) {
  struct Row {
    const char16_t* Attrs;
    bool Pen;  // GetStrokePen gives one
    Cardinal Color;
    Single Width;
    bool HasStroke;
  };
  const Row rows[] = {
      {u"", false, 0, 0, false},
      {u"stroke=red", true, 0xFFFF0000, 1, false},  // paints one unit, hits as no stroke
      {u"stroke=red stroke-width=4", true, 0xFFFF0000, 4, true},
      {u"stroke=red stroke-width=0", true, 0xFFFF0000, 1, false},
      {u"stroke=red stroke-width=4 stroke-opacity=0", false, 0, 0, false},
      {u"stroke=red stroke-width=4 stroke-opacity=.5", true, 0x80FF0000, 4, true},
      {u"stroke=none stroke-width=4", false, 0, 0, false},
      {u"stroke=red stroke-width=-3", true, 0xFFFF0000, 1, true},
  };
  for (const Row& r : rows) {
    NewDocument();
    Load(u"<svg><path id=p d=M0,0h10 " + String(r.Attrs) + u" /></svg>");
    auto* p = As<TSVGPathElement>("p");
    ASSERT_TRUE(p);
    THtPen* pen = p->GetStrokePen(1, {});
    EXPECT_EQ(pen != nullptr, r.Pen) << ToUTF8(r.Attrs);
    if (pen && r.Pen) {
      EXPECT_EQ(pen->Color(), r.Color) << ToUTF8(r.Attrs);
      EXPECT_EQ(pen->Width(), r.Width) << ToUTF8(r.Attrs);
    }
    EXPECT_EQ(p->HasStroke(), r.HasStroke) << ToUTF8(r.Attrs);
  }
}

TEST_F(SvgPaint, PenJoinsCapsAndDashes) {
  Load(u"<svg><path id=p d=M0,0h10 stroke=red stroke-width=2 stroke-linejoin=round stroke-linecap=square "
       u"stroke-dasharray=\"4 2\" style=\"stroke-dashoffset: 3\" />"
       u"<path id=odd d=M0,0h10 stroke=red stroke-dasharray=3 />"
       u"<path id=zero d=M0,0h10 stroke=red stroke-dasharray=\"0 0\" />"
       u"<path id=neg d=M0,0h10 stroke=red stroke-dasharray=\"5 -1\" /></svg>");
  THtPen* pen = As<TSVGPathElement>("p")->GetStrokePen(0.5f, {});
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->Color(), 0x80FF0000u);
  EXPECT_EQ(pen->LineJoin(), ljRound);
  EXPECT_EQ(pen->LineCap(), lcSquare);
  EXPECT_EQ(pen->DashOffset(), 1.5);  // in widths, like the dashes
  EXPECT_EQ(pen->Dashes, (TSingleArray{2, 1}));  // stored divided by the width
  // An odd pattern repeats to an even one; one with no length or a negative
  // length strokes solid.
  EXPECT_EQ(As<TSVGPathElement>("odd")->GetStrokePen(1, {})->Dashes, (TSingleArray{3, 3}));
  EXPECT_TRUE(As<TSVGPathElement>("zero")->GetStrokePen(1, {})->Dashes.empty());
  EXPECT_TRUE(As<TSVGPathElement>("neg")->GetStrokePen(1, {})->Dashes.empty());
}

// A path whose bounds are (10, 20) - (110, 70) filled by the gradient g.
String GradientPage(const String& Gradient) {
  return u"<svg><defs>" + Gradient + u"</defs><path id=p d=\"M10 20h100v50h-100z\" fill=url(#g) /></svg>";
}

// Bounding-box units: the line in the unit square, mapped onto the box (10, 20,
// 100 x 50) by the brush's matrix; user-space units: the line as written.
TEST_F(SvgPaint, LinearGradients) {
  struct Row {
    const char16_t* Gradient;
    TRectF Line;
    Single Angle;
    bool Box;
  };
  const Row rows[] = {
      // No coordinates: left to right across the box.
      {u"<linearGradient id=g></linearGradient>", {0, 0, 1, 0}, 90, true},
      // A vector of no length paints the last stop.
      {u"<linearGradient id=g x2=0></linearGradient>", {0, 0, 1, 0}, 90, true},
      {u"<linearGradient id=g x1=0% x2=100% y1=0 y2=0></linearGradient>", {0, 0, 1, 0}, 90, true},
      {u"<linearGradient id=g x1=0 y1=0 x2=0 y2=1></linearGradient>", {0, 0, 0, 1}, 180, true},
      {u"<linearGradient id=g x1=0 y1=0 x2=1 y2=1></linearGradient>", {0, 0, 1, 1}, 135, true},
      {u"<linearGradient id=g gradientUnits=userSpaceOnUse x1=5 y1=6 x2=50 y2=6></linearGradient>",
       {5, 6, 50, 6},
       90,
       false},
  };
  for (const Row& r : rows) {
    NewDocument();
    Load(GradientPage(r.Gradient));
    auto* p = As<TSVGPathElement>("p");
    ASSERT_TRUE(p);
    const TRectF fill{1, 2, 3, 4};
    std::unique_ptr<THtBrush> b(p->GetFillBrush(1, fill));
    ASSERT_TRUE(b) << ToUTF8(r.Gradient);
    EXPECT_EQ(b->Kind, hbGradient);
    EXPECT_EQ(b->GradientRect, r.Line) << ToUTF8(r.Gradient);
    EXPECT_NEAR(b->Angle, r.Angle, 1e-4) << ToUTF8(r.Gradient);
    EXPECT_EQ(b->FillRect, fill);
    EXPECT_EQ(b->Spread, gsPad);
    ASSERT_EQ(b->Matrix != nullptr, r.Box) << ToUTF8(r.Gradient);
    if (r.Box) {
      const THtMatrixData& m = b->Matrix->Matrix;
      EXPECT_EQ(std::vector<Single>({m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}),
                std::vector<Single>({100, 0, 0, 50, 10, 20}));
    }
  }
}

// The gradient's own transform comes before the box; spreadMethod and the
// attributes an href names carry over.
TEST_F(SvgPaint, RadialGradients) {
  Load(GradientPage(u"<radialGradient id=base cx=50% cy=50% r=50% gradientTransform=\"scale(2,1)\" "
                    u"spreadMethod=reflect><stop offset=0 stop-color=red /><stop offset=1 stop-color=blue />"
                    u"</radialGradient><radialGradient id=g href=#base fx=10%></radialGradient>"));
  std::unique_ptr<THtBrush> b(As<TSVGPathElement>("p")->GetFillBrush(1, {}));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Kind, hbRadial);
  EXPECT_EQ(std::vector<Single>({b->CX, b->CY, b->FX, b->FY, b->Radius}),
            std::vector<Single>({0.5f, 0.5f, 0.1f, 0.5f, 0.5f}));  // fy absent: cy
  ASSERT_TRUE(b->Matrix);
  const THtMatrixData& m = b->Matrix->Matrix;
  EXPECT_EQ(std::vector<Single>({m.m11, m.m22, m.dx, m.dy}), std::vector<Single>({200, 50, 10, 20}));
  EXPECT_EQ(b->Spread, gsReflect);
  EXPECT_EQ(b->GradientColors, (TCardinalArray{0xFFFF0000, 0xFF0000FF}));
}

TEST_F(SvgPaint, GradientStops) {
  // Offsets as percentages, numbers and lengths; a stop never before the one
  // ahead of it; a stop without offset at 0 (so at the one ahead) and without a
  // colour black; stops from the gradient an href names when the gradient has
  // none of its own; the fill opacity scales them.
  Load(u"<svg><defs><linearGradient id=base><stop offset=\"50%\" stop-color=red />"
       u"<stop offset=0.75 stop-color=lime stop-opacity=.5 /><stop offset=0.6 stop-color=blue />"
       u"<stop /></linearGradient>"
       u"<linearGradient id=g xlink:href=#base x1=0 x2=1></linearGradient>"
       u"<linearGradient id=own xlink:href=#base><stop offset=0.2 stop-color=white /></linearGradient>"
       u"</defs><path id=p d=\"M10 20h100v50h-100z\" fill=url(#g) fill-opacity=.5 />"
       u"<path id=q d=\"M10 20h100v50h-100z\" fill=url(#own) /></svg>");
  std::unique_ptr<THtBrush> b(As<TSVGPathElement>("p")->GetFillBrush(1, {}));
  ASSERT_TRUE(b);
  // Four stops of base, then the closing stop at 1.
  EXPECT_EQ(b->GradientPositions, (TSingleArray{0.5f, 0.75f, 0.75f, 0.75f, 1}));
  EXPECT_EQ(b->GradientColors, (TCardinalArray{0x80FF0000u, 0x4000FF00u, 0x800000FFu, 0x80000000u, 0x80000000u}));
  std::unique_ptr<THtBrush> own(As<TSVGPathElement>("q")->GetFillBrush(1, {}));
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GradientColors, (TCardinalArray{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST_F(SvgPaint, MissingOrRootlessServersPaintNoFill) {
  Load(u"<svg><path id=p d=M0,0h10v10z fill=url(#none) /></svg><path id=outside fill=url(#g) />");
  EXPECT_EQ(As<TSVGPathElement>("p")->GetFillBrush(1, {}), nullptr);
  EXPECT_EQ(As<TSVGPathElement>("outside")->GetFillBrush(1, {}), nullptr);
}

TEST_F(SvgPaint, TransformLists) {
  struct Row {
    const char16_t* Text;
    bool Made;
    TPointF From, To;
  };
  const Row rows[] = {
      {u"", false, {}, {}},
      {u"skew(10)", true, {1, 1}, {1, 1}},  // ignored functions: the identity
      {u"skewX(10)", false, {}, {}},       // not a function the list knows
      {u"scale(2,1)", true, {3, 3}, {6, 3}},
      {u"rotate(0)", true, {3, 3}, {3, 3}},
      {u"translate(10 20) scale(2)", true, {1, 1}, {12, 22}},
      {u"rotate(90)", true, {1, 0}, {0, 1}},
      {u"rotate(90 10 10)", true, {10, 10}, {10, 10}},
      {u"matrix(1,0,0,1,5,5) translate(10)", true, {0, 0}, {15, 5}},
      {u"scale(1e30)", false, {}, {}},
      {u"translate(nan)", true, {1, 1}, {1, 1}},
  };
  for (const Row& r : rows) {
    std::unique_ptr<THtCustomMatrix> m(TSVGBaseElement::ParseTransformMatrix(r.Text));
    EXPECT_EQ(m != nullptr, r.Made) << ToUTF8(r.Text);
    if (!m || !r.Made) continue;
    const TPointF p = m->TransformPoint(r.From);
    EXPECT_NEAR(p.X, r.To.X, 1e-4) << ToUTF8(r.Text);
    EXPECT_NEAR(p.Y, r.To.Y, 1e-4) << ToUTF8(r.Text);
  }
}

TEST_F(SvgPaint, ClipPathsAreFoundAndForgotten) {
  Load(u"<svg><defs><clipPath id=c1><rect width=10 height=10 /></clipPath></defs>"
       u"<path id=p d=M0,0h10 clip-path=url(#c1) /><path id=q d=M0,0h10 style=\"clip-path: url(#c1)\" /></svg>");
  auto* p = As<TSVGPathElement>("p");
  TElement* clip = E("c1");
  ASSERT_TRUE(clip && clip->Is<TSVGClipPathElement>());
  EXPECT_EQ(p->FClipPathId, u"c1");
  EXPECT_EQ(p->ClipPathNode(), clip);
  EXPECT_EQ(As<TSVGPathElement>("q")->ClipPathNode(), clip);
  // The clip element goes: the reference reads nil instead of dangling.
  clip->Parent()->DeleteChild(clip);
  EXPECT_EQ(p->ClipPathNode(), nullptr);
  EXPECT_FALSE(p->BeginClip());
}

// A visibility attribute hides what it is on and what inherits it (LibreOffice
// writes its slides in a hidden group that its script shows).
TEST_F(SvgPaint, VisibilityAttributeHides) {
  struct Row {
    const char16_t* Markup;
    bool Painted;
  } const rows[] = {
      {u"<rect width=20 height=20 fill=red visibility=hidden />", false},
      {u"<g visibility=hidden><rect width=20 height=20 fill=red /></g>", false},
      {u"<g><rect width=20 height=20 fill=red /></g>", true},
  };
  for (const Row& r : rows) {
    Page(u"<svg width=40 height=40>" + String(r.Markup) + u"</svg>", 40, 40);
    EXPECT_EQ((Pixel(10, 10) & 0xFFFFFF) == 0xFF0000, r.Painted) << ToUTF8(r.Markup);
  }
}

}  // namespace
