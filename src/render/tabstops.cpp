// Tab stops of a flow (where the content after a tab starts) and the turning
// of a vertical flow's lines.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "css/cssrules.h"
#include "css/measure.h"
#include "css/tokensequence.h"
#include "render/element.h"
#include "render/flow.h"

namespace {

Single WholePx(Single V) { return std::isfinite(V) ? Single(std::nearbyint(std::clamp<double>(V, -1e9, 1e9))) : 0; }

}  // namespace

bool TFlow::HasTabStops() {
  TElementStyle* s = Owner ? Owner->GetStyle() : nullptr;
  return s && (s->Declared(cspTabStops) || s->Declared(cspTabInterval));
}

Single TFlow::CustomTabStop(THtLineBlock* LB, THtLineBlock* LastBox, Single X) {
  TElementStyle* s = Owner ? Owner->GetStyle() : nullptr;
  if (!s || !std::isfinite(X)) return X;
  // Read afresh: a declaration kept from an earlier pass may belong to a style
  // computed again since.
  const TCSSValue* stops = s->Declared(cspTabStops) ? s->TabStops() : nullptr;
  Single stop = 0;
  bool found = false;
  String keyword;
  if (stops) {
    std::unique_ptr<TTabStopTable>& table = Rare().TabStops;
    if (!table) table = std::make_unique<TTabStopTable>();
    TTabStopTable& t = *table;
    if (t.Of != stops) {
      t.List.clear();
      t.LastKeyword.clear();
      t.AnyDecimal = false;
      Single reach = -std::numeric_limits<Single>::infinity();
      TCSSTokenSequence ts;
      ts.Init(const_cast<PCSSTokens>(&stops->Tokens));
      while (!ts.Eof && ts.T) {
        if (ts.T->CType == ctIdent) {
          t.LastKeyword = ts.T->Name;
          if (t.LastKeyword == u"decimal") t.AnyDecimal = true;
        } else {
          TMeasure m;
          m.Init(s);
          m.Decode(ts);
          const Single v = std::isfinite(m.GetPx()) ? m.GetPx() : 0;
          reach = std::max(reach, WholePx(v));
          t.List.push_back({v, reach, t.LastKeyword, t.AnyDecimal});
        }
        ts.Next();
      }
      t.Of = stops;
    }
    // The first stop in list order beyond the pen: the farthest stops so far
    // only grow, so a search finds it.
    const auto it =
        std::partition_point(t.List.begin(), t.List.end(), [X](const TTabStopEntry& e) { return e.Reach <= X; });
    if (it != t.List.end()) {
      found = true;
      stop = it->Stop;
      keyword = it->Keyword;
      if (it->Decimal) FDecimalTab = true;
    } else {
      if (!t.List.empty()) stop = t.List.back().Stop;
      keyword = t.LastKeyword;
      if (t.AnyDecimal) FDecimalTab = true;
    }
  }
  if (!found && s->Declared(cspTabInterval)) {
    const Single interval = WholePx(s->TabInterval().GetPx());
    if (interval > 1) {
      const double n = std::trunc((double(X) - 1) / interval);
      stop = Single((n + 1) * interval);
    }
  }
  const String k = LowerCase(keyword);
  if (k == u"right" || k == u"center") {
    // The content up to the next tab (or the end of the line) ends at the stop,
    // or is centred on it.
    Single w = 0;
    for (THtLineBlock* b = LB ? LB->NextBlock : nullptr; b && !b->Flags.Contains(trfTab); b = b->NextBlock) {
      if (!b->Flags.Contains(trfOutofFlow) && !b->Flags.Contains(trfHidden) && b->LogicalWidth > 0)
        w += b->LogicalWidth;
      if (b == LastBox) break;
    }
    if (k == u"center") w /= 2;
    return std::max(X, WholePx(stop) - w);
  }
  return std::max(X, WholePx(stop));
}

void TFlow::ApplyWritingMode(TCSSWritingMode Mode) {
  TElement* owner = Owner;
  if (Mode == wmHorizontalTB || !owner || FLines.empty()) return;
  const bool rl = Mode == wmVerticalRL || Mode == wmSidewaysRL;
  const Single thickness = std::max<Single>(0, FContentHeight);
  TElementStyle* s = owner->GetStyle();
  const bool autoWidth = !s || !s->Declared(cspWidth) || s->Width().GetAuto();
  // A box of given width starts its right-to-left lines at its right edge.
  const Single extent = autoWidth ? thickness : std::max<Single>(0, owner->Box().InnerWidth);
  const size_t lines = FLines.size();
  // A right-to-left mode mirrors the lines across the owner's block size. The
  // upright line's top (where ascents reach) turns to the right, except in
  // sideways-lr, whose glyph tops face left: each block is mirrored within its
  // line.
  const bool overRight = Mode != wmSidewaysLR;
  const auto across = [&](const THtLineBlock* B) {
    const TLineInfo& l = FLines[size_t(std::clamp<Integer>(B->Line, 0, Integer(lines) - 1))];
    const Single top = overRight ? 2 * l.Y + l.Height - B->Top - B->LogicalHeight() : B->Top;
    return rl ? top + extent - 2 * l.Y - l.Height : top;
  };
  // The lines' length is the owner's height, their stack its width.
  const Single length = Single(ContentWidth);
  const bool heightKnown = owner->Box().SizeFlags & sfHeightKnown;
  // sideways-lr reads its lines bottom to top: each block is mirrored down the
  // owner's height (a collapsed blank keeps its start).
  const bool upward = Mode == wmSidewaysLR;
  const Single along = heightKnown ? std::max<Single>(0, owner->Box().InnerHeight) : length;
  std::vector<TElement*> moved;
  for (THtLineBlock* b = FirstBlock; b; b = b->NextBlock) {
    const Single dx = across(b) - b->Top;
    b->Top += dx;
    const Single dy = upward ? along - 2 * b->Left - std::max<Single>(0, b->LogicalWidth) : 0;
    b->Left += dy;
    TElement* e = b->E;
    if (!e || e == owner || b->Flags.Contains(trfText) || b->Flags.Contains(trfInlineStart) ||
        b->Flags.Contains(trfInlineEnd) || e->IsText() || e->Flags.Contains(efVMProcessed))
      continue;
    // An atomic box is laid out upright; it moves to where its block is read.
    TRectF& r = e->WritableBox().OuterRect;
    const Single w = r.Right - r.Left, h = r.Bottom - r.Top, left = r.Top + dx, top = r.Left + dy;
    r = {left, top, left + w, top + h};
    e->Flags.Include(efVMProcessed);
    moved.push_back(e);
  }
  // Moved once per pass: the next layout places them anew.
  for (TElement* e : moved) e->Flags.Exclude(efVMProcessed);
  const TRectF c = ContentRect;
  if (c.Left <= c.Right && c.Top <= c.Bottom) {
    ContentRect = rl ? TRectF{extent - c.Bottom, c.Left, extent - c.Top, c.Right}
                     : TRectF{c.Top, c.Left, c.Bottom, c.Right};
    if (upward)
      ContentRect = {ContentRect.Left, along - ContentRect.Bottom, ContentRect.Right, along - ContentRect.Top};
  }
  if (!heightKnown) owner->WritableBox().InnerHeight = length;
  if (autoWidth) {
    // The box's width follows from its outer rectangle (CalcRects).
    owner->WritableBox().OuterRect.Right += thickness - owner->WritableBox().InnerWidth;
    owner->WritableBox().InnerWidth = thickness;
  }
  // A height known before the lines holds however short they are.
  FContentHeight = heightKnown ? std::max(along, length) : length;
  ContentWidth = Integer(std::lround(std::min<Single>(thickness, 1e9f)));
  MinWidth = MaxContentWidth = Single(ContentWidth);
}
