// Element positions: document and surface origins, painting origins of
// positioned boxes, line rectangles, window and canvas positions, scrolling, the
// in-view tests of painting and the content extent that placed boxes give the
// document.
#include <algorithm>
#include <cmath>

#include "core/rectutils.h"
#include "css/numconv.h"
#include "draw/canvas.h"
#include "draw/matrix.h"
#include "render/document.h"
#include "render/element.h"
#include "render/knownplaces.h"
#include "vcl/controls.h"
#include "vcl/stdctrls.h"

namespace {

TElementPosition PositionOf(const TStyledHTMLNode* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  return s ? s->fPosition : epStatic;
}

TDisplayStyle DisplayOf(const TStyledHTMLNode* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  return s ? s->fDisplay : dsInline;
}

// Every container of the render tree is an element.
bool HasBars(const TStyledHTMLNode* E) { return static_cast<const TElement*>(E)->OverflowData() != nullptr; }

// The real position of an ancestor, as a walk on its path told it, or read.
const TKnownPlaces::TPlace* KnownPlace(const TStyledHTMLNode* A) {
  if (const TKnownPlaces* k = TKnownPlaces::Current())
    for (auto i = k->Path.rbegin(); i != k->Path.rend(); ++i)
      if (i->Box == A) return &*i;
  return nullptr;
}
Single RealLeftOf(TStyledHTMLNode* A) {
  const TKnownPlaces::TPlace* p = KnownPlace(A);
  return p ? p->Left : A->GetRealLeft();
}
Single RealTopOf(TStyledHTMLNode* A) {
  const TKnownPlaces::TPlace* p = KnownPlace(A);
  return p ? p->Top : A->GetRealTop();
}

// The running box is a page heading (position: running(heading)).
bool RunningHeading(TElement* E) {
  const TElementStyle* s = E->GetStyle();
  return s && SameText(s->RunningBlock(), u"heading");
}

bool Dragged(const TElement* E) { return E->Flags.Contains(efDragMoved); }

// The nearest ancestor that lays out blocks: not text, not inline, none or inline-flex.
TElement* StaticAncestor(TElement* E) {
  for (TElement* p = E->GetParent(); p; p = p->GetParent()) {
    if (p->IsText()) continue;
    const TDisplayStyle d = DisplayOf(p);
    if (d != dsInline && d != dsNone && d != dsInlineFlex) return p;
  }
  return nullptr;
}

bool Auto(TElementStyle* S, TCSSProperty Prop, TMeasure (TBaseElementStyle::*Get)()) {
  return !S->Declared(Prop) || (S->*Get)().GetAuto();
}

}  // namespace

// The flow of the container this element's line blocks lie in.
TFlow* TElement::ContainerFlow() const {
  auto* c = dynamic_cast<TElement*>(Container());
  return c ? c->SelfFlow() : nullptr;
}

// ---- Document and surface origins ---------------------------------------------------------

// The content origin of a container whose children are being walked (a hit test
// over thousands of cells asks it once, not once per cell and ancestor). Set only
// while the walk runs, when nothing moves.
TContentOrigin& TContentOrigin::Current() {
  static thread_local TContentOrigin current;
  return current;
}

TKnownPlaces*& TKnownPlaces::Current() {
  static thread_local TKnownPlaces* current = nullptr;
  return current;
}

// The content origin of the container, climbed only by the position kinds that
// start from it (an absolute box starts from another ancestor).
Single TElement::ContainerOriginX() {
  TStyledHTMLNode* c = Container();
  if (!c || c == this) return 0;
  if (const TContentOrigin& o = TContentOrigin::Current(); c == o.Container) return o.X;
  Single base = RealLeftOf(c) + c->Box().OuterRect.Left + c->LeftDelta();
  if (HasBars(c)) base -= Single(static_cast<TElement*>(c)->OverflowData()->HOffset);
  return base;
}

Single TElement::GetRealLeft() {
  const Single drag = Document() && Dragged(this) ? Document()->DragX : 0;
  switch (PositionOf(this)) {
    case epRelative:
      return Flags.Contains(efDrag) ? ContainerOriginX() + drag : ContainerOriginX();
    case epAbsolute: {
      TElementStyle* s = GetStyle();
      if (Auto(s, cspLeft, &TBaseElementStyle::Left) && Auto(s, cspRight, &TBaseElementStyle::Right)) {
        if (TElement* a = StaticAncestor(this)) return RealLeftOf(a) + a->PaddingRect().Left + drag;
      } else if (TStyledHTMLNode* a = InsetContainer(); a && a != this) {
        return RealLeftOf(a) + a->PaddingRect().Left + drag;
      }
      return ContainerOriginX() + drag;
    }
    case epFixed:
      return (Document() ? -Document()->FDocOffsetX : 0) + drag;
    case epRunning:
      return Document() ? -Single(Document()->PageMarginLeft()) : 0;
    default:
      return ContainerOriginX();
  }
}

// The content origin of the container with its vertical alignment.
Single TElement::ContainerOriginY() {
  TStyledHTMLNode* c = Container();
  Single base;
  if (const TContentOrigin& o = TContentOrigin::Current(); c == o.Container) {
    base = o.Y;
  } else {
    base = RealTopOf(c) + c->Box().OuterRect.Top + c->TopDelta();
    if (HasBars(c)) base -= Single(static_cast<TElement*>(c)->OverflowData()->VOffset);
  }
  // A float takes no vertical alignment of its container, except inside a cell.
  if (c->Box().VDelta() != 0) {
    const TElementStyle* st = GetStyle();
    const bool floated = st && (st->Float() == fLeft || st->Float() == fRight);
    if (!floated || DisplayOf(c) == dsTableCell) base += c->Box().VDelta();
  }
  return base;
}

Single TElement::GetRealTop() {
  TStyledHTMLNode* c = Container();
  if (!c || c == this) return 0;
  const Single drag = Document() && Dragged(this) ? Document()->DragY : 0;
  switch (PositionOf(this)) {
    case epRelative:
      return ContainerOriginY() + drag;
    case epAbsolute: {
      TElementStyle* s = GetStyle();
      if (Auto(s, cspTop, &TBaseElementStyle::Top) && Auto(s, cspBottom, &TBaseElementStyle::Bottom)) {
        if (TElement* a = StaticAncestor(this))
          return RealTopOf(a) + a->PaddingRect().Top + a->Box().VDelta() + drag;
        return ContainerOriginY() + drag;
      }
      const TStyledHTMLNode* pp = NearestPositionedParent();
      TStyledHTMLNode* a = InsetContainer();
      return RealTopOf(a) + a->PaddingRect().Top + (pp ? pp->Box().VDelta() : 0) + drag;
    }
    case epFixed:
      return (Document() ? -Document()->FDocOffsetY : 0) + drag;
    case epRunning: {
      if (!Document()) return ContainerOriginY();
      if (RunningHeading(this)) return -Single(Document()->PageMarginTop()) - Document()->FDocOffsetY;
      if (Document()->Paged)
        return Document()->PageHeightPixels - Document()->PageMarginBottom() - Document()->PageMarginTop() -
               Document()->FDocOffsetY;
      return ContainerOriginY() - Document()->FDocOffsetY;
    }
    default:
      return ContainerOriginY();
  }
}

Single TElement::GetSurfaceLeft() {
  switch (PositionOf(this)) {
    case epFixed:
      return Document() ? -Document()->FDocOffsetX : 0;
    case epRunning:
      return Document() ? -Document()->FDocOffsetX - Document()->PageMarginLeft() : 0;
    default:
      return GetRealLeft();
  }
}

Single TElement::GetSurfaceTop() {
  switch (PositionOf(this)) {
    case epFixed:
      return Document() ? -Document()->FDocOffsetY : 0;
    case epRunning:
      if (!Document()) return 0;
      if (RunningHeading(this)) return -Document()->FDocOffsetY - Document()->PageMarginTop();
      return Document()->PageHeightPixels - Document()->PageMarginBottom() - Document()->FDocOffsetY -
             Document()->PageMarginTop();
    default:
      return GetRealTop();
  }
}

void TElement::ContentToContainer(Single& X, Single& Y, Single& /*AX*/, Single& /*AY*/) {
  X += Box().OuterRect.Left + LeftDelta();
  Y += Box().OuterRect.Top + TopDelta() + Box().VDelta();
  if (OverflowData()) {
    X -= Single(OverflowData()->HOffset);
    Y -= Single(OverflowData()->VOffset);
  }
}

void TElement::UpdateDrawInfo(THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  if (!s) return;
  switch (s->fPosition) {
    case epAbsolute: {
      auto* c = dynamic_cast<TElement*>(Container());
      if (c && c != this && DisplayOf(c) == dsInline) c->UpdateDrawInfo(DI);
      const auto placed = [s](TCSSProperty A, TMeasure (TBaseElementStyle::*GA)(), TCSSProperty B,
                              TMeasure (TBaseElementStyle::*GB)()) {
        return (s->Declared(A) || s->Declared(B)) && (!Auto(s, A, GA) || !Auto(s, B, GB));
      };
      // Left in its static place on an axis, the box's offset there is from its
      // container's padding box (as layout placed it), not from its content.
      if (placed(cspTop, &TBaseElementStyle::Top, cspBottom, &TBaseElementStyle::Bottom))
        DI.CY = DI.ACY;
      else if (c && c != this && DisplayOf(c) != dsInline)
        DI.CY -= c->Box().PaddingTop;
      if (placed(cspLeft, &TBaseElementStyle::Left, cspRight, &TBaseElementStyle::Right))
        DI.CX = DI.ACX;
      else if (c && c != this && DisplayOf(c) != dsInline)
        DI.CX -= c->PaddingLeft();
      break;
    }
    case epFixed:
      if (Document()) {
        DI.CX = -Document()->FDocOffsetX;
        DI.CY = Document()->Paged ? -Single(Document()->PageMarginTop()) : -Document()->FDocOffsetY;
      }
      break;
    case epRunning:
      if (Document()) {
        if (RunningHeading(this)) {
          DI.CX = -Single(Document()->PageMarginLeft());
          DI.CY = -Single(Document()->PageMarginTop());
        } else if (SameText(s->RunningBlock(), u"footer")) {
          DI.CX = -Single(Document()->PageMarginLeft());
          DI.CY = Document()->PageHeightPixels - Document()->PageMarginBottom() - Document()->PageMarginTop() +
                  Document()->FFootNotesHeight;
        } else if (Document()->Paged) {
          DI.CY = Document()->PageHeightPixels - Document()->PageMarginBottom() - Document()->PageMarginTop();
        }
        DI.CY -= Document()->FDocOffsetY;
        DI.CX -= Document()->FDocOffsetX;
      }
      break;
    default:
      break;
  }
  if (Document() && Dragged(this)) {
    DI.CX += Document()->DragX;
    DI.CY += Document()->DragY;
  }
  if (IsText()) return;
  const bool holdsAbsolute = !GetParent() || s->fPosition != epStatic || s->Float() != fNone || s->HasTransform();
  if (holdsAbsolute) {
    DI.ACX = DI.CX + Box().OuterRect.Left + Box().MarginLeft() + Box().BorderLeft();
    DI.ACY = DI.CY + Box().OuterRect.Top + Box().MarginTop() + Box().BorderTop();
  }
}

// ---- Lines ------------------------------------------------------------------------------------

Integer TElement::StartLine() {
  THtLineBlock* b = FirstRun();
  if (!b && LaidOutWithoutEdges(this)) b = static_cast<TElement*>(ChildNodes(0))->FirstRun();
  return b ? b->Line : 0;
}

Integer TElement::EndLine() {
  if (LineBlocks().Count() == 0) {
    if (const TInlineEdges edges(this); edges.StandIns()) return edges.End->Line;
    return StartLine();
  }
  Integer i = LineBlocks().Count() - 1;
  while (i > 0 && LineBlocks().GetBlock(i)->Flags.Contains(trfHidden)) --i;
  return LineBlocks().GetBlock(i)->Line;
}

TRectF TElement::Rects(Integer Line) {
  if (DisplayOf(this) != dsInline) return BorderRect();
  const TInlineEdges edges(this);
  if (!edges.Start) return BorderRect();
  THtLineBlock* first = edges.Start;
  TFlow* f = ContainerFlow();
  const Integer s = first->Line;
  const Integer l = s + Line;
  if (!f || s < 0 || s >= f->LineCount() || Line < 0 || l >= f->LineCount()) return first->R();
  TRectF r;
  if (Line == 0) {
    r = first->R();
  } else {
    const TLineInfo& ls = f->FLines[size_t(s)];
    const TLineInfo& ll = f->FLines[size_t(l)];
    r.Left = Single(ll.LeftOffset);
    r.Top = ll.Y + ll.Ascent - (ls.Y + std::max(ls.Ascent, first->Ascent()) - first->Top);
    r.Bottom = r.Top + first->LogicalHeight();  // the border height, as on the first line
  }
  // The horizontal extent: the element's blocks on the line, out-of-flow ones aside.
  THtLineBlock* last = edges.End;
  Single left = 2147483648.0f, right = 0;
  THtLineBlock* lastOnLine = nullptr;
  for (THtLineBlock* b = first; b; b = edges.After(b)) {
    if (b->Line == l && !b->Flags.Contains(trfOutofFlow)) {
      left = std::min(left, b->X());
      right = std::max(right, b->X() + std::max(0.0f, b->XSize()));
      lastOnLine = b;
    }
    if (b == last || b->Line > l) break;
  }
  if (lastOnLine) {
    if (lastOnLine->Flags.Contains(trfSpace) && l != EndLine()) right -= std::max(0.0f, lastOnLine->XSize());
    r.Left = left;
    r.Right = right;
  }
  if (Line == 0) r.Left += Box().MarginLeft();
  if (l == EndLine()) r.Right -= Box().MarginRight();
  r.Top -= Box().PaddingTop;
  r.Bottom += Box().PaddingBottom;
  return r;
}

TPointF TElement::CharPoint(Integer CharIndex, bool /*AfterPrevious*/) {
  const TDisplayStyle d = DisplayOf(this);
  if (d != dsInline && d != dsInlineBlock && d != dsInlineFlex && d != dsInlineTable)
    return {Single(PageX()), Single(PageY())};
  const TRectF r = Rects(0);
  const Single x = CharIndex <= 1 ? GetRealLeft() + r.Left : GetRealLeft() + r.Right + 1;
  Single y = 0;
  if (TStyledHTMLNode* c = Container()) {
    TFlow* f = ContainerFlow();
    const Integer s = StartLine();
    y = Single(c->PageY()) + (f && s >= 0 && s < f->LineCount() ? f->FLines[size_t(s)].Y : InnerRect().Top);
  }
  return {x, y};
}

// ---- Window and canvas positions ---------------------------------------------------------------

const THtCanvasScene* TElement::DocumentScene() const {
  if (!Document()) return nullptr;
  // The scene of the paint under way; before any paint, the surface's.
  if (Document()->Scene.Canvas || !Document()->Surface) return &Document()->Scene;
  return &Document()->Surface->Scene();
}

Single TElement::SurfaceScale() {
  if (Document() && Document()->Surface) return Document()->Surface->ScaleFactor();
  return 1.0f;
}

TPoint TElement::ClienttoDocument(const TPoint& p) {
  return {RoundToInt(double(p.X) + GetRealLeft() + Box().OuterRect.Left),
          RoundToInt(double(p.Y) + GetRealTop() + Box().OuterRect.Top)};
}

TPoint TElement::ClientToDestCanvas(const TPoint& p) {
  const double ox = Document() ? Document()->FDocOffsetX : 0, oy = Document() ? Document()->FDocOffsetY : 0;
  const double x = p.X + GetRealLeft() + ox, y = p.Y + GetRealTop() + oy;
  if (Document() && Document()->Surface) return {Document()->Surface->Scale(Single(x)), Document()->Surface->Scale(Single(y))};
  return {RoundToInt(x), RoundToInt(y)};
}

TPoint TElement::AbsolutePosition() {
  const TRectF r = Rects(0);
  const double sc = SurfaceScale();
  const double ox = Document() ? Document()->FDocOffsetX : 0, oy = Document() ? Document()->FDocOffsetY : 0;
  return {RoundAwayToInt(GetSurfaceLeft() + r.Left * sc + ox), RoundAwayToInt(GetSurfaceTop() + r.Top * sc + oy)};
}

// The content box's left edge: the first line's left for a plain inline element.
static Single ContentLeft(TElement* E) {
  if (DisplayOf(E) == dsInline) return E->Rects(0).Left + E->Box().BorderLeft() + E->PaddingLeft();
  return E->InnerRect().Left;
}

Integer TElement::ControlLeft() {
  const THtCanvasScene* sc = DocumentScene();
  const double ox = Document() ? Document()->FDocOffsetX : 0;
  return RoundToInt((sc ? sc->ViewPort.Left : 0) + (ox + GetRealLeft() + ContentLeft(this)) * SurfaceScale());
}

Integer TElement::ControlTop() {
  const THtCanvasScene* sc = DocumentScene();
  const double oy = Document() ? Document()->FDocOffsetY : 0;
  return RoundToInt((sc ? sc->ViewPort.Top : 0) + (oy + GetRealTop() + InnerRect().Top) * SurfaceScale());
}

// ---- Scrolling -------------------------------------------------------------------------------

Integer TElement::VScrollBarWidth() {
  if (!OverflowData() || !OverflowData()->VVisible) return 0;
  const TControl* bar = OverflowData()->VBar;
  return bar ? bar->Width() : 0;
}

Integer TElement::HScrollBarHeight() {
  if (!OverflowData() || !OverflowData()->HVisible) return 0;
  const TControl* bar = OverflowData()->HBar;
  return bar ? bar->Height() : 0;
}

void TElement::ScrollIntoView(TElement* E) {
  TElementStyle* s = GetStyle();
  if (!E || !s || !OverflowData() || !OverflowData()->VVisible) return;
  const TElementOverflow oy = s->OverflowY();
  if (oy != eoScroll && oy != eoAuto) return;
  if (!E->HasAsParent(this)) return;
  TRectF r = E->Box().OuterRect;
  const Single dx = E->GetRealLeft() - GetRealLeft();
  const Single dy = E->GetRealTop() - GetRealTop() - InnerRect().Top;
  r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  // The visible part of the content box: the outer height would leave E's bottom
  // hidden under the box's margins, borders, padding and horizontal bar.
  const double h = double(Box().InnerHeight) - HScrollBarHeight(), v = OverflowData()->VOffset;
  if (r.Bottom > h)
    SetScrollTop(RoundToInt(std::min(r.Top + v, r.Bottom + v - h)));
  else if (r.Top < 0)
    SetScrollTop(RoundToInt(r.Top + v));
}

// ---- In view ----------------------------------------------------------------------------------

bool TElement::RectInView(const TRectF& R) {
  THtCanvas* s = Document() ? Document()->Surface.get() : nullptr;
  if (!s) return true;
  // The current matrix is relative to the scene; the root matrix takes it to the
  // target, whose pixels the clip is given in.
  const THtMatrixData* cm = s->CurrentMatrix();
  TRectF r = cm && cm->Flags != mfIdentity ? cm->TransformRect(R) : R;
  if (s->RootMatrix.Flags != mfIdentity && !s->RootInCurrentMatrix()) r = s->RootMatrix.TransformRect(r);
  return RectFIntersectsRect(r, s->ClipRect());
}

bool TElement::RectInView(const TRect& R) { return RectInView(RectToRectF(R)); }

bool TElement::InView() { return BoxInView(GetSurfaceLeft(), GetSurfaceTop()); }

bool TElement::BoxInView(Single X, Single Y) {
  if (Document() && this == Document()->BodyElement) return true;
  TElementStyle* s = GetStyle();
  if (!s) return true;
  if (s->fPosition == epRunning) return true;
  if (s->fDisplay != dsInline) {
    TRectF r = BorderRect();
    r = {r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y};
    if (!s->NoShadow()) {
      TElementShadow sh = s->BoxShadow();
      const double grow = std::clamp<double>(
          double(sh.Blur.GetPxI()) + std::max(std::abs(double(sh.X.GetPxI())), std::abs(double(sh.Y.GetPxI()))),
          0, 1e6);
      r = {Single(r.Left - grow), Single(r.Top - grow), Single(r.Right + grow), Single(r.Bottom + grow)};
    }
    return RectInView(r);
  }
  const Integer n = LineBlocks().Count();
  if (n == 0) return false;
  if (IsReplacedElement()) {
    const Single outer = CalcHeight();
    for (Integer i = 0; i < n; ++i) {
      TRectF r = LineBlocks().GetBlock(i)->R();
      r = {r.Left + X, r.Top + Y - Box().PaddingTop - Box().BorderTop(), r.Right + X, 0};
      r.Bottom = r.Top + outer;
      if (RectInView(r)) return true;
    }
    return false;
  }
  // Other inline boxes: the band of their first two blocks (a lone block alone).
  THtLineBlock* b0 = LineBlocks().GetBlock(0);
  TRectF r = b0->R();
  if (n > 1) {
    THtLineBlock* b1 = LineBlocks().GetBlock(1);
    const TRectF r1 = b1->R();
    r.Right = std::max(r.Right, r1.Right);
    r.Bottom = std::max(r.Bottom, r1.Bottom);
    if (b1->Line != b0->Line) {
      r.Left = 0;
      if (const TStyledHTMLNode* c = Container()) r.Right = c->CalcWidth();
    }
  }
  r = {r.Left + X, r.Top + Y, r.Right + X, r.Bottom + Y};
  return RectInView(r);
}

void TElement::UpdateVAlign() {
  CalcRects();
  if (LineBlocks().Count() > 0) {
    switch (LineBlocks().GetBlock(0)->VAlign) {
      case vaBaseLine:
      case vaMiddle:
        WritableBox().SetVDelta((WritableBox().InnerHeight - WritableBox().ContentHeight) / 2);
        break;
      case vaBottom:
        WritableBox().SetVDelta(WritableBox().InnerHeight - WritableBox().ContentHeight);
        break;
      default:
        WritableBox().SetVDelta(0);
    }
  }
  // Paged, a cell's content may be taller than its box (its row cut at the page
  // bottom): centred or bottom-aligned it would rise above the box, off the page.
  if (Document() && Document()->Paged &&
      (WritableBox().InnerHeight >= Document()->PageBottom() || WritableBox().VDelta() < 0))
    WritableBox().SetVDelta(0);
}

// ---- Bounding rectangle -----------------------------------------------------------------------

namespace {

// The union of an inline box's pieces on its lines, from the flow's content
// origin: across, every block from its start edge to its end edge; up and down,
// its own edges and its own text (a taller descendant stands out of it).
bool InlineUnion(TElement* E, TRectF& R) {
  const TInlineEdges edges(E);
  THtLineBlock* start = edges.Start;
  if (!start) return false;
  THtLineBlock* end = edges.StandIns() ? edges.End : E->LineBlocks().GetBlock(1);
  if (!start->Flags.Contains(trfInlineStart) || !end->Flags.Contains(trfInlineEnd)) return false;
  bool any = false, tall = false;
  Single l = 0, t = 0, r = 0, b = 0;
  for (THtLineBlock* k = start; k; k = edges.After(k)) {
    const bool inside = !k->Flags.Contains(trfOutofFlow) && !k->Flags.Contains(trfHidden) && k->LogicalWidth >= 0;
    if (inside) {
      const TRectF x = k->R();
      l = any ? std::min(l, x.Left) : x.Left;
      r = any ? std::max(r, x.Right) : x.Right;
      any = true;
      const bool own = k->E == E || (k->E && k->E->IsText() && k->E->GetParent() == E);
      if (own && x.Bottom > x.Top) {
        t = tall ? std::min(t, x.Top) : x.Top;
        b = tall ? std::max(b, x.Bottom) : x.Bottom;
        tall = true;
      }
    }
    if (k == end) break;
  }
  if (!any) return false;
  if (!tall) t = b = start->Top;
  R = {l, t, r, b};
  return true;
}

}  // namespace

TRectF TElement::GetBoundingClientRect() {
  TRectF r = BorderRect();
  if (const TElementStyle* s = GetStyle(); s && s->fDisplay == dsInline && !IsReplacedElement() && !IsText()) {
    // An inline box has no border box of its own: it is the union of its pieces.
    TRectF u;
    if (InlineUnion(this, u)) r = u;
  }
  const Single sl = GetSurfaceLeft(), st = GetSurfaceTop();
  r = {r.Left + sl, r.Top + st, r.Right + sl, r.Bottom + st};
  for (TElement* e = this; e; e = e->GetParent())
    if (const THtCustomMatrix* j = e->MJoint()) {
      r = j->TransformRect(r);
      break;
    }
  if (Document() && Document()->Surface) r = Document()->Surface->RootMatrix.TransformRect(r);
  return r;
}
