// Floats: where a laid-out float goes in its container's float map.
#include <algorithm>
#include <cmath>

#include "css/floatmap.h"
#include "render/document.h"
#include "render/element.h"

void PlaceFloat(TElement* E, TFlow* Flow) {
  TStyledHTMLNode* c = E->Container();
  TElementStyle* s = E->GetStyle();
  if (!c || c == E || !s) return;
  const TFloat side = s->Float();
  if (side != fLeft && side != fRight) return;
  TBlockFloats* map = c->GetFloatMap();
  const Single w = E->Box().OuterRect.Right - E->Box().OuterRect.Left,
               h = E->Box().OuterRect.Bottom - E->Box().OuterRect.Top;
  const bool clearL = s->Clear & 1, clearR = s->Clear & 2;
  Single top = E->Box().OuterRect.Top, l = 0, r = 0;
  Single y = map->FindTop(w, top, h, E, l, r, clearL, clearR);
  Single widest = 0, bottom = 0;
  if (side == fLeft) {
    // A left float does not rise beside the widest earlier left float.
    map->Left->GetMaxWidth(widest, bottom);
    if (y < bottom && l < widest) {
      top = std::max(top, bottom);
      y = map->FindTop(w, top, h, E, l, r, clearL, clearR);
    }
  } else {
    map->Right->GetMaxWidth(widest, bottom);
    if (y < bottom && r < widest && bottom < y + h) {
      top = std::max(top, bottom);
      y = map->FindTop(w, top, h, E, l, r, clearL, clearR);
    }
    // Left of the float there must be room for what the line already holds.
    if (Flow && c->Box().InnerWidth - r - w < Flow->FCurrentX) {
      const TLineInfo& line = *Flow->GetCurrentLine();
      if (y < line.Y + line.Height) {
        y = line.Y + line.Height;
        y = map->FindTop(w, y, h, E, l, r, clearL, clearR);
      }
    }
    l = c->Box().InnerWidth - r - w;
  }
  if (!std::isfinite(l) || !std::isfinite(y)) return;
  if (l != E->Box().OuterRect.Left || y != E->Box().OuterRect.Top)
    E->OffsetRects(l - E->Box().OuterRect.Left, y - E->Box().OuterRect.Top);
  map->AddFloat(E, E->Document() && E->Document()->Paged);
  if (E->LineBlocks().Count() > 0) {
    THtLineBlock* b = E->LineBlocks().GetBlock(0);
    b->Left = E->Box().OuterRect.Left;
    b->Top = y;
  }
}
