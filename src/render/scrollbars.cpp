// The scroll bars of overflow boxes: the overflow data that owns them and keeps
// the scroll offsets, and their ranges set from the box after its layout.
#include <algorithm>
#include <cmath>

#include "render/document.h"
#include "render/element.h"
#include "vcl/stdctrls.h"

namespace {

TScrollBar* Bar(TObject* O) { return dynamic_cast<TScrollBar*>(O); }

Integer RoundPxSafe(Single V) {
  if (!std::isfinite(V)) return 0;
  return Integer(std::lround(std::clamp<double>(V, -1e9, 1e9)));
}

// The bar's page step is a 16-bit value of the control: a box wider or taller
// than that would wrap it negative.
Integer LargeStep(Integer V) { return std::clamp<Integer>(V, 1, 32767); }

// The range is set with the page first at 0 and last at its value, so that no
// step sees a page larger than the range; the bar refuses a page above its Max
// (an empty scroll box asks for a page of 1 over a range of 0).
void SetRange(TScrollBar* B, Integer Large, Integer Max, Integer Page) {
  Max = std::max(0, Max);
  B->SetPageSize(0);
  B->SetLargeChange(LargeStep(Large));
  B->SetMax(Max);
  B->SetPageSize(std::clamp(Page, 0, Max));
}

bool Scrolls(TElementOverflow O) { return O == eoScroll || O == eoAuto; }

}  // namespace

// The overflow data itself, its offsets and its bars' events: overflowbars.cpp.

TOverflowData& TElement::MakeOverflowData() {
  TElementExtras& x = ElementExtras();
  x.OverflowData = std::make_unique<TOverflowData>(this);
  Flags.Include(efHasOverflowData);
  return *x.OverflowData;
}

void TElement::CalcScrollBars() {
  TElementStyle* s = GetStyle();
  if (!s) return;
  const TElementOverflow ox = s->OverflowX(), oy = s->OverflowY();
  if ((Scrolls(ox) || Scrolls(oy)) && !OverflowData() && Document() && Document()->Control)
    MakeOverflowData();
  if (!OverflowData()) return;
  TOverflowData& d = *OverflowData();
  d.VVisible = d.HVisible = false;
  TScrollBar* v = Bar(d.VBar);
  TScrollBar* h = Bar(d.HBar);
  if (!v || !h) return;
  if (Box().InnerHeight < Box().ContentHeight && Scrolls(oy)) {
    const Integer page = std::max(0, RoundPxSafe(Box().InnerHeight));
    SetRange(v, page, std::max({0, RoundPxSafe(Box().ContentHeight), page}), page);
    d.VVisible = true;
  } else if (Scrolls(oy)) {
    const Integer all = std::max(0, RoundPxSafe(CalcHeight()));
    SetRange(v, RoundPxSafe(Box().InnerHeight), all, all);
    d.VVisible = oy == eoScroll;  // an idle bar is shown
  }
  Single room = CalcWidth() - OuterDeltaX();
  if (d.VVisible && v->PageSize() < v->Max()) room -= Single(v->Width());
  const bool needed = ox == eoScroll || (ox == eoAuto && Box().ContentWidth - 1 > room);
  if (!needed) {
    h->SetMax(h->PageSize());
    return;
  }
  const Integer cw = std::max(0, RoundPxSafe(Box().ContentWidth));
  SetRange(h, cw, cw, std::max(1, std::min(RoundPxSafe(CalcWidth()), cw)));
  d.HVisible = true;
  if (d.VVisible) {
    const Integer page = std::max(0, RoundPxSafe(Box().InnerHeight - Single(h->Height())));
    v->SetPageSize(0);
    v->SetLargeChange(LargeStep(page));
    v->SetPageSize(std::min(page, v->Max()));
  }
}
