// Tab stops of a flow: where the content after a tab starts.
#include <algorithm>
#include <cmath>
#include <limits>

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
  FTabStops = s->Declared(cspTabStops) ? s->TabStops() : nullptr;
  Single stop = 0;
  bool found = false;
  String keyword;
  if (FTabStops) {
    if (FTabStopListOf != FTabStops) {
      FTabStopList.clear();
      FTabStopLastKeyword.clear();
      FTabStopAnyDecimal = false;
      Single reach = -std::numeric_limits<Single>::infinity();
      TCSSTokenSequence ts;
      ts.Init(const_cast<PCSSTokens>(&FTabStops->Tokens));
      while (!ts.Eof && ts.T) {
        if (ts.T->CType == ctIdent) {
          FTabStopLastKeyword = ts.T->Name;
          if (FTabStopLastKeyword == u"decimal") FTabStopAnyDecimal = true;
        } else {
          TMeasure m;
          m.Init(s);
          m.Decode(ts);
          const Single v = std::isfinite(m.GetPx()) ? m.GetPx() : 0;
          reach = std::max(reach, WholePx(v));
          FTabStopList.push_back({v, reach, FTabStopLastKeyword, FTabStopAnyDecimal});
        }
        ts.Next();
      }
      FTabStopListOf = FTabStops;
    }
    // The first stop in list order beyond the pen: the farthest stops so far
    // only grow, so a search finds it.
    const auto it = std::partition_point(FTabStopList.begin(), FTabStopList.end(),
                                         [X](const TTabStopEntry& e) { return e.Reach <= X; });
    if (it != FTabStopList.end()) {
      found = true;
      stop = it->Stop;
      keyword = it->Keyword;
      if (it->Decimal) FDecimalTab = true;
    } else {
      if (!FTabStopList.empty()) stop = FTabStopList.back().Stop;
      keyword = FTabStopLastKeyword;
      if (FTabStopAnyDecimal) FDecimalTab = true;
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
