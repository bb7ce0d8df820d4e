// How far the document and each box that clips can be scrolled: after layout,
// every box grows the scroll extent of the box that catches its overflow (the
// nearest ancestor that clips, or the document) by its border box. Absolute
// boxes go to the catcher of their containing block, so a static box that clips
// does not hold them; fixed boxes and what they hold stay with the viewport and
// grow nothing; what lies left of or above a catcher's origin is not scrollable.
#include <algorithm>
#include <vector>

#include "render/document.h"
#include "render/knownplaces.h"

namespace {

struct TCatcher {
  TElement* Box = nullptr;  // the document or a box that clips; nil catches nothing
  size_t Depth = 0;         // transforms below this index of the stack apply
  bool Grew = false;
};

struct TExtentWalk {
  explicit TExtentWalk(THtDocument& AD) : D(AD), DocDX(AD.LeftDelta()), DocDY(AD.TopDelta()) {}
  THtDocument& D;
  // The document's edges before its content, fixed while the walk runs.
  Single DocDX, DocDY;
  // Transforms of the ancestors being walked, outermost first.
  std::vector<const THtCustomMatrix*> Matrices;
  std::vector<TElement*> Grown;
  // The real positions of the boxes being walked (the walk moves nothing).
  TKnownPlaces Known;

  // Grows K's extent by R (document coordinates before the transforms).
  void Record(TCatcher& K, TRectF R) {
    if (!K.Box) return;
    for (size_t i = Matrices.size(); i > K.Depth; --i) R = Matrices[i - 1]->TransformRect(R);
    if (K.Box == &D) {
      TNodeBox& b = D.WritableBox();
      b.ContentWidth = std::max(b.ContentWidth, R.Right - b.OuterRect.Left - DocDX);
      b.ContentHeight = std::max(b.ContentHeight, R.Bottom - b.OuterRect.Top - DocDY);
      return;
    }
    // Against the padding box before scrolling; ContentWidth and ContentHeight
    // hold the scroll size less the paddings, as the flow gives them.
    TElement* e = K.Box;
    const TRectF p = e->PaddingRect();
    Single x = e->GetRealLeft() + p.Left, y = e->GetRealTop() + p.Top;
    if (e->OverflowData()) x -= Single(e->OverflowData()->HOffset), y -= Single(e->OverflowData()->VOffset);
    const TElementStyle* s = e->GetStyle();
    const Single w = R.Right - x - e->PaddingLeft() - e->PaddingRight();
    const Single h = R.Bottom - y - e->Box().PaddingTop - e->Box().PaddingBottom;
    if (s->OverflowX() != eoHidden && w > e->WritableBox().ContentWidth)
      e->WritableBox().ContentWidth = w, K.Grew = true;
    if (h > e->WritableBox().ContentHeight) e->WritableBox().ContentHeight = h, K.Grew = true;
  }

  static bool Clips(TElement* E, const TElementStyle* S) {
    if (S->fDisplay == dsInline) return false;
    if (S->OverflowVisible()) return false;
    // The root's and the body's overflow belong to the viewport.
    TElement* p = E->GetParent();
    return p && !p->Is<THtDocument>() && E != E->Document()->BodyElement;
  }

  // The boxes inside E, whose origin is RL, RT; Flow catches in-flow and
  // relative boxes, Abs absolute ones.
  void Children(TElement* E, Single RL, Single RT, TCatcher& Flow, TCatcher& Abs) {
    if (E->SelfFlow()) {
      // The content origin, as hit testing takes it, so that children find their
      // place without walking up the tree.
      Single cx = RL + E->Box().OuterRect.Left + E->LeftDelta();
      Single cy = RT + E->Box().OuterRect.Top + E->TopDelta();
      if (E->OverflowData()) cx -= Single(E->OverflowData()->HOffset), cy -= Single(E->OverflowData()->VOffset);
      TContentOrigin::TScope origin(E, cx, cy);
      Visit(E, Flow, Abs);
    } else {
      Visit(E, Flow, Abs);
    }
  }

  void Visit(TElement* E, TCatcher& Flow, TCatcher& Abs) {
    // The layout's box pass found nothing here that the walk records (most of
    // a page's elements hold texts and plain inline boxes): not read again.
    if (E->Box().InlineOnly) {
      E->WritableBox().InlineOnly = false;
      return;
    }
    if (TElement* x = E->BeforeBox()) Box(x, Flow, Abs);
    if (E->HasChildList())
      ForChildrenAhead(*E, [&](THtNode* n) {
        if (!IsTextNode(n) && n->Is<TElement>()) Box(static_cast<TElement*>(n), Flow, Abs);
      });
    if (TElement* x = E->AfterBox()) Box(x, Flow, Abs);
  }

  void Box(TElement* C, TCatcher& Flow, TCatcher& Abs) {
    D.Busy();
    TElementStyle* s = C->GetStyle();
    if (!s || s->fDisplay == dsNone) return;
    TCatcher none;
    TCatcher& K = s->fPosition == epFixed || s->fPosition == epRunning ? none
                  : s->fPosition == epAbsolute                         ? Abs
                                                                       : Flow;
    const bool transformed = s->HasTransform();
    // Plain inline boxes are their lines, which the flow counted; rows and cells
    // lie inside their table.
    const bool replaced = C->IsReplacedElement();
    const bool own = s->fDisplay != dsInline || replaced;
    // Nor does such a box, untransformed and without a flow, read its place:
    // what lies inside finds its own from its container (a page has tens of
    // thousands of them; one asked for it, as a containing block, reads it).
    const bool placed = own || transformed || C->SelfFlow();
    const Single rl = placed ? C->GetRealLeft() : 0, rt = placed ? C->GetRealTop() : 0;
    if (transformed) C->CalcTransformMatrix(rl, rt);
    const bool matrix = transformed && C->M() && !C->M()->IsIdentity();
    if (matrix) Matrices.push_back(C->M());
    const bool inTable = s->fDisplay == dsTableCell || s->fDisplay == dsTableRow || s->fDisplay == dsTableRowGroup;
    if (own && !inTable && C->Flags.Contains(efVisible)) {
      const TRectF b = C->BorderRect();
      Record(K, {b.Left + rl, b.Top + rt, b.Right + rl, b.Bottom + rt});
    }
    if (!replaced) {
      TCatcher inner{C, Matrices.size()};
      TCatcher& flow = Clips(C, s) ? inner : K;
      // Positioned and transformed boxes hold the absolute boxes inside them.
      const bool holds = s->fPosition != epStatic || transformed;
      if (placed) Known.Path.push_back({C, rl, rt});
      Children(C, rl, rt, flow, holds ? flow : Abs);
      if (placed) Known.Path.pop_back();
      if (inner.Grew) Grown.push_back(C);
    }
    if (matrix) Matrices.pop_back();
  }
};

}  // namespace

void UpdateContentExtents(THtDocument& D) {
  TExtentWalk w(D);
  TCatcher doc{&D, 0};
  {
    const TKnownPlaces::TScope known(&w.Known);
    w.Children(&D, D.GetRealLeft(), D.GetRealTop(), doc, doc);
  }
  // Content reached only through positioned boxes needs the bars' ranges again.
  for (TElement* e : w.Grown)
    if (e->OverflowData()) e->CalcScrollBars();
}
