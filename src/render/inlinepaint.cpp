// Inline content painting: the walk over an element's own flow, its culling, the
// paint origin of the flow, the z-index layers of stacking contexts and the
// progress of paged printing.
#include <algorithm>

#include "draw/canvas.h"
#include "render/document.h"
#include "render/element.h"

namespace {

TRectF Offset(const TRectF& R, Single X, Single Y) { return {R.Left + X, R.Top + Y, R.Right + X, R.Bottom + Y}; }

bool TextBlock(const THtLineBlock* B) { return B->E && B->E->IsText(); }

}  // namespace

void TElement::DrawInnerElements(TFlow* /*Flow*/, const THtDrawInfo& DI) {
  TElementStyle* s = GetStyle();
  TFlow* f = SelfFlow.get();
  if (!s || !f || !f->FirstBlock || !Document || !Document->Surface) return;
  const bool paged = Document->Paged;
  if (s->fDisplay == dsListItem && DI.ZIndex == s->ZIndex) DrawListMarker(DI);
  if (!Flags.Contains(efHasOutOfFlowElements) && s->fDisplay != dsTableRow && s->fDisplay != dsTableRowGroup &&
      !RectInView(Offset(f->ContentRect, DI.CX + OuterRect.Left, DI.CY + OuterRect.Top))) {
    if (paged) f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    return;
  }
  const TRectF in = InnerRect();
  f->PaintX = DI.CX + in.Left;
  f->PaintY = DI.CY + in.Top + VDelta;
  if (FOverflowData) {
    f->PaintX -= Single(FOverflowData->HOffset);
    f->PaintY -= Single(FOverflowData->VOffset);
  }
  THtDrawInfo d = DI;
  ContentToContainer(d.CX, d.CY, d.ACX, d.ACY);
  if (paged) {
    if (f->FirstBlocktoPrint == f->LastBlocktoPrint) return;
    const bool link = s->CurrentPC.Contains(pcLink);
    if (link) DrawLinkRegions();
    bool incomplete = false;
    for (THtLineBlock* b = f->FirstBlocktoPrint; b && b != f->LastBlocktoPrint; b = b->NextBlock) {
      if (b->Flags.Contains(trfHidden)) continue;
      TElement* e = b->E;
      if (!e) continue;
      const TElementStyle* es = e->GetStyle();
      if (es && es->fPosition == epRunning && !TextBlock(b)) continue;
      e->DrawInlineRun(f, b, d);
      if (incomplete || b->Flags.Contains(trfInlineEnd) || !e->Flags.Contains(efCompletelyDrawn)) {
        if (!e->Flags.Contains(efCompletelyDrawn) && e->SelfFlow && es && es->fPosition != epAbsolute &&
            es->fPosition != epRunning)
          incomplete = true;
        else
          f->FirstNonPrintedBlock = b->NextBlock;
      }
    }
    if (link) Document->Surface->EndLink();
    if (!incomplete) f->FirstNonPrintedBlock = f->LastBlocktoPrint;
    return;
  }
  if (Flags.Contains(efStackingContext) && !FZIndexList.empty()) {
    for (Integer z : FZIndexList) DrawLayer(d, z);
  } else {
    DrawLayer(d, DI.ZIndex);
  }
}

void TElement::DrawLayer(const THtDrawInfo& DI, Integer Z) {
  TFlow* f = SelfFlow.get();
  THtDrawInfo d = DI;
  d.ZIndex = Z;
  const bool context = Flags.Contains(efStackingContext);
  for (THtLineBlock* b = f->FirstBlock; b; b = b->NextBlock) {
    if (b->Flags.Contains(trfHidden) || b->Flags.Contains(trfInlineEnd)) continue;
    TElement* e = b->E;
    if (!e) continue;
    if (TextBlock(b)) {
      const TElementStyle* es = e->GetStyle();
      const Integer layer = context && e->Container == this ? 0 : es ? es->ZIndex : 0;
      if (layer != Z) continue;
      e->DrawInlineRun(f, b, d);
      continue;
    }
    if (e->Flags.Contains(efVisible)) e->DrawInlineRun(f, b, d);
  }
}
