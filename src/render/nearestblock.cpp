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

// Distance across from x to the block's span (0 inside it).
double Across(const THtLineBlock* B, double X) {
  const double l = B->Left, r = double(B->Left) + std::fabs(double(B->LogicalWidth));
  return X < l ? l - X : X > r ? X - r : 0;
}

}  // namespace

THtLineBlock* TElement::GetNearestLineBlockAt(Single X, Single Y) {
  THtLineBlock* answer = FirstRun();
  TFlow* f = SelfFlow.get();
  if (!f || !f->FirstBlock || f->LineCount() == 0) return answer;
  const double x = double(X) - GetRealLeft() - Box().OuterRect.Left - LeftDelta();
  const double y = double(Y) - GetRealTop() - Box().OuterRect.Top - TopDelta();
  if (!std::isfinite(x) || !std::isfinite(y)) return answer;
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
    // Below the line: the last block, inside nested flows too.
    THtLineBlock* b = f->LastBlock;
    for (Integer depth = 0; b && b->E && b->E != this && b->E->SelfFlow && b->E->SelfFlow->LastBlock && depth < 256;
         ++depth)
      b = b->E->SelfFlow->LastBlock;
    if (b && b->Flags.Contains(trfHidden)) b = PreviousVisible(b);
    if (!b) return answer;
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
  if (best->E && !best->E->IsLineElement() && best->E != this && best->E->SelfFlow)
    return best->E->GetNearestLineBlockAt(X, Y);
  return best;
}
