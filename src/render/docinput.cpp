// The document's pointer entry points: press and release, move and wheel at
// viewport points. They fill the shared mouse event, keep the hover chain, the
// pressed element, dragging, resizing and the dragenter/dragleave chain, hand
// the element-level work to the elements, then run the queued element events
// and repaint when needed.
#include <algorithm>
#include <cmath>

#include "css/numconv.h"
#include "render/document.h"
#include "rtl/objecthandles.h"
#include "vcl/controls.h"

namespace {

// The chain from E up to the root, as handles: handlers run on the way may free
// any of them, and a freed one is passed over.
std::vector<Int64> Chain(TElement* E) {
  std::vector<Int64> r;
  for (; E; E = E->GetParent()) r.push_back(ObjectToHandle(E));
  return r;
}

TElement* Live(Int64 H) { return static_cast<TElement*>(HandleToObject(H)); }

// Lays out again what style or content changes marked: everything after a full
// invalidation, else the boxes of the last sizing.
void RelayoutWhenMarked(THtDocument* D) {
  if (D->FFullRecalc) {
    D->Recalc();
  } else if (D->NeedRecalc) {
    D->RecalcLayout();
    D->NeedRecalc = false;
  }
}

bool IsAncestorOrSelf(TElement* A, TElement* E) {
  for (; E; E = E->GetParent())
    if (E == A) return true;
  return false;
}

// The surface's scale factor; 1 when it is none a point can be divided by.
Single ViewScale(THtDocument* D) {
  const Single scale = D->Surface ? D->Surface->ScaleFactor() : 1.0f;
  return scale > 0 && std::isfinite(scale) ? scale : 1.0f;
}

}  // namespace

TPointF THtDocument::ViewporttoDocument(const TPointF& P) {
  const Single scale = ViewScale(this);
  return {P.X / scale - Scene.OffsetX, P.Y / scale - Scene.OffsetY};
}

TElement* THtDocument::GetElementAt(Integer X, Integer Y, const String& ATag, const String& AStyleClass) {
  const Single scale = ViewScale(this);
  const Integer x = RoundToInt(Single(X) / scale - FDocOffsetX), y = RoundToInt(Single(Y) / scale - FDocOffsetY);
  THtLineBlock* b = nullptr;
  GetLineBlockAt(Single(x), Single(y), ATag, AStyleClass, b);
  return b ? b->E : nullptr;
}

namespace {

// The common start of press, release and move.
void StartPointerEvent(THtDocument* D, Integer X, Integer Y) {
  THtMouseEvent* ev = D->Event.get();
  ev->ClientX = X;
  ev->ClientY = Y;
  const TPointF p = D->ViewporttoDocument({Single(X), Single(Y)});
  ev->PageX = RoundToInt(p.X);
  ev->PageY = RoundToInt(p.Y);
  ev->Stopped = false;
  ev->Target = nullptr;
}

}  // namespace

void THtDocument::OnMouseDown(Integer X, Integer Y, bool Down, TShiftState Shift) {
  // 1, 2.
  Changed = false;
  if (Down) ActiveTable = nullptr;
  StartPointerEvent(this, X, Y);
  bool ignore = false;
  TElement* const oldStart = Selection ? Selection->StartElement : nullptr;
  if (Down) {
    // 3.
    TouchMarkerTracking = tmNone;
    FPressOffset = {DocOffsetX(), DocOffsetY()};
    // 4. A touch handle grabbed becomes the selection's moving end.
    bool left = false;
    if (Shift.Contains(ssLeft) && TouchEnabled && Selection &&
        Selection->AtPoint(Single(Event->PageX), Single(Event->PageY), left)) {
      if (left != Selection->Inverted()) Selection->Invert();
      TouchMarkerTracking = left ? tmLeft : tmRight;
      return;
    }
    // 5.
    if (Shift.Contains(ssLeft) && !Shift.Contains(ssShift) && !Shift.Contains(ssTouch) && Selection)
      Selection->Clear();
  } else {
    // 3, 6.
    const bool moved = std::fabs(FDocOffsetX - Single(FPressOffset.X)) > 5 ||
                       std::fabs(FDocOffsetY - Single(FPressOffset.Y)) > 5;
    if (TouchEnabled) {
      if (TouchMarkerTracking != tmNone) {
        TouchMarkerTracking = tmNone;
        NeedRepaint = true;
      } else if (bool left = false; !moved && !Shift.Contains(ssDouble) && Selection &&
                                    !Selection->AtPoint(Single(Event->PageX), Single(Event->PageY), left)) {
        Selection->Clear();
      }
    }
    if (DragElement && DragElement->Flags.Contains(efDragMoved)) {
      DragElement->EndDrag(Event->PageX, Event->PageY);
      if (!FDragOverElements.empty()) {
        Event->Target = FDragOverElements.front();
        const std::vector<TElement*> left = std::move(FDragOverElements);
        FDragOverElements.clear();
        std::vector<Int64> handles;
        for (TElement* e : left) handles.push_back(ObjectToHandle(e));
        for (Int64 h : handles)
          if (TElement* e = Live(h)) e->RunEvent(u"dragleave", Shift);
      }
      ignore = true;
    }
    DragElement = nullptr;
    if (TElement* se = SizingElement) {
      se->EndSizing();
      se->ApplyUserSize();
      const Int64 h = ObjectToHandle(se);
      if (OnElementResizeEnd) OnElementResizeEnd(this, se);
      if (TElement* e = Live(h)) e->RunImmediateEvent(u"resizeend");
      SizingElement = nullptr;
      FUserWidth = FUserHeight = 0;
      NeedRepaint = true;
    }
    Event->Target = FPressedElement;
    FPressedElement = nullptr;
  }
  if (Down) {
    // 7. A hit test that also drops any sizing or dragging state and updates hover.
    OnMouseMove(X, Y, {});
    FPressedElement = Event->Target;
    if (TElement* se = SizingElement) {
      const TPointF p = se->ApplyParentTransform({Single(Event->PageX), Single(Event->PageY)});
      se->DoMouseDown(RoundToInt(p.X), RoundToInt(p.Y), true, ignore, Shift);
    }
  }
  // 8. Up from the target; Ignore passes upwards.
  for (Int64 h : Chain(Event->Target))
    if (TElement* e = Live(h)) e->DoMouseDown(Event->PageX, Event->PageY, Down, ignore, Shift);
  // 9.
  ProcessElementEvents();
  // 10. A press starts a text selection at the character under the pointer.
  if (Down && Shift.Contains(ssLeft) && EnableSelection && !SizingElement && !DragElement && Selection &&
      !Selection->StartElement) {
    TElement* e = nullptr;
    Integer pos = 0;
    if (SelectionPointAt(Event->Target, Event->PageX, Event->PageY, e, pos)) Selection->SetStart(e, pos);
  }
  if (Selection && (Selection->StartElement != oldStart || (oldStart && Selection->Empty()))) {
    UpdateSelectionRanges();
    NeedRepaint = true;
  }
  // 11.
  if (Changed) {
    if (CalcStyle(Styles.get())) {
      fCacheReady = false;
      if (NeedRecalc) Recalc();
      Repaint();
    } else if (NeedRepaint) {
      Repaint();
    }
  } else if (NeedRepaint) {
    Repaint();
  }
}

namespace {

// After the restyle of the element a hover entered or left and of its next
// sibling: siblings further on that ~ or a run of + restyle, and counters those
// restyles counted again, are left to the document's pass (whole once counters
// are in play); nothing else would come to them before the next change.
void FinishHoverRestyle(THtDocument* D, TElement* E, uint64_t Increments) {
  if (TStyledHTMLNode::CounterIncrements() != Increments) D->FCountersInPlay = true;
  if (D->FCountersInPlay || E->PseudoSiblingReach(pcHover) > 1) D->CalcStyle(D->Styles.get());
}

}  // namespace

void THtDocument::OnMouseMove(Integer X, Integer Y, TShiftState State) {
  // 1.
  if (!Flags.Contains(efDrawn)) return;
  // 2.
  RelayoutWhenMarked(this);
  Changed = false;
  // 3.
  if (!State.Contains(ssLeft)) {
    SizingElement = nullptr;
    FSizingHandle = 0;
    DragElement = nullptr;
  }
  // 4.
  Cursor = X < 0 || Y < 0 ? crDefault : DefaultCursor;
  // 5. From here on, a failing handler or layout drops the move.
  try {
    StartPointerEvent(this, X, Y);
    const Integer px = Event->PageX, py = Event->PageY;
    if (DragElement) {
      // 7.
      DragMove(px, py, State);
    } else if (TElement* se = SizingElement) {
      // 8.
      se->ResizeTo(px, py);
      if (!se->IsReplacedElement()) {
        // A resize that changed the tree (a table's first sizing makes its
        // "col" elements) needs the blocks built again, not just a layout.
        if (NeedRecalc)
          Recalc();
        else
          RecalcLayout();
        NeedRecalc = false;
      }
      const Int64 h = ObjectToHandle(se);
      se->RunImmediateEvent(u"resize");
      if (!Live(h)) SizingElement = nullptr;
      Repaint();
      return;
    } else {
      // 6. A pointer selection's end follows the pointer (found again in 9e).
      const bool selecting = (!State.Contains(ssTouch) || TouchMarkerTracking != tmNone) && EnableSelection &&
                             State.Contains(ssLeft) && Selection && Selection->StartElement;
      TElement* const oldEnd = Selection ? Selection->EndElement : nullptr;
      const Integer oldEndPos = Selection ? Selection->EndPos : 0;
      if (selecting) Selection->SetEndElement(nullptr);
      // 9a.
      MouseMove(px, py, State, false, THtDrawInfo{});
      TElement* target = Event->Target;
      // 9b. Leave what is no longer under the pointer, from the old hover element up.
      if (FHoverElement && FHoverElement != target) {
        TElement* lastLeft = nullptr;
        for (Int64 h : Chain(FHoverElement)) {
          TElement* e = Live(h);
          if (!e) continue;
          if (e == target || IsAncestorOrSelf(e, target)) break;
          e->MouseLeave(px, py, State);
          lastLeft = Live(h);
        }
        if (lastLeft && Changed) {
          if (lastLeft->Tag().empty() && lastLeft->GetParent()) lastLeft = lastLeft->GetParent();
          const uint64_t increments = CounterIncrements();
          lastLeft->RecalcStyle();
          if (TElement* n = lastLeft->NextNonEmptySibling()) n->RecalcStyle();
          FinishHoverRestyle(this, lastLeft, increments);
          Changed = false;
        }
      }
      // 9c. Enter, from the target up.
      target = Event->Target;
      TElement* lastEntered = nullptr;
      for (Int64 h : Chain(target)) {
        TElement* e = Live(h);
        if (!e) continue;
        e->RunEvent(u"mousemove", State);
        TElementStyle* s = e->GetStyle();
        if (s && !s->CurrentPC.Contains(pcHover)) {
          e->MouseEnter(px, py, State);
          lastEntered = Live(h);
        }
        if ((Cursor == crDefault || Cursor == DefaultCursor) && (s = e->GetStyle()) && s->Cursor() != ecAuto)
          Cursor = CSSCursorToCursor(s->Cursor());
      }
      if (lastEntered && Changed) {
        if (lastEntered->Tag().empty() && lastEntered->GetParent()) lastEntered = lastEntered->GetParent();
        const uint64_t increments = CounterIncrements();
        lastEntered->RecalcStyle();
        if (TElement* n = lastEntered->NextNonEmptySibling()) n->RecalcStyle();
        FinishHoverRestyle(this, lastEntered, increments);
        Changed = false;
      }
      // 9d.
      FHoverElement = target;
      // 9e.
      if (selecting && Selection && Selection->StartElement) {
        TElement* e = nullptr;
        Integer pos = 0;
        const bool onText = SelectionPointAt(Event->Target, px, py, e, pos) && e->IsText();
        if (!e && py >= 0.9 * Box().InnerHeight) {
          // Below the content near the bottom: to the very end.
          e = dynamic_cast<TElement*>(Last());
          pos = e && e->IsText() ? e->LastChar() + 1 : 1;
        }
        if (!Event->Target || onText || (e && e->Tag() != u"html" && e->Tag() != u"body"))
          Selection->SetEnd(e, pos);
        else
          Selection->SetEnd(oldEnd, oldEndPos);
        if (Selection->EndElement != oldEnd || Selection->EndPos != oldEndPos) {
          UpdateSelectionRanges();
          NeedRepaint = true;
        }
      }
    }
    // 10.
    if (!SizingElement) Changed = false;
    // 11.
    ProcessElementEvents();
    // 12, 13.
    if (Changed) {
      if (CalcStyle(Styles.get())) {
        if (NeedRecalc) Recalc();
        Repaint();
      }
    } else {
      RelayoutWhenMarked(this);
      if (NeedRepaint) {
        ResetCache();
        Repaint();
      }
    }
    if (NeedRepaint) Repaint();
  } catch (...) {
  }
  // 14, 15.
  if (SizingElement && FSizingHandle != 0) Cursor = SizingHandleCursor(FSizingHandle);
  if (Control && Control->Cursor() != Cursor) Control->SetCursor(Cursor);
}

void THtDocument::DragMove(Integer X, Integer Y, TShiftState State) {
  TElement* dragged = DragElement;
  // 1.
  dragged->DragTo(X, Y, State);
  // 2.
  if (!dragged->Flags.Contains(efDragMoved) || !GetScriptAdapter()) return;
  IPtr<IHtNodeList> under = ElementsFromPoint(Single(Event->ClientX), Single(Event->ClientY));
  TElement* over = nullptr;
  for (Integer i = 0; i < under->GetCount() && !over; ++i) {
    auto* e = static_cast<TElement*>(under->GetNode(i));
    if (!IsAncestorOrSelf(dragged, e)) over = e;
  }
  if (!over) return;
  std::vector<TElement*> chain;
  for (TElement* e = over; e; e = e->GetParent()) chain.push_back(e);
  for (TElement* e : chain) {
    auto it = std::find(FDragOverElements.begin(), FDragOverElements.end(), e);
    if (it == FDragOverElements.end()) {
      Event->Target = e;
      for (TElement* a = e; a; a = a->GetParent()) a->RunEvent(u"dragenter", State);
    } else {
      FDragOverElements.erase(it);
    }
  }
  if (!FDragOverElements.empty()) {
    Event->Target = FDragOverElements.front();
    for (TElement* a = FDragOverElements.front(); a; a = a->GetParent()) a->RunEvent(u"dragleave", State);
  }
  FDragOverElements = std::move(chain);
}

void THtDocument::OnMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos) {
  const Single scale = ViewScale(this);
  Event->PageX = RoundAwayToInt(Single(MousePos.X) / scale - FDocOffsetX);
  Event->PageY = RoundAwayToInt(Single(MousePos.Y) / scale - FDocOffsetY);
  Event->Stopped = false;
  MouseWheel(Shift, WheelDelta, {Event->PageX, Event->PageY});
  ProcessElementEvents();
  if (NeedRepaint) Repaint();
}
