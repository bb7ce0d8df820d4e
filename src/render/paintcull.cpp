// Paint culling by flow: for a flow of many blocks, the vertical extent each
// block can paint into (its element's whole subtree), so that a paint clipped to
// a band walks only the blocks that can reach it. Extents are conservative: a
// block whose ink cannot be bounded from layout alone (transforms, fixed boxes,
// scrolled content, tables ...) counts as reaching everywhere, which only makes
// the walk longer. Any layout, chain edit or restyle drops every index of its
// document.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <vector>

#include "render/document.h"
#include "render/element.h"
#include "render/flow.h"
#include "render/imageelement.h"
#include "render/spanindex.h"
#include "render/svg/svgelements.h"

namespace {

std::atomic<uint64_t> gPaintBoundsStamp{1};

// Far enough to reach past any surface, small enough for matrices to keep finite.
constexpr Single kFar = 1e7f;

Single PaintFinite(Single V) { return std::isfinite(V) ? V : 0; }

// How far a box's shadow and outline reach beyond its border box.
Single Decorations(TElement* E, TElementStyle* S) {
  double grow = E->OutlineReach();
  if (!S->NoShadow()) {
    TElementShadow sh = S->BoxShadow();
    grow += double(sh.Blur.GetPxI()) + std::max(std::abs(double(sh.X.GetPxI())), std::abs(double(sh.Y.GetPxI())));
  }
  return Single(std::clamp(grow, 0.0, 1e6));
}

TSpan FlowSpan(TFlow* F);

// What the element at block B paints, in the frame its flow paints it in.
TSpan ElementSpan(TFlow* F, THtLineBlock* B) {
  TElement* e = B->E;
  TElementStyle* s = e->GetStyle();
  if (!s) return {};
  const Single fontSlack = 2 * std::max<Single>(PaintFinite(s->IntFontSize), 16);
  if (B->IsText()) {
    if (!s->NoTextShadow()) return kEverywhere;
    const TRectF r = B->R();
    return TSpan{r.Top, r.Bottom}.Grown(fontSlack);
  }
  if (!e->Flags.Contains(efVisible) || s->Visibility == cvHidden) return {};
  if (!PlacedByLayout(e) || e->Flags.Contains(efDesignerSelected) || e->Flags.Contains(efDragMoved) ||
      s->Declared(cspFilter) || s->Declared(cspBoxReflect))
    return kEverywhere;
  // An absolute box is painted from its containing block's padding edge or from
  // its flow's origin; known only when that block is the flow's owner.
  Single absShift = 0;
  if (s->fPosition == epAbsolute) {
    if (!AbsoluteShift(F, e, absShift)) return kEverywhere;
  }
  TSpan span;
  if (s->fDisplay == dsInline && !e->IsReplacedElement()) {
    // Inline boxes paint their edges over their blocks on each line; their
    // content is in the same flow as blocks of its own.
    if (s->fPosition != epStatic && s->fPosition != epAbsolute) return kEverywhere;
    if (!e->Flags.Contains(efHasBackground) && !e->Flags.Contains(efHasBorder) &&
        !(s->Declared(cspOutline) || s->Declared(cspOutlineStyle)))
      return {};
    const Integer n = e->LineBlocks().Count();
    for (Integer i = 0; i < n; ++i) {
      const TRectF r = e->LineBlocks().GetBlock(i)->R();
      span.Add(r.Top, r.Bottom);
    }
    span = span.Grown(fontSlack + e->Box().PaddingTop + e->Box().PaddingBottom + e->Box().BorderTop() +
                      e->Box().BorderBottom() + Decorations(e, s));
  } else {
    const TRectF b = e->BorderRect();
    span.Add(b.Top, b.Bottom);
    span.Add(e->Box().OuterRect.Top, e->Box().OuterRect.Bottom);
    span = span.Grown(Decorations(e, s));
    if (s->fDisplay == dsListItem) span = span.Grown(fontSlack);
    if (e->IsReplacedElement()) {
      // An svg root and an image draw nothing when their box is out of view.
      auto* svg = dynamic_cast<TSVGElement*>(e);
      if (!(svg && !svg->Nested()) && !dynamic_cast<TImageElement*>(e)) return kEverywhere;
    } else if (e->SelfFlow() && e->SelfFlow()->FirstBlock) {
      span.Add(FlowSpan(e->SelfFlow()).Shifted(e->Box().OuterRect.Top + e->TopDelta() + e->Box().VDelta()));
    }
  }
  if (span.Unbounded()) return kEverywhere;
  if (absShift != 0) {
    TSpan both = span;
    both.Add(span.Shifted(absShift));
    return both;
  }
  return span;
}

TSpan BlockSpan(TFlow* F, THtLineBlock* B) {
  if (B->Flags.Contains(trfHidden) || B->Flags.Contains(trfInlineEnd) || !B->E) return {};
  return ElementSpan(F, B);
}

}  // namespace

struct TFlowPaintIndex : TFlowSpanIndex {};

namespace {


TFlowPaintIndex* CurrentPaintIndex(TFlow* F) {
  TFlowPaintIndex* x = F->PaintIndex();
  return x && x->Stamp == PaintBoundsStamp(DocumentOf(F)) ? x : nullptr;
}

// The flow's whole extent; flows with an index keep it there.
TSpan FlowSpan(TFlow* F) {
  if (TFlowPaintIndex* x = CurrentPaintIndex(F)) return x->Whole;
  TSpan span;
  for (THtLineBlock* b = F->FirstBlock; b; b = b->NextBlock) {
    span.Add(BlockSpan(F, b));
    if (span.Unbounded()) return kEverywhere;
  }
  return span;
}

TFlowPaintIndex* BuildPaintIndex(TFlow* F) {
  std::shared_ptr<TFlowPaintIndex>& index = F->Rare().PaintIndex;
  if (!index) index = std::make_shared<TFlowPaintIndex>();
  TFlowPaintIndex& x = *index;
  x.Build(F->FirstBlock, [F](THtLineBlock* B) { return BlockSpan(F, B); });
  // Building may have laid nothing out, but a restyle it caused would show here.
  x.Stamp = PaintBoundsStamp(DocumentOf(F));
  return &x;
}

}  // namespace

void InvalidatePaintBounds() { gPaintBoundsStamp.fetch_add(1, std::memory_order_relaxed); }

void InvalidatePaintBounds(const TElement* E) {
  THtDocument* d = E ? E->Document() : nullptr;
  if (!d)
    InvalidatePaintBounds();
  // A document going away paints no more (and its own last pieces go after
  // its fields): every block of its page would come here as it goes.
  else if (!d->Flags.Contains(efDestroying))
    d->FPaintBoundsStamp.fetch_add(1, std::memory_order_relaxed);
}

// Both parts only grow, so their sum changes whenever either does.
uint64_t PaintBoundsStamp(const THtDocument* D) {
  return gPaintBoundsStamp.load(std::memory_order_relaxed) +
         (D ? D->FPaintBoundsStamp.load(std::memory_order_relaxed) : 0);
}

namespace {

// What ElementSpan and its callers read of E and its style that a restyle can
// change (layout values change only with a layout, which drops the index itself).
TPaintReachGuard::TKey ReachKey(TElement* E) {
  TPaintReachGuard::TKey k{};
  TElementStyle* s = E->GetStyle();
  if (!s) return k;
  TDisplayStyle display = s->fDisplay;
  // Replaced boxes shown inline are made inline blocks after the cascade.
  if (display == dsInline && E->IsReplacedElement()) display = dsInlineBlock;
  const TRectF& o = E->Box().OuterRect;
  const Single v[] = {Single(s->IntFontSize),
                      Decorations(E, s),
                      o.Left,
                      o.Top,
                      o.Right,
                      o.Bottom,
                      E->Box().MarginTop(),
                      E->Box().MarginRight(),
                      E->Box().MarginBottom(),
                      E->Box().MarginLeft(),
                      E->Box().BorderTop(),
                      E->Box().BorderRight(),
                      E->Box().BorderBottom(),
                      E->Box().BorderLeft(),
                      E->Box().PaddingTop,
                      E->Box().PaddingBottom,
                      E->PaddingLeft(),
                      E->PaddingRight(),
                      E->Box().VDelta()};
  static_assert(std::size(v) == std::size(k.Values));
  std::copy(std::begin(v), std::end(v), k.Values);
  k.Container = E->Container();
  uint64_t bits = 1;
  const auto put = [&](uint64_t V, int Width) { bits = (bits << Width) | (V & ((uint64_t(1) << Width) - 1)); };
  put(uint64_t(display), 8);
  put(uint64_t(s->Visibility), 4);
  put(uint64_t(s->fPosition), 4);
  put(uint64_t(s->Float()), 4);
  // Whether an inline box paints at all depends on its background and border.
  const bool inlineBox = display == dsInline && !E->IsReplacedElement();
  for (bool b : {s->HasTransform(), s->Declared(cspFilter), s->Declared(cspBoxReflect), s->Declared(cspResize),
                 s->NoTextShadow(), s->Declared(cspOutline) || s->Declared(cspOutlineStyle),
                 E->Flags.Contains(efVisible), inlineBox && E->Flags.Contains(efHasBackground),
                 inlineBox && E->Flags.Contains(efHasBorder), E->OverflowData() != nullptr})
    put(b, 1);
  k.Bits = bits;
  return k;
}

// The key of an element no flow holds: what it paints is in no index.
const char kNotInAFlow = 0;

// Whether a flow holds what E paints: blocks of its own or of its text
// children, which paint in E's style. Not in a subtree that is not displayed;
// a restyle makes no blocks.
bool InAFlow(TElement* E) {
  if (E->LineBlocks().Count() > 0) return true;
  for (THtNode* c : E->Children())
    if (c->Is<TElement>() && static_cast<TElement*>(c)->LineBlocks().Count() > 0) return true;
  return false;
}

TPaintReachGuard::TKey NotInAFlow() {
  TPaintReachGuard::TKey k{};
  k.Container = &kNotInAFlow;
  return k;
}

}  // namespace

TPaintReachGuard::TPaintReachGuard(TElement* E) : FElement(E) {
  // Box building starts at the root flow: a document without one has laid
  // nothing out, so it holds no index to drop (its first restyle is every
  // element's).
  if (const THtDocument* d = E->Document(); d && !d->FRootFlow)
    FElement = nullptr;
  else
    Start();
}

// Apart, so that the guard of a first restyle saves no registers.
void TPaintReachGuard::Start() {
  FExceptions = std::uncaught_exceptions();
  FBefore = InAFlow(FElement) ? ReachKey(FElement) : NotInAFlow();
}

void TPaintReachGuard::Finish() {
  if (FBefore.Container == &kNotInAFlow) {
    if (std::uncaught_exceptions() != FExceptions) InvalidatePaintBounds(FElement);
    return;
  }
  TElementStyle* s = FElement->GetStyle();
  // Animated styles change between restyles; pseudo boxes are restyled apart.
  const bool keep = std::uncaught_exceptions() == FExceptions && s && !s->Transitions() && !s->Animation() &&
                    !FElement->Before() && !FElement->After() && ReachKey(FElement) == FBefore;
  if (!keep) InvalidatePaintBounds(FElement);
}

const std::vector<THtLineBlock*>* TElement::PaintedBlocks(TFlow* F, Single CY,
                                                        std::vector<std::pair<size_t, size_t>>& Ranges) {
  Ranges.clear();
  THtDocument* d = Document();
  if (!d || !d->Surface || d->Paged || d->DragElement || d->SubscribedtoAnimation) return nullptr;
  TFlowPaintIndex* x = CurrentPaintIndex(F);
  if (!x) {
    if (!ManyBlocks(F)) return nullptr;
    x = BuildPaintIndex(F);
  }
  const auto clampY = [](Single V) { return std::clamp(V, -kFar, kFar); };
  // The band from Top to Bottom (flow coordinates) against the paint clip.
  const auto visible = [&](Single Top, Single Bottom) {
    return Top <= Bottom && RectInView(TRectF{-kFar, clampY(Top) + CY, kFar, clampY(Bottom) + CY});
  };
  x->Candidates(visible, Ranges);
  return &x->Blocks;
}
