// SVG shapes: rect, ellipse and circle, line, path, polyline and polygon. Their
// geometry comes from the computed style in the svg root's user units; each
// paints with the base's fill and stroke, answers hit tests in user units and
// adds its outline to clip paths.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/numutils.h"
#include "draw/canvas.h"
#include "render/document.h"
#include "render/hitcull.h"
#include "render/svg/svgelements.h"
#include "rtl/sysutils.h"

// Paints, clips with and hit-tests the basic shapes. Position attributes such as cx or x1 are kept
// as style lengths, which each shape reads back when it needs its geometry. Hit tests undo the
// element's transform first; those of rect, ellipse and path then use the box left by the last
// geometry update or build. A path builds its outline on demand and remembers its last hit answer,
// so whatever changes its data, fill rule or paint has to discard these. Polyline and polygon turn
// their points into path data and share the rest.
VM_IMPLEMENT_CLASS(TSVGRectElement)
VM_IMPLEMENT_CLASS(TSVGEllipseElement)
VM_IMPLEMENT_CLASS(TSVGCircleElement)
VM_IMPLEMENT_CLASS(TSVGLineElement)
VM_IMPLEMENT_CLASS(TSVGPathElement)
VM_IMPLEMENT_CLASS(TSVGPolyLineElement)

namespace {

bool ShapeShown(TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  // A shape without a style counts as hidden.
  return s && s->fDisplay != dsNone;
}

// Left and top edges inclusive.
bool Contains(const TRectF& R, const TPointF& P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// A negative D shrinks the rectangle. Shrinking by more than half its size makes the edges cross,
// and Contains then accepts no point: 0 to 4 shrunk by 3 runs from 3 to 1.
TRectF Inflated(const TRectF& R, Single D) { return {R.Left - D, R.Top - D, R.Right + D, R.Bottom + D}; }

// Frees a brush unless it is the canvas's shared solid one.
void ReleaseBrush(THtBrush* B) {
  if (B && B->Kind != hbSolid) delete B;
}

}  // namespace

// ---- Rect ----------------------------------------------------------------------------------

void TSVGRectElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  if (Param == u"rx") {
    FRx = SVGFinite(Single(ParseFloat(Value)));
    // The flag tells a given radius of 0 from a missing one, which would take the other radius.
    FRxGiven = true;
  } else if (Param == u"ry") {
    FRy = SVGFinite(Single(ParseFloat(Value)));
    FRyGiven = true;
  }
}

void TSVGRectElement::CornerRadii(const TRectF& R, Single& RX, Single& RY) const {
  // A single given radius serves both axes, and each is then limited to half its side. With only
  // rx = 10 on a rectangle of 100 by 12, the corners get 10 by 6.
  RX = std::fabs(FRxGiven || !FRyGiven ? FRx : FRy);
  RY = std::fabs(FRyGiven || !FRxGiven ? FRy : FRx);
  RX = std::min(RX, std::fabs(R.Right - R.Left) / 2);
  RY = std::min(RY, std::fabs(R.Bottom - R.Top) / 2);
}

TRectF TSVGRectElement::GeometryRect() {
  TBaseElementStyle* s = BaseStyle();
  if (!s) return {};
  const Single x = SVGPx(s->Left()), y = SVGPx(s->Top());
  return {x, y, SVGFinite(x + SVGPx(s->Width())), SVGFinite(y + SVGPx(s->Height()))};
}

void TSVGRectElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!g || !InLayer(DI)) return;
  // Hit tests read this box, so they follow the rectangle as last painted, a drag included.
  WritableBox().OuterRect = GeometryRect();
  if (Flags.Contains(efDragMoved)) {
    // Moves as far as the pointer on screen, whatever the svg's scale.
    const Single scale = g->CurrentScale();
    if (scale != 0 && std::isfinite(scale)) {
      // At scale 2, a pointer moved by 10 pixels shifts the rectangle by 5 user units.
      const Single dx = SVGFinite(Document()->DragX / scale), dy = SVGFinite(Document()->DragY / scale);
      WritableBox().OuterRect = {WritableBox().OuterRect.Left + dx, WritableBox().OuterRect.Top + dy,
                                 WritableBox().OuterRect.Right + dx, WritableBox().OuterRect.Bottom + dy};
    }
  }
  const Single opacity = PaintOpacity();
  // The brush is made for this rectangle, so the drag shift has to be in it already.
  THtBrush* brush = GetFillBrush(opacity, Box().OuterRect);
  if (brush) {
    Single rx, ry;
    CornerRadii(Box().OuterRect, rx, ry);
    // If either radius is zero the corners are square; AddOutline makes the same choice, so fill
    // and stroke agree.
    if (rx <= 0 || ry <= 0)
      g->FillRectangle(brush, Box().OuterRect);
    else
      g->FillRoundRect(brush, Box().OuterRect, rx, ry);
  }
  ReleaseBrush(brush);
  // The stroke runs along the edges, half of it outside: the canvas's own
  // rectangles keep their strokes inside.
  if (THtPen* pen = GetStrokePen(opacity, Box().OuterRect)) {
    // Made by the canvas's own path class and freed once the stroke is drawn.
    std::unique_ptr<THtPath> outline(g->CanvasClass()->PathClass()->Create(false));
    AddOutline(outline.get(), Box().OuterRect);
    g->DrawPath(pen, outline.get());
  }
}

// Serves both the stroke and clip paths, so the two share one shape.
void TSVGRectElement::AddOutline(THtPath* Path, const TRectF& R) {
  Single rx, ry;
  CornerRadii(R, rx, ry);
  if (rx <= 0 || ry <= 0) {
    Path->MoveTo(R.Left, R.Top);
    Path->LineTo(R.Right, R.Top);
    Path->LineTo(R.Right, R.Bottom);
    Path->LineTo(R.Left, R.Bottom);
    Path->CloseFigure();
    return;
  }
  // Clockwise from the top edge, a quarter ellipse at each corner.
  Path->MoveTo(R.Left + rx, R.Top);
  Path->LineTo(R.Right - rx, R.Top);
  // The arc takes the box of the whole ellipse, a start angle and a sweep in degrees. 270 is its
  // topmost point, just where the line before it ended; each following arc starts 90 degrees
  // further on.
  Path->AddArc(R.Right - 2 * rx, R.Top, 2 * rx, 2 * ry, 270, 90, 1);
  Path->LineTo(R.Right, R.Bottom - ry);
  Path->AddArc(R.Right - 2 * rx, R.Bottom - 2 * ry, 2 * rx, 2 * ry, 0, 90, 1);
  Path->LineTo(R.Left + rx, R.Bottom);
  Path->AddArc(R.Left, R.Bottom - 2 * ry, 2 * rx, 2 * ry, 90, 90, 1);
  Path->LineTo(R.Left, R.Top + ry);
  Path->AddArc(R.Left, R.Top, 2 * rx, 2 * ry, 180, 90, 1);
  Path->CloseFigure();
}

bool TSVGRectElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  if (Outside || !ShapeShown(this)) return false;
  const Single w = StrokeWidthPx() / 2;
  TPointF p{X, Y};
  InverseTransformPoint(p);
  // Half the stroke lies outside the edges, so the box is widened by that much.
  if (!Contains(Inflated(Box().OuterRect, w), p)) return false;
  if (HasFill()) return true;
  // Unfilled: only the stroke band.
  return !Contains(Inflated(Box().OuterRect, -w), p);
}

void TSVGRectElement::AddToPath(THtPath* Path) {
  // Takes the geometry from the style and not from the box, so a rectangle that has never been
  // painted still clips correctly.
  if (Path) AddOutline(Path, GeometryRect());
}

// ---- Ellipse and circle ------------------------------------------------------------------

void TSVGEllipseElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  // Left and top hold the centre here, and width and height hold the radii, not the diameters;
  // UpdateGeometry reads them back that way.
  if (Param == u"cx")
    AddVirtualCSS(u"left: " + Value);
  else if (Param == u"cy")
    AddVirtualCSS(u"top: " + Value);
  else if (Param == u"rx")
    AddVirtualCSS(u"width: " + Value);
  else if (Param == u"ry")
    AddVirtualCSS(u"height: " + Value);
}

void TSVGCircleElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGEllipseElement::ParseAttribute(Param, Value);
  // One radius fills both lengths, so the ellipse code serves the circle unchanged.
  if (Param == u"r") {
    AddVirtualCSS(u"width: " + Value);
    AddVirtualCSS(u"height: " + Value);
  }
}

void TSVGEllipseElement::UpdateGeometry() {
  TBaseElementStyle* s = BaseStyle();
  if (!s) return;
  FRadiusX = SVGPx(s->Width());
  FRadiusY = SVGPx(s->Height());
  const Single cx = SVGPx(s->Left()), cy = SVGPx(s->Top());
  WritableBox().InnerWidth = std::round(2 * FRadiusX);
  WritableBox().InnerHeight = std::round(2 * FRadiusY);
  // A centre of 50 and a radius of 20 give edges at 30 and 70. The outer box keeps fractions,
  // while the inner size above is rounded.
  WritableBox().OuterRect = {cx - FRadiusX, cy - FRadiusY, cx + FRadiusX, cy + FRadiusY};
  CalcRects();
}

// Sets the box at layout, so hit tests have one before the first paint.
void TSVGEllipseElement::CalcBoxes(TFlow*) { UpdateGeometry(); }

void TSVGEllipseElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  if (!g || !InLayer(DI)) return;
  UpdateGeometry();
  // The margin covers the outer half of the stroke and one unit more, so an edge just inside the
  // view is not dropped.
  if (!RectInView(Inflated(Box().OuterRect, StrokeWidthPx() / 2 + 1))) return;
  const Single opacity = PaintOpacity();
  const Single x = Box().OuterRect.Left, y = Box().OuterRect.Top, w = 2 * FRadiusX, h = 2 * FRadiusY;
  if (THtBrush* brush = GetFillBrush(opacity, Box().OuterRect)) {
    g->FillEllipse(brush, x, y, w, h);
    ReleaseBrush(brush);
  }
  if (THtPen* pen = GetStrokePen(opacity, Box().OuterRect)) {
    // A dashed outline is drawn as an open arc that ends one degree short of its start.
    if (pen->Dashes.empty())
      g->DrawEllipse(pen, x, y, w, h);
    else
      g->DrawArc(pen, x, y, w, h, 0, 359);
  }
}

bool TSVGEllipseElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  if (Outside || !ShapeShown(this)) return false;
  const Single w = StrokeWidthPx() / 2;
  TPointF p{X, Y};
  InverseTransformPoint(p);
  if (!Contains(Inflated(Box().OuterRect, w), p)) return false;
  // With a radius near zero the ellipse formula would divide by almost nothing, so the box test
  // above decides.
  if (FRadiusX <= 1e-5f || FRadiusY <= 1e-5f) return true;
  const double cx = (double(Box().OuterRect.Left) + Box().OuterRect.Right) / 2,
               cy = (double(Box().OuterRect.Top) + Box().OuterRect.Bottom) / 2;
  // Distances from the centre are measured in radii; a sum of squares up to 1 is inside or on the
  // ellipse.
  auto inside = [&](double RX, double RY) {
    const double dx = (p.X - cx) / RX, dy = (p.Y - cy) / RY;
    return dx * dx + dy * dy <= 1;
  };
  const bool fill = HasFill(), stroke = HasStroke();
  if (fill) return inside(FRadiusX + w, FRadiusY + w);
  if (stroke) {
    if (!inside(FRadiusX + w, FRadiusY + w)) return false;
    // Unfilled, only the ring counts. Radius 10 with a stroke of 4 reaches from 8 to 12, so a
    // point 9 from the centre hits and one at 5 misses. A stroke too wide to leave a hole hits
    // everywhere inside.
    if (FRadiusX > w + 1e-5f && FRadiusY > w + 1e-5f) return !inside(FRadiusX - w, FRadiusY - w);
    return true;
  }
  // With neither fill nor stroke, the box alone decides.
  return true;
}

void TSVGEllipseElement::AddToPath(THtPath* Path) {
  if (!Path) return;
  // An ellipse used for clipping may not have been painted, so its geometry is refreshed first.
  UpdateGeometry();
  Path->AddEllipse(Box().OuterRect.Left, Box().OuterRect.Top, 2 * FRadiusX, 2 * FRadiusY);
}

// ---- Line ------------------------------------------------------------------------------------

void TSVGLineElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  // The style's right and bottom hold the end point's coordinates here, not distances from the far
  // edges; Segment reads them so.
  if (Param == u"x1")
    AddVirtualCSS2(u"left", Value);
  else if (Param == u"y1")
    AddVirtualCSS2(u"top", Value);
  else if (Param == u"x2")
    AddVirtualCSS2(u"right", Value);
  else if (Param == u"y2")
    AddVirtualCSS2(u"bottom", Value);
}

void TSVGLineElement::Segment(Single& X1, Single& Y1, Single& X2, Single& Y2) {
  // Without a style the segment collapses to the origin.
  X1 = Y1 = X2 = Y2 = 0;
  TBaseElementStyle* s = BaseStyle();
  if (!s) return;
  X1 = SVGPx(s->Left());
  Y1 = SVGPx(s->Top());
  X2 = SVGPx(s->Right());
  Y2 = SVGPx(s->Bottom());
}

void TSVGLineElement::Draw(TFlow* Flow, const THtDrawInfo& DI) {
  if (!InLayer(DI) || !Document()) return;
  TSVGBaseElement::Draw(Flow, DI);
  Flags.Include(efDrawn);
  Flags.Include(efCompletelyDrawn);
  THtCanvas* g = Document()->Surface.get();
  TBaseElementStyle* s = BaseStyle();
  if (!g || !s) return;
  const bool transformed = s->HasTransform();
  // A collapsed transform shows nothing (and saved no state).
  if (transformed && !BeginTransform(DI.CX, DI.CY)) return;
  // Set up only after BeginTransform succeeded, as EndTransform must not run without a saved
  // state.
  TSVGFinally end{[&] {
    if (transformed) EndTransform();
  }};
  Single x1, y1, x2, y2;
  Segment(x1, y1, x2, y2);
  const TRectF box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  if (THtPen* pen = GetStrokePen(PaintOpacity(), box)) g->DrawLine(pen, x1, y1, x2, y2);
}

bool PointNearSegment(Single X1, Single Y1, Single X2, Single Y2, Single PX, Single PY, Single Tol) {
  TRectF b{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  // Measured before the box grows: a segment that is nearly level or upright is judged by the
  // grown box alone.
  const bool wide = b.Right - b.Left > Tol && b.Bottom - b.Top > Tol;
  // Grown to at least Tol each way (in one step: a loop of single pixels would
  // not end for a huge tolerance).
  if (b.Right - b.Left < Tol) {
    // A level line at y = 10 with Tol 4 grows by 2 on each side and is hit from y = 8 to 12, both
    // included.
    const Single grow = std::ceil((Tol - (b.Right - b.Left)) / 2);
    b.Left -= grow;
    b.Right += grow;
  }
  if (b.Bottom - b.Top < Tol) {
    const Single grow = std::ceil((Tol - (b.Bottom - b.Top)) / 2);
    b.Top -= grow;
    b.Bottom += grow;
  }
  const bool inside = PX >= b.Left && PX <= b.Right && PY >= b.Top && PY <= b.Bottom;
  if (wide && inside) {
    // These are the factors of the line through both ends, so the sum below divided by len is the
    // distance from it. For (0,0) to (30,40) and the point (15,25) that is 150 / 50 = 3: a hit
    // with Tol 8, a miss with Tol 4. The box test has already cut the endless line down to the
    // segment.
    const double a = double(Y1) - Y2, c = double(X2) - X1;
    const double len = std::sqrt(a * a + c * c);
    if (len <= 0) return inside;
    // Tol is the band's whole width, as the widened box has it: half each side.
    return std::fabs(a * PX + c * PY + double(X1) * Y2 - double(X2) * Y1) / len < Tol / 2;
  }
  return inside;
}

bool TSVGLineElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  if (Outside || !ShapeShown(this)) return false;
  // At least 4 user units, so that a thin line can still be picked.
  const Single tol = std::max(HasStroke() ? StrokeWidthPx() : 0.0f, 4.0f);
  TPointF p{X, Y};
  InverseTransformPoint(p);
  Single x1, y1, x2, y2;
  Segment(x1, y1, x2, y2);
  return PointNearSegment(x1, y1, x2, y2, p.X, p.Y, tol);
}

// ---- Path ------------------------------------------------------------------------------------

TSVGPathElement::~TSVGPathElement() = default;

void TSVGPathElement::ParseAttributes(THtmlParser* HP) {
  TSVGBaseElement::ParseAttributes(HP);
  // Applied before the outline is built, since ParsePath hands the rule to it.
  if (GetAttribute(u"fill-rule") == u"evenodd")
    if (TSVGElementStyle* s = SVGStyle()) s->FillRule = frEvenOdd;
  if (!GetAttribute(u"d").empty()) {
    // The box now; the outline itself when it is first painted or hit.
    BuildPath();
    BasePath.reset();
  }
  // Set last, so that reading d during the parse does not build the outline an extra time.
  FAttributesParsed = true;
}

void TSVGPathElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGBaseElement::ParseAttribute(Param, Value);
  // Data changed after parsing (by a script) rebuilds the outline.
  if (Param == u"d" && FAttributesParsed) BuildPath();
}

void TSVGPathElement::BuildPath() { ParsePath(GetAttribute(u"d")); }

THtPath* TSVGPathElement::Path() {
  // FHasPath stays set when only the outline was dropped, which tells one waiting to be built from
  // one that was never parsed. In the latter case the result is null.
  if (!BasePath && FHasPath) BuildPath();
  return BasePath.get();
}

void TSVGPathElement::ParsePath(const String& APath) {
  BasePath.reset();
  FHasPath = false;
  ForgetHit();
  // The live surface's class comes first, then the document's, then the default, so that the
  // outline is of the kind the painting canvas makes.
  THtCanvasClass cls = Document() && Document()->Surface ? Document()->Surface->CanvasClass()
                       : Document() && Document()->CanvasClass ? static_cast<THtCanvasClass>(Document()->CanvasClass)
                                                            : HtDefaultCanvasClass;
  BasePath.reset(cls ? cls->PathClass()->Create(false) : new THtCustomPath(false));
  TSVGElementStyle* s = SVGStyle();
  const THtFillRule rule = s ? s->FillRule : frNonZero;
  BasePath->SetFillModeWinding(rule == frNonZero);
  try {
    BasePath->Parse(APath);
  } catch (const Exception&) {
    // Bad data ends the outline where it went wrong; the page goes on.
  }
  TRectF r{};
  // The bounds also cover an outline cut short by bad data.
  BasePath->GetBounds(r, nullptr);
  const TRectF old = Box().OuterRect;
  WritableBox().OuterRect = {SVGFinite(r.Left), SVGFinite(r.Top), SVGFinite(r.Right), SVGFinite(r.Bottom)};
  FHasPath = true;
  // The hover index bounds the svg's children by their outlines.
  if (!(Box().OuterRect == old)) InvalidateHitBounds(this);
  // CalcStyle compares against this to see whether the outline must be rebuilt.
  FBuiltFillRule = rule;
}

bool TSVGPathElement::CalcStyle(TCSSStyleSheet* Styles) {
  // Read before the base recalculates the style, because the old width is gone afterwards.
  const Single stroke = StrokeWidthPx();
  const bool changed = TSVGBaseElement::CalcStyle(Styles);
  if (changed) ForgetHit();
  if (StrokeWidthPx() != stroke) InvalidateHitBounds(this);
  // Only a built outline needs rebuilding; one still waiting picks up the new rule when it is
  // made.
  if (TSVGElementStyle* s = SVGStyle(); s && BasePath && s->FillRule != FBuiltFillRule) BuildPath();
  return changed;
}

void TSVGPathElement::StyleChanged(bool ForceRecalc) {
  // The remembered answer depends on fill and stroke, which may just have changed.
  ForgetHit();
  TSVGBaseElement::StyleChanged(ForceRecalc);
}

void TSVGPathElement::ClearMatrices() {
  TSVGBaseElement::ClearMatrices();
  // An outline not yet built stays that way until it is needed.
  if (BasePath) BuildPath();
}

void TSVGPathElement::DrawInline(TFlow* Flow, const THtDrawInfo& DI) {
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  TSVGElementStyle* s = SVGStyle();
  if (!g || !s || !FHasPath || !InLayer(DI)) return;
  // Uses the box found at parsing, so a path outside the view is skipped before its outline gets
  // built.
  if (!RectInView(Inflated(Box().OuterRect, StrokeWidthPx() / 2 + 1))) return;
  THtPath* path = Path();
  if (!path) return;
  const bool clipped = BeginClip();
  const bool crisp = s->ShapeRendering == srCrispEdges;
  if (crisp) g->SetSmoothingMode(false);
  // Covers each exit below, so neither the crisp edges nor the clip leak into the next element.
  TSVGFinally undo{[&] {
    if (crisp) g->SetSmoothingMode(true);
    if (clipped) EndClip();
  }};
  const Single opacity = PaintOpacity();
  if (THtBrush* brush = GetFillBrush(opacity, Box().OuterRect)) {
    // The rule may come from a use painting the path.
    path->SetFillModeWinding(PaintStyle(cspFillRule)->FillRule != frEvenOdd);
    brush->FillRect = Box().OuterRect;
    g->FillPath(brush, path);
    ReleaseBrush(brush);
  }
  if (THtPen* pen = GetStrokePen(opacity, Box().OuterRect); pen && (pen->Color() >> 24) > 0) g->DrawPath(pen, path);
}

bool TSVGPathElement::HitTestLineBlocks(Single X, Single Y, Single, Single, bool, bool Outside) {
  if (Outside || !ShapeShown(this)) return false;
  // Through a use the paint (and so the answer) may differ: no cache then.
  const bool cached = TSVGUseElement::ActiveUses().empty();
  // Points that round to the same whole numbers share an answer: x = 9.8 and x = 10.2 both count
  // as 10.
  if (cached && FLastHitValid && std::round(X) == std::round(FLastHitX) && std::round(Y) == std::round(FLastHitY))
    return FLastHitResult;
  FLastHitX = X;
  FLastHitY = Y;
  TPointF p{X, Y};
  InverseTransformPoint(p);
  bool hit = false;
  THtCanvas* g = Document() ? Document()->Surface.get() : nullptr;
  // The cheap box test comes first, so the outline is built only for points near it.
  THtPath* path = FHasPath && g && Contains(Inflated(Box().OuterRect, StrokeWidthPx() / 2), p) ? Path() : nullptr;
  if (path) {
    if (HasFill()) {
      path->SetFillModeWinding(PaintStyle(cspFillRule)->FillRule != frEvenOdd);
      hit = g->PointInPath(p.X, p.Y, path);
    } else {
      // An unfilled path is hit along its line only, with a band at least 2 units wide.
      const Single w = std::max(HasStroke() ? StrokeWidthPx() : 0.0f, 2.0f);
      hit = g->PointOnPath(p.X, p.Y, path, w);
    }
  }
  FLastHitResult = hit;
  // An answer found through a use is marked invalid, so the next direct test works it out afresh.
  FLastHitValid = cached;
  return hit;
}

void TSVGPathElement::AddToPath(THtPath* Path) {
  if (!Path) return;
  if (!BasePath) BuildPath();
  // Checked again because a polyline without points builds nothing.
  if (BasePath) Path->AddPath(*BasePath);
}

// ---- Polyline and polygon ------------------------------------------------------------------

void TSVGPolyLineElement::ParseAttribute(const String& Param, const String& Value) {
  TSVGPathElement::ParseAttribute(Param, Value);
  // Built here because the path's own parsing looks only at d.
  if (Param == u"points") BuildPath();
}

void TSVGPolyLineElement::BuildPath() {
  const String& points = GetAttribute(u"points");
  if (points.empty()) return;
  // In path data, pairs after the first one of a move are joined by lines, so "0,0 10,0 10,10"
  // only needs an M in front. A polygon also gets a z, which closes the figure.
  String data = u"M" + points;
  if (SameText(Tag(), u"polygon")) data += u"z";
  ParsePath(data);
}
