// The element under a point as a hit-testing walker finds it: down from the
// root through the last child whose HitTest answers.
#pragma once

#include "render/document.h"

inline TElement* ElementAt(THtDocument* D, Single X, Single Y) {
  TElement* at = nullptr;
  TElement* e = D;
  TPointF p{X, Y};
  for (;;) {
    TElement* next = nullptr;
    for (THtNode* c : e->Children()) {
      auto* ce = static_cast<TElement*>(c);
      if (!ce->IsText() && ce->HitTest(p.X, p.Y, false, false)) next = ce;
    }
    if (!next) return at;
    at = e = next;
    e->UntransformPoint(p);
  }
}
