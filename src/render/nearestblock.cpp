// The line block nearest to a point: where a click between or below words puts
// the caret.
#include <cmath>
#include <limits>

#include "render/element.h"
#include "render/flow.h"

namespace {

THtLineBlock* PreviousVisible(THtLineBlock* B) {
  for (B = B ? B->PreviousBlock : nullptr; B && B->Flags.Contains(trfHidden);) B = B->PreviousBlock;
  return B;
}

double DistanceOutside(double V, double Lo, double Hi) { return V < Lo ? Lo - V : V > Hi ? V - Hi : 0; }

// Distance across from x to the block's span (0 inside it).
double Across(const THtLineBlock* B, double X) {
  return DistanceOutside(X, B->Left, double(B->Left) + std::fabs(double(B->LogicalWidth)));
}

// In a vertical flow: the block of the line nearest across the point (x), and on
// it the one nearest down the line (y). Lines of right-to-left modes are mirrored,
// so the blocks' turned rectangles are read rather than the line records.
THtLineBlock* NearestTurned(TFlow* F, double X, double Y) {
  THtLineBlock* best = nullptr;
  double bestAcross = std::numeric_limits<double>::infinity(), bestAlong = bestAcross;
  for (THtLineBlock* b = F->FirstBlock; b; b = b->NextBlock) {
    if (b->Flags.Contains(trfHidden) || b->Flags.Contains(trfOutofFlow)) continue;
    const TRectF r = b->R();
    const double across = DistanceOutside(X, r.Left, r.Right);
    const double along = DistanceOutside(Y, r.Top, double(r.Top) + std::fabs(double(b->LogicalWidth)));
    if (across < bestAcross || (across == bestAcross && along < bestAlong)) {
      best = b;
      bestAcross = across;
      bestAlong = along;
    }
  }
  return best;
}

}  // namespace

THtLineBlock* TElement::GetNearestLineBlockAt(Single X, Single Y) {
  THtLineBlock* answer = FirstRun();
  TFlow* f = SelfFlow();
  if (!f || !f->FirstBlock || f->LineCount() == 0) return answer;
  const double x = double(X) - GetRealLeft() - Box().OuterRect.Left - LeftDelta();
  const double y = double(Y) - GetRealTop() - Box().OuterRect.Top - TopDelta();
  if (!std::isfinite(x) || !std::isfinite(y)) return answer;
  if (Flags.Contains(efVertical) && !IsText()) {
    THtLineBlock* best = NearestTurned(f, x, y);
    if (!best) return answer;
    if (best->E && !best->E->IsLineElement() && best->E != this && best->E->SelfFlow())
      return best->E->GetNearestLineBlockAt(X, Y);
    return best;
  }
  const bool columns = ColumnCount() >= 2;
  Integer line = 0;
  for (Integer i = f->LineCount() - 1; i >= 0; --i) {
    const TLineInfo& l = f->FLines[size_t(i)];
    if (columns ? l.Y <= y && y <= double(l.Y) + l.Height && x >= l.LeftOffset : l.Y <= y) {
      line = i;
      break;
    }
  }
  const TLineInfo& l = f->FLines[size_t(line)];
  if (y > double(l.Y) + l.Height) {
    // Below the line: the last block; a nested flow's, found by that flow
    // itself (a vertical one ends its last column, not the column under the
    // point; positions in it are its own).
    THtLineBlock* b = f->LastBlock;
    if (b && b->Flags.Contains(trfHidden)) b = PreviousVisible(b);
    if (!b) return answer;
    if (b->E && b->E != this && !b->E->IsLineElement() && b->E->SelfFlow() && b->E->SelfFlow()->LastBlock)
      return b->E->GetNearestLineBlockAt(X, Y);
    for (THtLineBlock* p = PreviousVisible(b); p && x < b->Left && p->Line == b->Line; p = PreviousVisible(b)) b = p;
    return b;
  }
  THtLineBlock* first = l.FirstBox;
  if (!first || first->Line != line)
    for (first = f->FirstBlock; first && first->Line < line;) first = first->NextBlock;
  THtLineBlock* best = nullptr;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (THtLineBlock* b = first; b && b->Line == line; b = b->NextBlock) {
    const double d = Across(b, x);
    if (d < bestDistance) {
      best = b;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  if (!best) return answer;
  if (best->E && !best->E->IsLineElement() && best->E != this && best->E->SelfFlow())
    return best->E->GetNearestLineBlockAt(X, Y);
  return best;
}
