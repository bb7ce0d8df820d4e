// Transforms, positions, scrolling, in-view tests and hit testing of elements
// whose boxes are set by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>

#include "draw/canvas.h"
#include "draw/matrix.h"
#include "render_test_util.h"

namespace {

class Geometry : public RenderTest {
 protected:
  // Sets the margin box relative to the element's origin.
  static void Box(TElement* X, Single L, Single T, Single R, Single B) {
    X->WritableBox().OuterRect = {L, T, R, B};
    X->CalcRects();
  }
  // Every element counts as painted, as after a first paint.
  void MarkDrawn() {
    Walk(Doc.get(), [](TElement* e) { e->Flags.Include(efDrawn); });
  }
  // The element a walker finds under a document point: from the root down
  // through the last child element (text aside) that answers the hit test, the
  // point taken through each transform on the way as the hit test does.
  TElement* ElementAt(Single X, Single Y) {
    TElement* at = nullptr;
    TElement* e = Doc.get();
    TPointF p{X, Y};
    for (;;) {
      TElement* next = nullptr;
      for (THtNode* c : e->Children()) {
        auto* ce = dynamic_cast<TElement*>(c);
        if (ce && !ce->IsText() && ce->HitTest(p.X, p.Y, false, false)) next = ce;
      }
      if (!next) return at;
      at = e = next;
      e->UntransformPoint(p);
    }
  }
  // html and body take the whole 400 x 400 window.
  void Page(const String& Html, const String& Css) {
    Doc = std::make_unique<TRecordingDocument>();
    Load(u"<body id=body>" + Html + u"</body>", u"html,body{margin:0;padding:0;border:0}" + Css);
    Box(Doc.get(), 0, 0, 400, 400);
    TElement* body = E("body");
    Box(body->GetParent(), 0, 0, 400, 400);
    Box(body, 0, 0, 400, 400);
  }
};

bool Near(TPointF A, TPointF B) { return std::fabs(A.X - B.X) < 1e-3 && std::fabs(A.Y - B.Y) < 1e-3; }

// Each transform mapped onto points of a box placed at (0, 0): where the box's
// points land, and back again through UntransformPoint.
TEST_F(Geometry, TransformFunctionsMapPoints) {
  struct Case {
    const char* Css;
    TRectF Box;
    TPointF From, To;
  } cases[] = {
      // rotate(90deg) about the centre keeps the centre and turns the corner.
      {"transform:rotate(90deg)", {0, 0, 100, 50}, {50, 25}, {50, 25}},
      {"transform:rotate(90deg)", {0, 0, 100, 50}, {0, 0}, {75, -25}},
      // translate percentages are of the border box.
      {"transform:translate(50%,0)", {0, 0, 200, 50}, {0, 0}, {100, 0}},
      {"transform:translateY(10%)", {0, 0, 200, 50}, {0, 0}, {0, 5}},
      // the functions apply right to left: rotate first, then translate.
      {"transform:translate(10px,0) rotate(90deg);transform-origin:0 0", {0, 0, 100, 100}, {10, 0}, {10, 10}},
      {"transform:scale(2);transform-origin:left top", {0, 0, 100, 100}, {10, 20}, {20, 40}},
      {"transform:rotate(90deg);transform-origin:left top", {0, 0, 100, 50}, {100, 0}, {0, 100}},
      {"transform:matrix(1,0,0,1,5,7)", {0, 0, 10, 10}, {1, 1}, {6, 8}},
      // rotateX turns into a vertical scale by cos(angle) about the centre.
      {"transform:rotateX(60deg)", {0, 0, 100, 100}, {0, 0}, {0, 25}},
      // skew and translateZ leave the box as it is.
      {"transform:skew(30deg) translateZ(5px)", {0, 0, 100, 100}, {3, 4}, {3, 4}},
  };
  for (const Case& c : cases) {
    Page(u"<div id=x></div>", u"#x{" + UTF8ToString(c.Css) + u"}");
    TElement* x = E("x");
    Box(x, c.Box.Left, c.Box.Top, c.Box.Right, c.Box.Bottom);
    ASSERT_TRUE(x->CalcTransformMatrix(0, 0)) << c.Css;
    ASSERT_TRUE(x->M()) << c.Css;
    const TPointF to = x->M()->TransformPoint(c.From);
    EXPECT_TRUE(Near(to, c.To)) << c.Css << " gives " << to.X << "," << to.Y;
    TPointF back = to;
    x->UntransformPoint(back);
    EXPECT_TRUE(Near(back, c.From)) << c.Css;
  }
}

TEST_F(Geometry, ZeroScalesAndRemovedTransforms) {
  Page(u"<div id=a></div><div id=b class=t></div>", u"#a{transform:scale(0)} .t{transform:scaleX(0)}");
  TElement* a = E("a");
  TElement* b = E("b");
  Box(a, 0, 0, 100, 100);
  Box(b, 0, 0, 100, 100);
  EXPECT_FALSE(a->CalcTransformMatrix(0, 0));  // not painted
  EXPECT_TRUE(b->CalcTransformMatrix(0, 0));   // painted, degenerate
  ASSERT_TRUE(b->M());
  EXPECT_NEAR(b->M()->TransformPoint({100, 0}).X, 50, 1e-4);

  // Without a transform there are no matrices; taking it away frees both.
  THtCanvas surface;
  Doc->Surface.reset(&surface);
  b->BeginTransform(0, 0);
  b->EndTransform();
  EXPECT_TRUE(b->M() && b->MJoint());
  EXPECT_EQ(surface.StateStackIndex(), -1);
  b->RemoveClass(u"t");
  Doc->RecalcStyles();
  ASSERT_FALSE(b->Style()->HasTransform());
  b->BeginTransform(0, 0);
  EXPECT_FALSE(b->M());
  EXPECT_FALSE(b->MJoint());
  static_cast<void>(Doc->Surface.release());
}

// The identity transform saves no surface state and keeps no joint matrix;
// nested transforms accumulate in MJoint.
TEST_F(Geometry, BeginTransformAppliesAndJoins) {
  Page(u"<div id=a><div id=b></div></div><div id=c></div>",
       u"#a{transform:translate(10px,20px)} #b{transform:scale(2);transform-origin:0 0}"
       u" #c{transform:translate(0,0)}");
  TElement* a = E("a");
  TElement* b = E("b");
  TElement* c = E("c");
  Box(a, 0, 0, 100, 100);
  Box(b, 0, 0, 50, 50);
  Box(c, 0, 0, 50, 50);
  THtCanvas surface;
  Doc->Surface.reset(&surface);
  ASSERT_TRUE(a->BeginTransform(0, 0));
  EXPECT_EQ(surface.StateStackIndex(), 0);
  EXPECT_NEAR(surface.CurrentMatrix()->dx, 10, 1e-4);
  ASSERT_TRUE(b->BeginTransform(0, 0));
  ASSERT_TRUE(b->MJoint());
  const TPointF p = b->MJoint()->TransformPoint({5, 5});
  EXPECT_TRUE(Near(p, {20, 30})) << p.X << "," << p.Y;  // scale, then translate
  EXPECT_TRUE(Near(b->ApplyParentTransform({1, 1}), {11, 21}));
  b->EndTransform();
  a->EndTransform();
  EXPECT_EQ(surface.StateStackIndex(), -1);
  ASSERT_TRUE(c->BeginTransform(0, 0));
  EXPECT_FALSE(c->MJoint());
  EXPECT_EQ(surface.StateStackIndex(), -1);
  c->EndTransform();
  EXPECT_EQ(surface.StateStackIndex(), -1);
  static_cast<void>(Doc->Surface.release());
}

// Queries map through the inverse of a copy: a singular M stays as it was.
TEST_F(Geometry, QueriesNeverChangeTheMatrix) {
  Page(u"<div id=a><div id=b></div></div>", u"#a{transform:scaleX(0)}");
  TElement* a = E("a");
  Box(a, 0, 0, 100, 100);
  Box(E("b"), 0, 0, 100, 100);
  MarkDrawn();
  ASSERT_TRUE(a->CalcTransformMatrix(0, 0));
  const THtMatrixData before = a->M()->Matrix;
  TPointF p{10, 10};
  a->UntransformPoint(p);
  a->InverseTransformPoint(p);
  EXPECT_EQ(ElementAt(10, 10), E("body"));  // nothing of a collapsed box is hit
  EXPECT_EQ(std::memcmp(&before, &a->M()->Matrix, sizeof before), 0);
  EXPECT_FALSE(a->M()->IsIdentity());
}

// Huge, tiny and non-finite values give no NaN and raise nothing.
TEST_F(Geometry, HostileTransforms) {
  const char* css[] = {"matrix(1e30,0,0,1e30,1e30,1e30)", "scale(1e-9)", "rotate(1e30deg)",
                       "translate(1e30px,-1e30px)", "scale(1e20)", "matrix(0,0,0,0,0,0)"};
  for (const char* t : css) {
    Page(u"<div id=a><div id=b></div></div>", u"#a{transform:" + UTF8ToString(t) + u"}");
    TElement* a = E("a");
    Box(a, 0, 0, 100, 100);
    Box(E("b"), 0, 0, 50, 50);
    MarkDrawn();
    THtCanvas surface;
    Doc->Surface.reset(&surface);
    const bool ok = a->BeginTransform(0, 0);
    if (ok) a->EndTransform();
    EXPECT_EQ(surface.StateStackIndex(), -1) << t;
    for (TElement* e : {a, E("b")}) {
      const TRectF r = e->GetBoundingClientRect();
      EXPECT_TRUE(std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom))
          << t;
    }
    for (Single x : {-1e30f, 5.0f, 1e30f}) EXPECT_NO_THROW(Doc->HitTest(x, x, false, false)) << t;
    static_cast<void>(Doc->Surface.release());
  }
}

TEST_F(Geometry, PositionsByKind) {
  Page(u"<div id=rel><div id=abs></div><div id=stat></div></div><div id=fix></div><div id=run></div>",
       u"#rel{position:relative;border:5px solid} #abs{position:absolute;left:10px;top:3px}"
       u" #fix{position:fixed} #run{position:running(heading)}");
  TElement* rel = E("rel");
  Box(rel, 100, 50, 300, 200);  // in the body's content box
  Box(E("abs"), 10, 3, 60, 33);
  Box(E("stat"), 0, 0, 190, 20);
  Doc->FDocOffsetX = -7;
  Doc->FDocOffsetY = -30;
  Doc->PageMargins[0] = 40;
  Doc->PageMargins[3] = 12;
  EXPECT_FLOAT_EQ(rel->GetRealLeft(), 0);
  // The absolute box's origin is its container's padding box: 100 + 5.
  EXPECT_FLOAT_EQ(E("abs")->GetRealLeft(), 105);
  EXPECT_FLOAT_EQ(E("abs")->GetRealTop(), 55);
  // A static child's origin is the container's content box.
  EXPECT_FLOAT_EQ(E("stat")->GetRealLeft(), 105);
  EXPECT_FLOAT_EQ(E("stat")->GetRealTop(), 55);
  EXPECT_FLOAT_EQ(E("fix")->GetRealLeft(), 7);
  EXPECT_FLOAT_EQ(E("fix")->GetRealTop(), 30);
  EXPECT_FLOAT_EQ(E("fix")->GetSurfaceTop(), 30);
  EXPECT_FLOAT_EQ(E("run")->GetRealTop(), -40 + 30);
  EXPECT_FLOAT_EQ(E("run")->GetRealLeft(), -12);
  Doc->FDocOffsetY = 0;
  EXPECT_FLOAT_EQ(E("run")->GetRealTop(), -40);

  // Painting origins: the positioned container records its padding corner, the
  // absolute child with declared offsets starts there.
  THtDrawInfo di;
  Doc->UpdateDrawInfo(di);
  THtDrawInfo in = di;
  rel->UpdateDrawInfo(in);
  EXPECT_FLOAT_EQ(in.ACX, 105);
  EXPECT_FLOAT_EQ(in.ACY, 55);
  rel->ContentToContainer(in.CX, in.CY, in.ACX, in.ACY);
  EXPECT_FLOAT_EQ(in.CX, 105);
  THtDrawInfo ab = in;
  E("abs")->UpdateDrawInfo(ab);
  EXPECT_FLOAT_EQ(ab.CX, 105);
  EXPECT_FLOAT_EQ(ab.CY, 55);
  THtDrawInfo fx = di;
  E("fix")->UpdateDrawInfo(fx);
  EXPECT_FLOAT_EQ(fx.CX, 7);
  EXPECT_FLOAT_EQ(fx.CY, 0);
}

TEST_F(Geometry, ScrollIntoViewAlignsTheBottomNeverPastTheTop) {
  Page(u"<div id=s><div id=a></div><div id=b></div><div id=t></div></div>", u"#s{overflow-y:auto}");
  TElement* s = E("s");
  Box(s, 0, 0, 200, 100);
  Box(E("a"), 0, 0, 200, 150);
  Box(E("b"), 0, 150, 200, 180);
  Box(E("t"), 0, 200, 200, 500);
  s->MakeOverflowData();
  s->OverflowData()->VVisible = true;
  s->ScrollIntoView(E("b"));
  EXPECT_EQ(s->ScrollTop(), 80);  // bottom of b (180) at the bottom of the box (100)
  s->ScrollIntoView(E("a"));
  EXPECT_EQ(s->ScrollTop(), 0);  // above the view: its top at the top
  s->ScrollIntoView(E("t"));
  EXPECT_EQ(s->ScrollTop(), 200);  // taller than the box: its top stays visible
  // Without scroll bars nothing moves.
  E("a")->ScrollIntoView(E("b"));
  EXPECT_EQ(E("a")->ScrollTop(), 0);
}

TEST_F(Geometry, HitTestsAndClips) {
  Page(u"<div id=clip><div id=over></div></div><div id=open><div id=far></div></div><div id=pad></div>",
       u"#clip{overflow:hidden} #pad{padding:10px;border:4px solid}");
  Box(E("clip"), 0, 0, 100, 100);
  Box(E("over"), 50, 50, 300, 150);  // overflows the clipping box
  Box(E("open"), 0, 100, 100, 200);
  Box(E("far"), 150, 0, 250, 50);  // overflows a visible box
  Box(E("pad"), 0, 200, 100, 300);
  EXPECT_EQ(ElementAt(60, 60), nullptr);  // not painted yet
  MarkDrawn();
  struct Case {
    Single X, Y;
    const char* Id;
  } cases[] = {{60, 60, "over"},  {10, 10, "clip"},  {200, 120, "far"},
                  {350, 350, "body"}, {160, 110, "far"}, {50, 150, "open"}};
  for (const Case& c : cases) {
    TElement* at = ElementAt(c.X, c.Y);
    EXPECT_EQ(at, E(c.Id)) << c.X << "," << c.Y << " found " << (at ? ToUTF8(at->GetAttribute(u"id")) : "nil");
  }
  // With an own flow, what lies beyond the box is found through the flow's
  // content rectangle (as painting finds it), or when something inside is positioned.
  TElement* open = E("open");
  open->EnsureSelfFlow();
  open->SelfFlow()->ContentRect = {0, 0, 250, 100};
  EXPECT_EQ(ElementAt(160, 110), E("far"));
  open->SelfFlow()->ContentRect = {0, 0, 100, 100};
  EXPECT_EQ(ElementAt(160, 110), E("body"));
  open->Flags.Include(efHasOutOfFlowElements);
  EXPECT_EQ(ElementAt(160, 110), E("far"));
  open->ResetSelfFlow();
  // An element being dragged is never hit; one being resized always is.
  E("over")->Flags.Include(efDragMoved);
  EXPECT_EQ(ElementAt(60, 60), E("clip"));
  E("over")->Flags.Exclude(efDragMoved);
  E("pad")->Flags.Include(efHSizeTracking);
  EXPECT_TRUE(E("pad")->HitTest(390, 10, false, false));
  E("pad")->Flags.Exclude(efHSizeTracking);

  struct Area {
    Integer X, Y;
    THitTestArea A;
  } areas[] = {{50, 205, htBefore},  {50, 212, htBefore}, {50, 250, htInside},
               {50, 297, htAfter},   {2, 250, htBefore},  {98, 250, htAfter}, {150, 250, htOutside}};
  for (const Area& a : areas) EXPECT_EQ(E("pad")->HitTestEx(a.X, a.Y), a.A) << a.X << "," << a.Y;
}

// A rotated box is hit where it is painted, not where it was laid out.
TEST_F(Geometry, TransformedBoxesAreHitWhereTheyArePainted) {
  Page(u"<div id=r><div id=c></div></div>", u"#r{transform:rotate(90deg);transform-origin:0 0}");
  Box(E("r"), 0, 0, 100, 20);
  Box(E("c"), 0, 0, 10, 10);
  MarkDrawn();
  THtCanvas surface;
  Doc->Surface.reset(&surface);
  ASSERT_TRUE(E("r")->BeginTransform(0, 0));
  E("r")->EndTransform();
  EXPECT_EQ(ElementAt(50, 10), E("body"));  // the laid-out place
  EXPECT_EQ(ElementAt(-10, 50), E("r"));    // the painted place
  EXPECT_EQ(ElementAt(-5, 5), E("c"));
  const TRectF bc = E("r")->GetBoundingClientRect();
  EXPECT_NEAR(bc.Left, -20, 1e-3);
  EXPECT_NEAR(bc.Bottom, 100, 1e-3);
  static_cast<void>(Doc->Surface.release());
}

TEST_F(Geometry, RectsAndViewsOfBoxes) {
  Page(u"<div id=a></div><div id=s></div>", u"#s{box-shadow:5px 8px 4px black}");
  Box(E("a"), 0, 0, 100, 50);
  Box(E("s"), 0, 0, 100, 50);
  THtCanvas surface;
  THtCanvasScene scene;
  scene.Init(nullptr, TRect{0, 0, 200, 100});
  scene.OffsetY = -300;  // scrolled down by 300
  surface.BeginScene(scene);
  Doc->Surface.reset(&surface);
  EXPECT_TRUE(E("a")->BoxInView(0, 300));
  EXPECT_FALSE(E("a")->BoxInView(0, 200));
  EXPECT_FALSE(E("a")->BoxInView(0, 400));
  // The shadow widens the box by blur + the larger offset.
  EXPECT_TRUE(E("s")->BoxInView(0, 239));
  EXPECT_FALSE(E("s")->BoxInView(0, 237));
  EXPECT_TRUE(E("body")->BoxInView(0, 5000));
  // The current matrix maps before the scene does.
  surface.TranslateTransform(0, 300);
  EXPECT_TRUE(E("a")->RectInView(TRectF{0, 0, 10, 10}));
  static_cast<void>(Doc->Surface.release());
}

}  // namespace

namespace {

// Four words on two lines of a paragraph's own flow: a and b on the first, c and
// d on the second; where a click puts the caret.
TEST_F(Geometry, NearestLineBlock) {
  Page(u"<div id=p><span id=a>a</span><span id=b>b</span><span id=c>c</span><span id=d>d</span></div>",
       u"#p{margin:0;padding:0;border:0}");
  TElement* p = E("p");
  Box(p, 0, 0, 300, 100);
  p->EnsureSelfFlow();
  TFlow* f = p->SelfFlow();
  f->FLines.resize(2);
  f->FLines[0].Height = f->FLines[1].Height = 20;
  f->FLines[1].Y = 20;
  THtLineBlock* last = nullptr;
  std::map<std::string, THtLineBlock*> blocks;
  for (auto [id, line, left, width] : {std::tuple{"a", 0, 0, 50}, {"b", 0, 60, 50}, {"c", 1, 0, 40}, {"d", 1, 50, 40}}) {
    TElement* e = E(id);
    THtLineBlock* b = e->WritableLineBlocks().CreateBlock(e);
    b->Line = line;
    b->Left = Single(left);
    b->Top = Single(20 * line);
    b->LogicalWidth = Single(width);
    b->SetLogicalHeight(20);
    if (last)
      last->NextBlock = b, b->PreviousBlock = last;
    else
      f->FirstBlock = b;
    f->LastBlock = last = b;
    blocks[id] = b;
  }
  const Single ox = p->GetRealLeft() + p->Box().OuterRect.Left + p->LeftDelta();
  const Single oy = p->GetRealTop() + p->Box().OuterRect.Top + p->TopDelta();
  auto at = [&](Single X, Single Y) -> std::string {
    THtLineBlock* b = p->GetNearestLineBlockAt(X + ox, Y + oy);
    for (auto& [id, bb] : blocks)
      if (bb == b) return id;
    return b ? "other" : "nil";
  };
  EXPECT_EQ(at(55, 10), "a") << "equally near: the first";
  EXPECT_EQ(at(58, 10), "b");
  EXPECT_EQ(at(20, 25), "c") << "inside";
  EXPECT_EQ(at(500, 25), "d");
  EXPECT_EQ(at(-30, -10), "a") << "above the first line: the first line";
  EXPECT_EQ(at(200, 60), "d") << "below the last line, right of it";
  EXPECT_EQ(at(10, 60), "c") << "below the last line, left of d";
  blocks["d"]->Flags.Include(trfHidden);
  EXPECT_EQ(at(200, 60), "c") << "hidden blocks are passed over";
  EXPECT_EQ(at(NAN, 10), "nil") << "no point: the first run (the paragraph has none)";
}

}  // namespace
