#include "render/spanindex.h"

#include "render/document.h"
#include "render/element.h"
#include "render/flow.h"

namespace {

// Fewer blocks than this are walked whole: an index would not pay for itself.
constexpr Integer kMinBlocks = 64;

}  // namespace

bool ManyBlocks(TFlow* F) {
  Integer n = 0;
  for (THtLineBlock* b = F->FirstBlock; b && n < kMinBlocks; b = b->NextBlock) ++n;
  return n >= kMinBlocks;
}

bool PlacedByLayout(TElement* E) {
  TElementStyle* s = E->GetStyle();
  if (!s || s->HasTransform() || s->fPosition == epFixed || s->fPosition == epRunning || E->OverflowData())
    return false;
  switch (s->fDisplay) {
    case dsTable:
    case dsInlineTable:
    case dsTableRow:
    case dsTableRowGroup:
    case dsTableCell:
      return false;
    default:
      return true;
  }
}

bool AbsoluteShift(TFlow* F, TElement* E, Single& Shift) {
  TElement* o = F->Owner;
  TElementStyle* s = o ? o->GetStyle() : nullptr;
  // Only a block that holds absolute boxes sets their origin for its children.
  if (!s || E->Container() != o || o->OverflowData() ||
      !(!o->GetParent() || s->fPosition != epStatic || s->Float() != fNone || s->HasTransform()))
    return false;
  Shift = -(o->Box().PaddingTop + o->Box().VDelta());
  return true;
}

THtLineBlock* TFlowSpanIndex::NextOf(THtLineBlock* B) { return B->NextBlock; }

void TFlowSpanIndex::Reset() {
  Stamp = 0;
  Whole = {};
  Blocks.clear();
  TopFromHere.clear();
  BottomUpToHere.clear();
  Apart.clear();
  ApartSpans.clear();
}

void TFlowSpanIndex::Add(THtLineBlock* B, TSpan S) {
  Whole.Add(S);
  Blocks.push_back(B);
  // Each block's own extent until Finish turns them into running extremes.
  TopFromHere.push_back(S.Top);
  BottomUpToHere.push_back(S.Bottom);
}

void TFlowSpanIndex::Finish() {
  const size_t n = Blocks.size();
  // What counts as far: twice the usual block's extent.
  std::vector<Single> heights;
  heights.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (const TSpan s{TopFromHere[i], BottomUpToHere[i]}; !s.Empty() && !s.Unbounded())
      heights.push_back(s.Bottom - s.Top);
  Single limit = TSpan::Inf;
  if (!heights.empty()) {
    auto mid = heights.begin() + std::ptrdiff_t(heights.size() / 2);
    std::nth_element(heights.begin(), mid, heights.end());
    limit = std::max(2 * *mid, 32.0f);
  }
  Single bottom = -TSpan::Inf;
  for (size_t i = 0; i < n; ++i) {
    const TSpan s{TopFromHere[i], BottomUpToHere[i]};
    if (!s.Empty() && (s.Unbounded() || s.Bottom - s.Top > limit)) {
      Apart.push_back(i);
      ApartSpans.push_back(s);
      TopFromHere[i] = TSpan::Inf;
    } else {
      bottom = std::max(bottom, s.Bottom);
    }
    BottomUpToHere[i] = bottom;
  }
  Single least = TSpan::Inf;
  for (size_t i = n; i-- > 0;) {
    least = std::min(least, TopFromHere[i]);
    TopFromHere[i] = least;
  }
}

const THtDocument* DocumentOf(const TFlow* F) { return F->Owner ? F->Owner->Document() : nullptr; }

THtDocument* LiveDocumentOf(const TElement* E) {
  THtDocument* d = E ? E->Document() : nullptr;
  // The document's own last pieces go after its fields.
  if (!d || (static_cast<const TElement*>(d) == E && E->Flags.Contains(efDestroying))) return nullptr;
  return d;
}
