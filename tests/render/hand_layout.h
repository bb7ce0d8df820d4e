// Lays a styled tree out by hand for pointer tests: each element's margin box is
// set by the test, every block-level element gets a flow holding one block per
// child element (in child order), and everything counts as painted.
#pragma once

#include "render/document.h"

namespace handlayout {

// Sets X's margin box in its container's content coordinates.
inline void Box(TElement* X, Single L, Single T, Single R, Single B) {
  X->OuterRect = {L, T, R, B};
  X->CalcRects();
}

// Flows for every element that has element children and is neither inline
// nor replaced; marks the tree painted.
inline void Flows(TElement* Root) {
  ForEachElement(Root, [](TElement* e) {
    e->Flags.Include(efDrawn);
    if (e->IsText() || e->IsReplacedElement()) return;
    const TElementStyle* s = e->GetStyle();
    if (e != e->Document && s && s->fDisplay == dsInline) return;
    bool any = false;
    for (THtNode* c : e->Children())
      if (c->Is<TElement>() && !static_cast<TElement*>(c)->IsText()) any = true;
    if (!any) return;
    e->EnsureSelfFlow();
    TFlow* f = e->SelfFlow.get();
    f->Reset();
    f->ContentRect = {-1e6f, -1e6f, 1e6f, 1e6f};
    for (THtNode* n : e->Children()) {
      auto* c = dynamic_cast<TElement*>(n);
      if (!c || c->IsText()) continue;
      if (!c->LineBlocks) c->LineBlocks = std::make_unique<THtLineBlocks>();
      c->LineBlocks->Clear();
      THtLineBlock* b = c->LineBlocks->CreateBlock(c);
      b->Left = c->OuterRect.Left;
      b->Top = c->OuterRect.Top;
      b->LogicalWidth = c->OuterRect.Right - c->OuterRect.Left;
      b->LogicalHeight = c->OuterRect.Bottom - c->OuterRect.Top;
      b->PreviousBlock = f->LastBlock;
      if (f->LastBlock)
        f->LastBlock->NextBlock = b;
      else
        f->FirstBlock = b;
      f->LastBlock = b;
    }
  });
}

}  // namespace handlayout
