// Hit testing: whether a document point hits an element or one of its
// descendants, and where a point lies against an element's content box.
#include <algorithm>

#include "core/rectutils.h"
#include "draw/matrix.h"
#include "render/document.h"
#include "render/element.h"

namespace {

bool Hittable(const TElement* E) {
  return E->Flags.Contains(efVisible) && E->Flags.Contains(efDrawn) && !E->Flags.Contains(efDragMoved);
}

}  // namespace

bool TElement::HitTest(Single X, Single Y, bool SelfOnly, bool Outside) {
  if (!Hittable(this)) return false;
  const TElementStyle* s = GetStyle();
  if (s && s->fDisplay == dsNone) return false;
  return HitTestLineBlocks(X, Y, GetRealLeft(), GetRealTop(), SelfOnly, Outside);
}

// The own box of a plain inline element: its line rectangles, each as high as
// the element's inner height on its line's baseline.
bool TElement::HitTestInlineBox(Single DX, Single DY) {
  const Integer n = LineBlocks().Count();
  if (n > 0 && LineBlocks().GetBlock(0)->Vertical()) {
    // Turned lines: the pieces between the box's edges, each as read turned.
    THtLineBlock* last = LineBlocks().GetBlock(n - 1);
    for (THtLineBlock* b = LineBlocks().GetBlock(0); b; b = b->NextBlock) {
      if (!b->Flags.Contains(trfOutofFlow) && !b->Flags.Contains(trfHidden) && PointFInRectF(b->R(), {DX, DY}))
        return true;
      if (b == last) break;
    }
    return false;
  }
  const TRectF r = Rects(0);
  if (DY < r.Top) return false;
  const Integer s = StartLine(), e = EndLine();
  if (s == e) return PointFInRectF(r, {DX, DY});
  TFlow* f = ContainerFlow();
  const TInlineEdges edges(this);
  if (!f || s < 0 || e >= f->LineCount() || !edges.Start) return false;
  const TLineInfo& last = f->FLines[size_t(e)];
  if (DY > last.Y + last.Ascent + Box().InnerHeight) return false;
  THtLineBlock* lastBlock = edges.End;
  for (Integer i = s; i <= e; ++i) {
    const TLineInfo& li = f->FLines[size_t(i)];
    if (DY < li.Y - Box().InnerHeight) return false;
    if (DY > li.Y + li.Ascent + Box().InnerHeight) continue;
    THtLineBlock* b = i == s ? edges.Start : static_cast<THtLineBlock*>(li.FirstBox);
    if (!b || b->Line != i || DX < b->Left) continue;
    // A line led by a box laid out without edges: its start edge's ascent.
    Single ascent = b->Ascent();
    if (TElement* o = i == s ? nullptr : StartsEdgelessBox(b)) ascent = TInlineEdges(o).Start->Ascent();
    TRectF q{b->Left, li.Y + li.Ascent - ascent, b->Left, 0};
    q.Bottom = q.Top + Box().InnerHeight;
    for (THtLineBlock* n = b; n && n->Line == i; n = edges.After(n)) {
      q.Right = std::max(q.Right, n->X() + std::max(0.0f, n->XSize()));
      if (n == lastBlock) break;
    }
    if (PointFInRectF(q, {DX, DY})) return true;
  }
  return false;
}

bool TElement::HitTestLineBlocks(Single X, Single Y, Single AX, Single AY, bool SelfOnly, bool Outside) {
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return true;
  if (!Hittable(this)) return false;
  // The element's own transform moves its box as well as its content: the point
  // goes back through it once, for both. A collapsed transform shows nothing.
  if (TransformCollapsed()) return false;
  TPointF p{X, Y};
  UntransformPoint(p);
  const Single dx = p.X - AX, dy = p.Y - AY;
  TElementStyle* s = GetStyle();
  bool hit = false;
  if (!Outside) {
    if (s && s->fDisplay == dsInline && Container()) {
      hit = HitTestInlineBox(dx, dy);
    } else {
      TRectF r = Rects(0);
      // The collapsed right and bottom borders belong to the neighbours.
      if (PointFInRectF(r, {dx, dy}) && s && s->BorderCollapse() == bcCollapse) {
        r.Right -= Box().BorderRight();
        r.Bottom -= Box().BorderBottom();
      }
      hit = PointFInRectF(r, {dx, dy});
    }
  }
  if (hit || SelfOnly || GetCount() == 0) return hit;
  // When the point lies away from the box and from its own flow's content, with
  // nothing positioned inside, no descendant can be hit (unless one is being
  // resized: that one is hit anywhere).
  if (SelfFlow() && !Flags.Contains(efHasOutOfFlowElements) && !Reaches({dx, dy}) &&
      !(Document() && Document()->SizingElement))
    return false;
  // The clip of an overflow box, per axis; a visible axis does not clip.
  bool inside = true;
  if (s) {
    const Single ox = dx - Box().OuterRect.Left, oy = dy - Box().OuterRect.Top;
    const bool inX = ox >= 0 && ox <= CalcWidth(), inY = oy >= 0 && oy <= CalcHeight();
    if ((!inX && s->OverflowX() != eoVisible) || (!inY && s->OverflowY() != eoVisible)) inside = false;
  }
  const bool childOutside = Outside || !inside;
  // The children start from this element's content origin.
  Single cx = GetRealLeft() + Box().OuterRect.Left + LeftDelta(), cy = GetRealTop() + Box().OuterRect.Top + TopDelta();
  if (OverflowData()) cx -= Single(OverflowData()->HOffset), cy -= Single(OverflowData()->VOffset);
  TContentOrigin::TScope origin(this, cx, cy);
  // The child list of an element holds elements only.
  for (THtNode* n : Children())
    if (static_cast<TElement*>(n)->HitTest(p.X, p.Y, false, childOutside)) return true;
  return false;
}

bool TElement::Reaches(const TPointF& P) const {
  if (PointFInRectF(Box().OuterRect, P)) return true;
  const TRectF& c = SelfFlow()->ContentRect;
  // An empty content rectangle (no placed block) holds nothing.
  if (!(c.Right > c.Left) || !(c.Bottom > c.Top)) return false;
  // The flow's content rectangle starts at the content box.
  const Single x = Box().OuterRect.Left + LeftDelta(), y = Box().OuterRect.Top + TopDelta();
  return PointFInRectF({c.Left + x, c.Top + y, c.Right + x, c.Bottom + y}, P);
}

THitTestArea TElement::HitTestEx(Integer X, Integer Y) {
  TElementStyle* s = GetStyle();
  if ((s && s->fDisplay == dsNone) || !Flags.Contains(efDrawn)) return htOutside;
  if (Flags.Contains(efHSizeTracking) || Flags.Contains(efVSizeTracking)) return htInside;
  const TPointF p{Single(X) - GetRealLeft(), Single(Y) - GetRealTop()};
  if (s && s->fDisplay == dsInline) {
    const Integer n = EndLine() - StartLine();
    for (Integer i = 0; i <= n; ++i)
      if (PointFInRectF(Rects(i), p)) return htInside;
    return htOutside;
  }
  const TRectF in = InnerRect();
  if (PointFInRectF(in, p)) return htInside;
  if (!PointFInRectF(Box().OuterRect, p)) return htOutside;
  if (p.Y < in.Top) return htBefore;
  if (p.Y >= in.Bottom) return htAfter;
  return p.X < in.Left ? htBefore : htAfter;
}
