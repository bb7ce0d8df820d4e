// Bounding rectangles of SVG content: each element's geometry in user units,
// unions for groups and references, and the way painting mapped them onto the
// surface (the viewBox of each svg, transforms, a use's x and y).
#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/canvas.h"
#include "render/document.h"
#include "render/svg/svgelements.h"

namespace {

// Targets a bounding rectangle may walk through uses (as many as painting an
// svg takes): references that multiply end.
constexpr Integer kUsesWalked = 100000;
Integer gUsesWalked = 0;

void Unite(TRectF& Into, bool& Any, const TRectF& R) {
  if (!Any) {
    Into = R;
    Any = true;
    return;
  }
  Into = {std::min(Into.Left, R.Left), std::min(Into.Top, R.Top), std::max(Into.Right, R.Right),
          std::max(Into.Bottom, R.Bottom)};
}

bool Shown(TElement* E) {
  const TBaseElementStyle* s = E->BaseStyle();
  return s && s->fDisplay != dsNone;
}

// Whether E stands below a defs or clipPath of its svg: painted only through
// references, it has no place of its own.
bool Unrendered(const TElement* E) {
  for (const THtNode* p = E->Parent(); p && !p->Is<TSVGElement>(); p = p->Parent())
    if (p->Is<TSVGDefsElement>() || p->Is<TSVGClipPathElement>()) return true;
  return false;
}

// The children's client rectangles together; false when none has one.
bool ChildrenClientRect(TElement* E, TRectF& R) {
  bool any = false;
  for (THtNode* c : E->Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    if (!e || e->IsText() || !Shown(e) || e->Is<TSVGDefsElement>() || e->Is<TSVGClipPathElement>()) continue;
    TRectF b;
    if (auto* s = dynamic_cast<TSVGBaseElement*>(e)) {
      if (!s->UserBounds(b)) continue;
      b = s->UserToClient(b);
    } else if (e->Is<TSVGElement>()) {
      if (!ChildrenClientRect(e, b)) continue;
    } else {
      continue;
    }
    Unite(R, any, b);
  }
  return any;
}

TRectF ThroughRoot(const TElement* E, TRectF R) {
  if (E->Document() && E->Document()->Surface) R = E->Document()->Surface->RootMatrix.TransformRect(R);
  return R;
}

}  // namespace

// ---- User bounds ------------------------------------------------------------------------------

bool TSVGBaseElement::UserBounds(TRectF& R) {
  bool any = false;
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TSVGBaseElement*>(c);
    TRectF b;
    if (!e || !Shown(e) || !e->UserBounds(b)) continue;
    Unite(R, any, e->ToParentUnits(b));
  }
  return any;
}

TRectF TSVGBaseElement::ToParentUnits(const TRectF& R) {
  return M() && !M()->IsIdentity() ? M()->TransformRect(R) : R;
}

TRectF TSVGBaseElement::UserToClient(const TRectF& R) {
  TRectF r = R;
  // The nearest joint matrix holds every mapping from here to the surface.
  for (TElement* e = this; e; e = e->GetParent())
    if (const THtCustomMatrix* j = e->MJoint()) {
      r = j->TransformRect(r);
      break;
    }
  return ThroughRoot(this, r);
}

TRectF TSVGBaseElement::GetBoundingClientRect() {
  // Outside an svg the element is laid out as any other.
  if (!SVGRoot()) return TElement::GetBoundingClientRect();
  gUsesWalked = 0;
  TRectF b;
  if (!Shown(this) || Unrendered(this) || !UserBounds(b)) return {};
  return UserToClient(b);
}

bool TSVGRectElement::UserBounds(TRectF& R) {
  R = GeometryRect();
  return true;
}

bool TSVGEllipseElement::UserBounds(TRectF& R) {
  UpdateGeometry();
  R = Box().OuterRect;
  return true;
}

bool TSVGLineElement::UserBounds(TRectF& R) {
  Single x1, y1, x2, y2;
  Segment(x1, y1, x2, y2);
  R = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return true;
}

bool TSVGPathElement::UserBounds(TRectF& R) {
  if (!FHasPath) return false;
  // The outline's box, kept by the parse.
  R = Box().OuterRect;
  return true;
}

bool TSVGUseElement::UserBounds(TRectF& R) {
  TSVGBaseElement* target = Target();
  TBaseElementStyle* s = target ? target->BaseStyle() : nullptr;
  if (!s || s->fDisplay == dsNone) return false;
  // A use reaching itself through its target ends here, and references that
  // multiply stop after as many targets as painting takes.
  static std::vector<TSVGUseElement*> walking;
  if (++gUsesWalked > kUsesWalked || std::find(walking.begin(), walking.end(), this) != walking.end()) return false;
  walking.push_back(this);
  TSVGFinally done{[] { walking.pop_back(); }};
  TRectF b;
  if (!target->UserBounds(b)) return false;
  R = target->ToParentUnits(b);
  return true;
}

TRectF TSVGUseElement::ToParentUnits(const TRectF& R) {
  TRectF r = R;
  if (TBaseElementStyle* s = BaseStyle()) {
    const TMeasure left = s->Left(), top = s->Top();
    const Single dx = left.GetAuto() ? 0 : SVGPx(left), dy = top.GetAuto() ? 0 : SVGPx(top);
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  return TSVGBaseElement::ToParentUnits(r);
}

// ---- The svg element --------------------------------------------------------------------------

TRectF TSVGElement::GetBoundingClientRect() {
  if (FNested) {
    gUsesWalked = 0;
    TRectF r;
    return ChildrenClientRect(this, r) ? r : TRectF{};
  }
  // The own box goes through the own transform and what lies above; the
  // joint matrix of the svg also holds its viewBox, which is its content's.
  TRectF r = BorderRect();
  const Single sl = GetSurfaceLeft(), st = GetSurfaceTop();
  r = {r.Left + sl, r.Top + st, r.Right + sl, r.Bottom + st};
  if (M() && !M()->IsIdentity()) r = M()->TransformRect(r);
  for (TElement* e = GetParent(); e; e = e->GetParent())
    if (const THtCustomMatrix* j = e->MJoint()) {
      r = j->TransformRect(r);
      break;
    }
  return ThroughRoot(this, r);
}
