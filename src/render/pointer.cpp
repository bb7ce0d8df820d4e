// How an element reacts to the pointer: the hover walk that finds the element
// under it (and the resize edges and handles on the way), hover enter and
// leave, press and release with their queued events, dragging with a start
// threshold and a drop, user resizing and the wheel over scrollable boxes.
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "css/numconv.h"
#include "draw/matrix.h"
#include "render/document.h"
#include "render/hitcull.h"
#include "render/svg/svgelements.h"
#include "render/tables/tableelement.h"
#include "rtl/objecthandles.h"

namespace {

bool ResizesH(TElementResize R) { return R == erBoth || R == erHorizontal; }
bool ResizesV(TElementResize R) { return R == erBoth || R == erVertical; }

bool InRange(Single V, Single Lo, Single Hi) { return V >= Lo && V <= Hi; }

// Whether the hover walk can pass over F, whose block lies in a flow with the
// content origin DI, for a point at height Y: F is a plain block-level box in
// place (static, untransformed, not dragged, resized or holding positioned
// boxes), so its walk could find something only inside its margin box or,
// descending, inside its flow's content, and Y is clear of both. The walk's
// answer stays the same; a glyph table of thousands of cells is not visited
// cell by cell.
bool ClearOf(TElement* F, Single Y, const THtDrawInfo& DI) {
  const TElementStyle* s = F->GetStyle();
  if (!s || F->IsText() || s->fPosition != epStatic || s->HasTransform() || (F->M() && !F->M()->IsIdentity()))
    return false;
  switch (s->fDisplay) {
    case dsBlock:
    case dsInlineBlock:
    case dsListItem:
    case dsFlex:
    case dsInlineFlex:
      break;
    default:
      return false;
  }
  if (F->Flags.Contains(efHasOutOfFlowElements) || F->Flags.Contains(efDrag) || F->Flags.Contains(efDragMoved) ||
      F->Flags.Contains(efHSizeTracking) || F->Flags.Contains(efVSizeTracking) || s->Resize() != erNone ||
      ((F->IsReplacedElement() || F->Tag() == u"g") && F->GetCount() > 0))
    return false;
  // A margin of a pixel on each side keeps rounding on the walk's side.
  const Single y = Y - DI.CY - F->Box().OuterRect.Top;
  if (y >= -1 && y <= F->CalcHeight() + 1) return false;
  // The flow's content rectangle starts at the content box.
  const Single fy = y - F->TopDelta();
  if (F->SelfFlow() && fy >= F->SelfFlow()->ContentRect.Top - 1 && fy <= F->SelfFlow()->ContentRect.Bottom + 1) return false;
  return true;
}

// Handles on the left side, the top side, at corners, and those that change the
// width or the height.
bool LeftHandle(Integer H) { return H == 1 || H == 4 || H == 6; }
bool TopHandle(Integer H) { return H == 1 || H == 2 || H == 3; }
bool CornerHandle(Integer H) { return H == 1 || H == 3 || H == 6 || H == 8; }
bool WidthHandle(Integer H) { return H != 0 && H != 2 && H != 7; }
bool HeightHandle(Integer H) { return H != 0 && H != 4 && H != 5; }

TRectF Shifted(const TRectF& R, Single DX, Single DY) { return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

}  // namespace

// ---- Hover --------------------------------------------------------------------------------------

void TElement::MouseEnter(Integer, Integer, TShiftState) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !s->ApplyPseudoClass(pcHover, true)) return;
  Document()->DoElementEnter(this);
  if (s->CurrentPC.Contains(pcLink) && Document()->OnURLEnter) Document()->OnURLEnter(Document(), this);
}

void TElement::MouseLeave(Integer, Integer, TShiftState) {
  TElementStyle* s = GetStyle();
  if (!s || !Document() || !s->CurrentPC.Contains(pcHover) || !s->ApplyPseudoClass(pcHover, false)) return;
  Document()->DoElementExit(this);
  if (s->CurrentPC.Contains(pcLink) && Document()->OnURLExit) Document()->OnURLExit(Document(), this);
}

bool TElement::MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  if (!Document()) return false;
  THtMouseEvent* ev = Document()->Event.get();
  TElementStyle* s = GetStyle();
  if (!s || IsText()) return false;
  // 1.
  if (Flags.Contains(efStackingContext) && s->ZIndex != DI.ZIndex) return false;
  if (!Flags.Contains(efVisible)) return false;
  const bool replaced = IsReplacedElement();
  const bool group = Tag() == u"g";
  const TDisplayStyle display = s->fDisplay;
  const bool tableLike = display == dsTable || display == dsTableRow;
  THtDrawInfo di2 = DI;
  // 2, 3.
  const bool walks = SelfFlow() || ((replaced || group) && GetCount() > 0);
  if (walks) {
    UpdateDrawInfo(di2);
    TPointF p{Single(X), Single(Y)};
    InverseTransformPoint(p);
    // 4.
    const bool byBlocks = !replaced && SelfFlow() && !group;
    bool descend = true;
    if (SelfFlow() && !Flags.Contains(efHasOutOfFlowElements) && display != dsTableRow && display != dsTableRowGroup)
      descend = InRange(p.Y - di2.CY - Box().OuterRect.Top - TopDelta(), SelfFlow()->ContentRect.Top,
                        SelfFlow()->ContentRect.Bottom);
    if (descend) {
      // 5.
      bool inside = true;
      if (s->OverflowX() != eoVisible && display != dsTableRowGroup &&
          !InRange(p.X - di2.CX - Box().OuterRect.Left, Box().MarginLeft(), CalcWidth() - Box().MarginRight()))
        inside = false;
      if (s->OverflowY() != eoVisible &&
          !InRange(p.Y - di2.CY - Box().OuterRect.Top, Box().MarginTop(), CalcHeight() - Box().MarginBottom()))
        inside = false;
      // 6.
      TPointF c{Single(X), Single(Y)};
      UntransformPoint(c);
      const Integer cx = RoundToInt(c.X), cy = RoundToInt(c.Y);
      THtDrawInfo di3 = di2;
      ContentToContainer(di3.CX, di3.CY, di3.ACX, di3.ACY);
      const bool childOutside = Outside || !inside;
      const auto found = [&] { return ev->Target && !tableLike; };
      // 8. One layer, topmost first.
      const auto layer = [&](const THtDrawInfo& d) {
        if (byBlocks) {
          TFlow* f = SelfFlow();
          const auto visit = [&](THtLineBlock* b) {
            TElement* be = b->E;
            // A box laid out without edges is walked where its start edge would be.
            if (TElement* o = StartsEdgelessBox(b); o && !ClearOf(o, Single(cy), d)) {
              o->MouseMove(cx, cy, State, childOutside, d);
              return found();
            }
            if (be && !b->Flags.Contains(trfText) && !b->Flags.Contains(trfHidden) &&
                !b->Flags.Contains(trfInlineEnd) && !ClearOf(be, Single(cy), d)) {
              be->MouseMove(cx, cy, State, childOutside, d);
              return found();
            }
            return false;
          };
          // A large flow: only the blocks that can be hit at this height, each
          // run of one element at its last block as below.
          std::vector<std::pair<size_t, size_t>> ranges;
          if (const std::vector<THtLineBlock*>* blocks = HoverBlocks(f, Single(cy) - d.CY, ranges)) {
            const std::vector<THtLineBlock*>& v = *blocks;
            for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
              for (size_t i = r->second; i-- > r->first;)
                if ((i == 0 || i + 1 == v.size() || v[i + 1]->E != v[i]->E || StartsEdgelessBox(v[i])) &&
                    visit(v[i]))
                  return;
            return;
          }
          for (THtLineBlock* b = f->LastBlock; b;) {
            if (visit(b)) return;
            TElement* be = b->E;
            if (b == f->FirstBlock) return;
            THtLineBlock* prev = b->PreviousBlock;
            while (prev && prev != f->FirstBlock && prev->E == be && !StartsEdgelessBox(prev))
              prev = prev->PreviousBlock;
            b = prev;
          }
        } else {
          for (Integer i = GetCount() - 1; i >= 0; --i) {
            auto* ce = dynamic_cast<TElement*>(GetNode(i));
            if (!ce || ce->IsText()) continue;
            ce->MouseMove(cx, cy, State, childOutside, d);
            if (found()) return;
          }
        }
      };
      // 7.
      if (Flags.Contains(efStackingContext) && !ZIndexList().empty()) {
        for (auto z = ZIndexList().rbegin(); z != ZIndexList().rend(); ++z) {
          THtDrawInfo d = di3;
          d.ZIndex = *z;
          layer(d);
          if (found()) break;
        }
      } else {
        layer(di3);
      }
    }
  }
  // 9.
  if (s->ZIndex != DI.ZIndex) return false;
  if (!walks) UpdateDrawInfo(di2);
  // 10. HitTestLineBlocks takes the point through the own transform itself.
  if (!ev->Target && s->PointerEvents() != peNone && display != dsTable && display != dsTableRowGroup &&
      HitTestLineBlocks(Single(X), Single(Y), di2.CX, di2.CY, true, Outside))
    ev->Target = this;
  // 11. The CSS resize edges.
  const TElementResize resize = s->Resize();
  if (!Outside && Document()->EnableResize && !State.Contains(ssLeft)) {
    const TRectF br = BorderRect();
    if (ResizesH(resize) && std::fabs(di2.CX + Box().OuterRect.Right - Single(X)) < 4 &&
        InRange(Single(Y) - di2.CY, br.Top, br.Bottom)) {
      Document()->Cursor = crHSplit;
      Document()->SizingElement = this;
    }
    if (ResizesV(resize) && std::fabs(di2.CY + Box().OuterRect.Bottom - Single(Y)) < 4 &&
        InRange(Single(X) - di2.CX, br.Left, br.Right)) {
      Document()->Cursor = crVSplit;
      Document()->SizingElement = this;
    }
  }
  // 12. The handles of a designer-selected element.
  if (resize != erNone && Flags.Contains(efDesignerSelected) && display != dsTableCell) {
    const Integer h = SizingHandleAt(Shifted(Box().OuterRect, di2.CX, di2.CY), X, Y);
    if (const TCursor c = SizingHandleCursor(h); c != 0) {
      Document()->Cursor = c;
      Document()->SizingElement = this;
    }
  }
  return false;
}

// ---- Press and release ---------------------------------------------------------------------

void TElement::DoMouseDown(Integer X, Integer Y, bool Down, bool& Ignore, TShiftState Shift) {
  TElementStyle* s = GetStyle();
  THtDocument* doc = Document();
  if (!s || !doc) return;
  if (!Down) {
    // 1.
    if (s->CurrentPC.Contains(pcActive)) {
      struct TDeactivate {
        TElementStyle* S;
        ~TDeactivate() { S->ApplyPseudoClass(pcActive, false); }
      } deactivate{s};
      // A release that ended a drag (the document ends it first and sets Ignore)
      // is no click.
      if (!Flags.Contains(efDragMoved) && !Ignore) {
        RunEvent(u"mouseup", Shift);
        doc->DoOnClick(this, Shift);
      }
    }
    if (Flags.Contains(efDrag)) {
      // The drag end's handlers may free this element.
      const Int64 self = ObjectToHandle(this);
      EndDrag(X, Y);
      if (HandleToObject(self) != this) return;
    }
    Flags.Exclude(efDragMoved);
  } else if (s->ApplyPseudoClass(pcActive, true)) {
    // 2.
    RunEvent(u"mousedown", Shift);
  }
  // 3.
  const TElementResize resize = s->Resize();
  if (doc->SizingElement == this) {
    const Single l = GetRealLeft(), t = GetRealTop();
    if (ResizesH(resize) && std::fabs(l + Box().OuterRect.Right - Single(X)) < 5 &&
        InRange(Single(Y) - t, Box().OuterRect.Top, Box().OuterRect.Bottom))
      BeginSizing(true, false, Single(X), Single(Y));
    if (ResizesV(resize) && std::fabs(t + Box().OuterRect.Bottom - Single(Y)) < 5 &&
        InRange(Single(X) - l, Box().OuterRect.Left, Box().OuterRect.Right))
      BeginSizing(Flags.Contains(efHSizeTracking), true, Single(X), Single(Y));
    if (Flags.Contains(efDesignerSelected) && s->fDisplay != dsTableCell && doc->EnableResize) {
      const Integer h = SizingHandleAt(Shifted(Box().OuterRect, l, t), X, Y);
      if (h != 0) {
        doc->FSizingHandle = Byte(h);
        if (WidthHandle(h) && ResizesH(resize)) Flags.Include(efHSizeTracking);
        if (HeightHandle(h) && ResizesV(resize)) Flags.Include(efVSizeTracking);
      }
    }
  }
  // 4. Only a press makes a drag candidate: a release that did so would leave
  // the element relatively positioned and marked as dragged after a plain click.
  if (Down && !doc->SizingElement && !doc->DragElement &&
      (s->Draggable() == dgTrue || GetAttribute(u"draggable") == u"true"))
    BeginDrag(doc->Event->PageX, doc->Event->PageY);
}

// ---- Dragging --------------------------------------------------------------------------------

void TElement::BeginDrag(Integer X, Integer Y) {
  if (!Document()) return;
  Flags.Include(efDrag);
  Flags.Exclude(efDragMoved);
  Document()->DragPoint = {X, Y};
  Document()->DragElement = this;
  TElementStyle* s = GetStyle();
  Document()->FDragPosition = s ? s->fPosition : epStatic;
  if (s && s->fPosition == epStatic) s->fPosition = epRelative;
  SetStyleCalculated(false);
}

void TElement::DragTo(Integer X, Integer Y, TShiftState Shift) {
  // 1.
  if (!Document() || !Flags.Contains(efDrag) || X <= 0) return;
  // 2. More than 10 pixels along either axis starts the drag.
  const TPoint& from = Document()->DragPoint;
  if (!Flags.Contains(efDragMoved)) {
    if (std::abs(Int64(X) - from.X) <= 10 && std::abs(Int64(Y) - from.Y) <= 10) return;
    RunEvent(u"dragstart", Shift);
  }
  // 3.
  Flags.Include(efDragMoved);
  Document()->DragX = ClampToInt(double(X) - from.X);
  Document()->DragY = ClampToInt(double(Y) - from.Y);
  Document()->NeedRepaint = true;
}

void TElement::EndDrag(Integer X, Integer Y) {
  THtDocument* doc = Document();
  if (!doc) return;
  const bool moved = Flags.Contains(efDragMoved);
  // 1.
  Flags.Exclude(efDrag);
  Flags.Exclude(efDragMoved);
  TElementStyle* s = GetStyle();
  // 2. The new place, in the style.
  if (moved && s) {
    TElement* list = GetParent();
    if (list && list->HasClass(u"sortable") && s->fPosition != epAbsolute) {
      MoveInSortableList(X, Y);
      s = GetStyle();
    } else if (doc->FDragPosition != epStatic && s->fPosition != epStatic) {
      const Integer left = s->Left().GetPxI(), top = s->Top().GetPxI();
      AddCSS(u"left: " + IntToStr(Int64(left) + doc->DragX) + u"px;", true);
      AddCSS(u"top: " + IntToStr(Int64(top) + doc->DragY) + u"px;", true);
    } else if (s->HasTransform()) {
      TTransform t;
      s->GetTransform(t, false);
      TMeasure* mx = t.TranslateX(false);
      const Integer tx = mx ? RoundToInt(mx->GetPx()) : 0;
      TMeasure* my = t.TranslateY(false);
      const Integer ty = my ? RoundToInt(my->GetPx()) : 0;
      AddCSS(u"transform: translate(" + IntToStr(Int64(tx) + doc->DragX) + u", " + IntToStr(Int64(ty) + doc->DragY) +
             u");");
    }
  }
  // 3.
  doc->NeedRepaint = true;
  // 4. The drop, on what lies under the point now that this element is no longer
  // dragged, and up its ancestors.
  if (moved) {
    // Still marked as moved for the lookup: the element, not yet laid out at its
    // new place, must not be found at its old one.
    THtLineBlock* b = nullptr;
    Flags.Include(efDragMoved);
    doc->GetLineBlockAt(Single(X), Single(Y), u"*", String(), b);
    Flags.Exclude(efDragMoved);
    if (b && b->E) {
      doc->Event->Target = b->E;
      for (TElement* e = b->E; e; e = e->GetParent()) e->RunEvent(u"drop", {});
    }
    RunEvent(u"dragend", {});
  }
  // 5.
  if (s) s->fPosition = doc->FDragPosition;
  SetStyleCalculated(false);
  // 6. The handler sees the offset, and may free this element.
  const Int64 self = ObjectToHandle(this);
  if (moved && doc->OnElementDragEnd) doc->OnElementDragEnd(doc, this, TPoint{X, Y});
  // 7.
  doc->DragX = 0;
  doc->DragY = 0;
  // 8. A group tag dropped on a header cell gives the table its column back;
  // the tag goes once the table is done with the drop.
  if (HandleToObject(self) == this && GetAttribute(u"class") == u"group-tag") {
    THtLineBlock* b = nullptr;
    doc->GetLineBlockAt(Single(X), Single(Y), u"th", String(), b);
    if (b && b->E && b->E->Is<TTableCell>()) {
      auto* cell = static_cast<TTableCell*>(b->E);
      if (TTableElement* table = cell->Table()) {
        const String field = GetAttribute(u"field");
        table->Ungroup(field, cell->Col);
        if (HandleToObject(self) != this) return;
        StyleChanged(true);
        doc->NeedRecalc = true;
        if (TElement* p = GetParent()) p->DeleteChild(this);
      }
    }
  }
}

// ---- Sizing ------------------------------------------------------------------------------------

void TElement::BeginSizing(bool Horizontal, bool Vertical, Single, Single) {
  if (!Document()) return;
  Document()->SizingElement = this;
  const TElementStyle* s = GetStyle();
  const TElementResize r = s ? s->Resize() : erNone;
  if (Horizontal && ResizesH(r)) Flags.Include(efHSizeTracking);
  if (Vertical && ResizesV(r)) Flags.Include(efVSizeTracking);
  Document()->FSizingHandle = Horizontal && Vertical ? 8 : Vertical ? 7 : 5;
}

void TElement::ResizeTo(Integer X, Integer Y) {
  THtDocument* doc = Document();
  if (!doc) return;
  const TPointF p = ApplyParentTransform({Single(X), Single(Y)});
  const TRectF br = BorderRect();
  const Integer handle = doc->FSizingHandle;
  const auto ratio = [this] { return CalcWidth() != 0 ? CalcHeight() / CalcWidth() : 0.0f; };
  if (Flags.Contains(efHSizeTracking)) {
    Integer w = LeftHandle(handle) ? RoundToInt(br.Left + br.Width() + GetSurfaceLeft() + InnerDeltaX() - p.X)
                                   : RoundToInt(p.X - br.Left - GetSurfaceLeft() - InnerDeltaX());
    if (w < 1) w = 1;
    // A sudden collapse is refused.
    const Integer u = GetUserWidth();
    if (u != 0 && w < 10 && u - w > 20) w = u;
    SetUserWidth(w);
    if (doc->ProportionalImageResize && (Tag() == u"img" || Tag() == u"svg") && CalcWidth() != 0)
      SetUserHeight(RoundToInt(Single(GetUserWidth()) * ratio()));
    doc->Cursor = crSizeWE;
    if (!(Flags.Contains(efDesignerSelected) && Tag() == u"img")) doc->NeedRecalc = true;
    doc->NeedRepaint = true;
  }
  if (Flags.Contains(efVSizeTracking)) {
    const Integer h = TopHandle(handle) ? RoundToInt(br.Height() + br.Top + GetRealTop() + InnerDeltaY() - p.Y)
                                        : RoundToInt(p.Y - br.Top - GetRealTop() - InnerDeltaY());
    SetUserHeight(h < 1 ? 1 : h);
    if ((CornerHandle(handle) || doc->ProportionalImageResize) && Tag() == u"img" && CalcWidth() != 0)
      SetUserHeight(RoundToInt(Single(GetUserWidth()) * ratio()));
    doc->Cursor = crSizeNS;
    if (!Flags.Contains(efDesignerSelected)) doc->NeedRecalc = true;
    doc->NeedRepaint = true;
  }
}

void TElement::EndSizing() {
  Flags.Exclude(efHSizeTracking);
  Flags.Exclude(efVSizeTracking);
}

// ---- Wheel -------------------------------------------------------------------------------------

void TElement::MouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  const Single x = Single(MousePos.X), y = Single(MousePos.Y);
  if (!HitTest(x, y, false, false)) return;
  const TElementStyle* s = GetStyle();
  if (OverflowData() && s && HitTest(x, y, true, false) &&
      (s->OverflowY() == eoScroll || s->OverflowY() == eoAuto))
    SetScrollTop(GetScrollTop() - WheelDelta / 10);
  for (THtNode* c : Children()) {
    auto* e = dynamic_cast<TElement*>(c);
    const TElementStyle* cs = e ? e->GetStyle() : nullptr;
    if (e && !e->IsText() && cs && cs->fDisplay != dsNone) e->MouseWheel(Shift, WheelDelta, MousePos);
  }
}

// ---- SVG elements ------------------------------------------------------------------------------

bool TSVGElement::MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  Flags.Include(efHasOutOfFlowElements);
  return TElement::MouseMove(X, Y, State, Outside, DI);
}

bool TSVGBaseElement::MouseMove(Integer X, Integer Y, TShiftState State, bool Outside, const THtDrawInfo& DI) {
  Flags.Include(efHasOutOfFlowElements);
  return TElement::MouseMove(X, Y, State, Outside, DI);
}
