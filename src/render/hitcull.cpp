// The hover walk's index per large flow: for each block the vertical extent in
// which its element's walk can find anything (its own box or line boxes, resize
// edges and designer handles, every descendant it walks into, the children of
// an svg in user units mapped back). Unlike paint, invisible edges count and ink
// does not. Extents are conservative: what cannot be bounded from layout alone
// counts as reaching everywhere, which only makes the walk longer. The index
// lives as long as the paint index, and is also dropped when an svg outline
// changes shape or stroke width.
#include "render/hitcull.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "render/document.h"
#include "render/element.h"
#include "render/flow.h"
#include "render/spanindex.h"
#include "render/svg/svgelements.h"

struct TFlowHitIndex : TFlowSpanIndex {
  uint64_t HitStamp = 0;
  bool Usable = false;  // the chain from FirstBlock ends at LastBlock
};

namespace {

std::atomic<uint64_t> gHitBoundsStamp{1};
bool gHoverIndex = true;

// Resize edges are found 4 px around the box, sizing handles 4 px outside it;
// a pixel more for the walk's rounding of the point.
constexpr Single kEdges = 6;

Single HitFinite(Single V) { return std::isfinite(V) ? V : 0; }

void AddRect(TSpan& S, const TRectF& R) { S.Add(std::min(R.Top, R.Bottom), std::max(R.Top, R.Bottom)); }

bool Transformed(TElement* E, const TElementStyle* S) { return S->HasTransform() || (E->M() && !E->M()->IsIdentity()); }

// The user-unit extent that E's svg children can be hit in (outlines and
// groups without transforms); false for anything else.
bool SvgChildrenReach(TElement* E, TSpan& User) {
  for (THtNode* n : E->Children()) {
    auto* c = dynamic_cast<TElement*>(n);
    if (!c || c->IsText()) continue;
    const TElementStyle* s = c->GetStyle();
    if (!s || !c->Flags.Contains(efVisible)) continue;
    if (Transformed(c, s) || s->Resize() != erNone || c->Flags.Contains(efDesignerSelected)) return false;
    if (auto* path = dynamic_cast<TSVGPathElement*>(c)) {
      if (path->GetCount() > 0) return false;
      TSpan outline;
      AddRect(outline, path->Box().OuterRect);
      User.Add(outline.Grown(std::fabs(HitFinite(path->StrokeWidthPx())) / 2));
    } else if (dynamic_cast<TSVGGElement*>(c)) {
      if (!SvgChildrenReach(c, User)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// An svg root's children in F's frame: the inverse of its point mapping into
// user units (the point's rounding there included).
bool SvgReach(TSVGElement* Svg, TSpan& Span) {
  TSpan user;
  if (Svg->Nested() || !SvgChildrenReach(Svg, user)) return false;
  if (user.Empty()) return true;
  if (user.Unbounded()) return false;
  user = user.Grown(1);
  double ratio = 1;
  if ((Svg->VXRatio != 1 || Svg->VYRatio != 1) && Svg->VXRatio != 0 && Svg->VYRatio != 0 &&
      std::isfinite(Svg->VXRatio) && std::isfinite(Svg->VYRatio))
    ratio = Svg->VYRatio;
  Single offX, offY;
  Svg->CentringOffsets(offX, offY);
  const double origin = double(Svg->InnerRect().Top) + offY - (Svg->HasViewBox() ? Svg->ViewBox.Top : 0) * ratio;
  const double a = origin + double(user.Top) * ratio, b = origin + double(user.Bottom) * ratio;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  Span.Add(Single(std::min(a, b)), Single(std::max(a, b)));
  return true;
}

TSpan FlowReach(TFlow* F);

// Where the hover walk into E (whose block lies in F) can find anything, in F's
// frame.
TSpan ElementReach(TFlow* F, TElement* E) {
  if (E->IsText()) return {};
  TElementStyle* s = E->GetStyle();
  if (!s || !E->Flags.Contains(efVisible)) return {};
  if (!PlacedByLayout(E) || Transformed(E, s) || E->Flags.Contains(efDrag) || E->Flags.Contains(efDragMoved) ||
      E->Flags.Contains(efHSizeTracking) || E->Flags.Contains(efVSizeTracking))
    return kEverywhere;
  Single absShift = 0;
  if (s->fPosition == epAbsolute && !AbsoluteShift(F, E, absShift)) return kEverywhere;
  TSpan span;
  AddRect(span, E->Box().OuterRect);
  AddRect(span, E->BorderRect());
  const bool replaced = E->IsReplacedElement();
  if (s->fDisplay == dsInline && !replaced) {
    // Its line boxes: each line's band of the inner height around the baseline.
    if (s->fPosition != epStatic && s->fPosition != epAbsolute) return kEverywhere;
    const Integer n = E->LineBlocks().Count();
    const TInlineEdges pieces(E);
    const THtLineBlock* from = n > 0 ? E->LineBlocks().GetBlock(0) : pieces.Start;
    const THtLineBlock* to = n > 0 ? E->LineBlocks().GetBlock(n - 1) : pieces.End;
    if (from) {
      TFlow* f = E->ContainerFlow();
      if (f != F) return kEverywhere;
      const Single edges =
          E->Box().PaddingTop + E->Box().PaddingBottom + E->Box().BorderTop() + E->Box().BorderBottom();
      const auto add = [&](const THtLineBlock* B) {
        const TRectF r = B->R();
        span.Add(TSpan{std::min(r.Top, r.Bottom), std::max(r.Top, r.Bottom)}.Grown(std::fabs(edges)));
      };
      if (pieces.StandIns()) {
        add(pieces.Start);
        add(pieces.End);
      }
      for (Integer i = 0; i < n; ++i) add(E->LineBlocks().GetBlock(i));
      const Single h = std::fabs(HitFinite(E->Box().InnerHeight));
      const Integer first = std::clamp(from->Line, 0, std::max(0, f->LineCount() - 1));
      const Integer last = std::clamp(to->Line, first, std::max(0, f->LineCount() - 1));
      for (Integer l : {first, last})
        if (l < f->LineCount()) {
          const TLineInfo& li = f->FLines[size_t(l)];
          span.Add(li.Y - h, li.Y + std::fabs(li.Ascent) + h);
        }
    }
  }
  if ((replaced || E->Tag() == u"g") && E->GetCount() > 0) {
    // Children walked one by one rather than by the flow: only an svg's are bounded.
    auto* svg = dynamic_cast<TSVGElement*>(E);
    if (!svg || !SvgReach(svg, span)) return kEverywhere;
  } else if (!replaced && E->SelfFlow() && E->SelfFlow()->FirstBlock) {
    span.Add(FlowReach(E->SelfFlow()).Shifted(E->Box().OuterRect.Top + E->TopDelta() + E->Box().VDelta()));
  }
  if (span.Unbounded() || !std::isfinite(span.Top) || !std::isfinite(span.Bottom)) return kEverywhere;
  span = span.Grown(kEdges);
  if (absShift != 0) span.Add(span.Shifted(absShift));
  return span;
}

// Blocks the walk calls an element's walk for.
bool Walked(THtLineBlock* B) {
  return B->E && !B->Flags.Contains(trfText) && !B->Flags.Contains(trfHidden) && !B->Flags.Contains(trfInlineEnd);
}

// Both parts only grow, so their sum changes whenever either does.
uint64_t HitBoundsStamp(const THtDocument* D) {
  return gHitBoundsStamp.load(std::memory_order_relaxed) +
         (D ? D->FHitBoundsStamp.load(std::memory_order_relaxed) : 0);
}

TFlowHitIndex* CurrentIndex(TFlow* F) {
  TFlowHitIndex* x = F->HitIndex();
  const THtDocument* d = DocumentOf(F);
  return x && x->Stamp == PaintBoundsStamp(d) && x->HitStamp == HitBoundsStamp(d) ? x : nullptr;
}

TSpan FlowReach(TFlow* F) {
  if (TFlowHitIndex* x = CurrentIndex(F)) return x->Whole;
  TSpan span;
  for (THtLineBlock* b = F->FirstBlock; b; b = b->NextBlock) {
    if (Walked(b)) span.Add(ElementReach(F, b->E));
    if (TElement* o = StartsEdgelessBox(b)) span.Add(ElementReach(F, o));
    if (span.Unbounded()) return kEverywhere;
  }
  return span;
}

TFlowHitIndex* BuildIndex(TFlow* F) {
  std::shared_ptr<TFlowHitIndex>& index = F->Rare().HitIndex;
  if (!index) index = std::make_shared<TFlowHitIndex>();
  TFlowHitIndex& x = *index;
  const THtDocument* d = DocumentOf(F);
  const uint64_t paint = PaintBoundsStamp(d), hit = HitBoundsStamp(d);
  // A run of blocks of one element is walked at its last block: the others reach nothing.
  x.Build(F->FirstBlock, [F](THtLineBlock* B) {
    // A box laid out without edges is walked at its text's first block.
    if (TElement* o = StartsEdgelessBox(B)) return ElementReach(F, o);
    const bool last = !B->NextBlock || B->NextBlock->E != B->E || B == F->FirstBlock;
    return last && Walked(B) ? ElementReach(F, B->E) : TSpan{};
  });
  x.Usable = !x.Blocks.empty() && x.Blocks.back() == F->LastBlock;
  x.Stamp = paint;
  x.HitStamp = hit;
  return &x;
}

}  // namespace

void InvalidateHitBounds(const TElement* E) {
  if (!E || !E->Document())
    gHitBoundsStamp.fetch_add(1, std::memory_order_relaxed);
  else if (THtDocument* d = LiveDocumentOf(E))
    d->FHitBoundsStamp.fetch_add(1, std::memory_order_relaxed);
}

void EnableHoverIndex(bool On) { gHoverIndex = On; }

const std::vector<THtLineBlock*>* HoverBlocks(TFlow* F, Single Y, std::vector<std::pair<size_t, size_t>>& Ranges) {
  Ranges.clear();
  TElement* owner = F ? F->Owner : nullptr;
  THtDocument* d = owner ? owner->Document() : nullptr;
  // While dragging, sizing or animating, boxes move without a layout.
  if (!gHoverIndex || !d || d->Paged || d->DragElement || d->SizingElement || d->SubscribedtoAnimation ||
      !std::isfinite(Y))
    return nullptr;
  TFlowHitIndex* x = CurrentIndex(F);
  if (!x) {
    if (!ManyBlocks(F)) return nullptr;
    x = BuildIndex(F);
  }
  if (!x->Usable) return nullptr;
  x->Candidates([Y](Single Top, Single Bottom) { return Top <= Y && Y <= Bottom; }, Ranges);
  return &x->Blocks;
}
