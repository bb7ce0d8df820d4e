// The panel's input: mouse presses, moves and releases with the click list, keys,
// the pointer leaving, hints, element enter and exit, popup menus from markup,
// window messages and the clipboard commands.
#include <algorithm>

#include "backends/clipboard.h"
#include "panel/docdriver.h"
#include "panel/floatwindow.h"
#include "panel/panel.h"
#include "rtl/timing.h"
#include "vcl/menus.h"

// Entries are appended without a check for duplicates, and MouseUp takes them from the front, so
// clicks are handled in the order they were added.
void THtPanel::AddClickedElement(TElement* Element) { fUrlClickList.push_back(Element); }

// Drops every entry of the element, and both other raw pointers to it, so that no later mouse
// move, click or menu command reaches it through them. Handlers may cause this during the walk in
// MouseUp, which is why that loop tests the list again after each one.
void THtPanel::RemoveClickedElement(TElement* Element) {
  std::erase(fUrlClickList, Element);
  if (HintElement == Element) HintElement = nullptr;
  if (fPopupMenuOrigin == Element) fPopupMenuOrigin = nullptr;
}

void THtPanel::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // MouseUp withholds clicks while this is set, so each press starts with it cleared.
  fTouchScrolled = false;
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  // Kept for the release: MouseUp puts ssDouble back into its own shift state from this, and
  // SelectOnMultipleClick depends on it.
  fIsDoubleClick = Shift.Contains(ssDouble);
  fIsTouchClick = Shift.Contains(ssTouch);
  if (FDoc) FDoc->TouchEnabled = false;
  MouseDownPos = {X, Y};
  FHintStr.clear();
  if (AllowFocus && CanFocus()) SetFocus();
  if (!FDoc) return;
  // While this is set a rebuild is held back, since it could replace the document in the middle of
  // its own event. It must be cleared on the exception path too, or later rebuilds would go on
  // waiting.
  FInDocEvent = true;
  try {
    DocMouseDown(FDoc.get(), X, Y, true, Shift);
  } catch (...) {
    FInDocEvent = false;
    throw;
  }
  FInDocEvent = false;
  RunDeferredRebuild();
}

void THtPanel::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomPanel::MouseMove(Shift, X, Y);
  // Moves waiting in the queue: only the last position counts.
  TMsg msg;
  while (HandleAllocated() && PeekMessage(msg, Handle(), WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
    const TPoint p = LParamToPoint(msg.lParam);
    X = p.X, Y = p.Y;
  }
  if (!FDoc) return;
  // The touch state is known from the press only, so it is added to each move until MouseUp clears
  // it.
  if (fIsTouchClick) Shift += ssTouch;
  const bool left = Shift.Contains(ssLeft);
  // With TouchScroll on, a move with the left button down scrolls the page instead of going to the
  // document, unless an element is being dragged or resized.
  if (!left || !TouchScroll || FDoc->DragElement || FDoc->SizingElement) DocMouseMove(FDoc.get(), X, Y, Shift);
  if (!FDoc) return;
  // RemoveClickedElement clears HintElement but leaves the hint window open; the next move closes
  // it here.
  if (!HintElement && HtFloatHint && HtFloatHint->Showing()) HtFloatHint->Hide(false);
  if (TouchScroll && FDoc && !FDoc->DragElement && !FDoc->SizingElement && left) {
    // The page follows the pointer: pressed at Y 300 and now at 280, it scrolls down by 20. The
    // start point then moves to the current position, so that the next move adds only its own
    // distance.
    if (X != MouseDownPos.X || Y != MouseDownPos.Y) Scroll(Single(MouseDownPos.X - X), Single(MouseDownPos.Y - Y), true);
    MouseDownPos = {X, Y};
  }
  // Dragging a selection past the top or bottom edge scrolls by 10 for each move received; a
  // pointer held still there does not scroll.
  if (FDoc && FDoc->EnableSelection && left) {
    if (Y > Height())
      Scroll(0, 10, true);
    else if (Y < 0)
      Scroll(0, -10, true);
  }
}

void THtPanel::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TCustomPanel::MouseUp(Button, Shift, X, Y);
  fIsTouchClick = false;
  if (fIsDoubleClick) Shift += ssDouble;
  // The shift state of a release no longer holds the button that went up, so it is added back for
  // the document and the click handlers.
  Shift += Button == mbLeft ? ssLeft : Button == mbRight ? ssRight : ssMiddle;
  // Brings back the panel's own hint, which the press had cleared.
  FHintStr = Hint();
  FInDocEvent = true;
  // The walk below runs application handlers, which may free the panel.
  const std::shared_ptr<bool> alive = FAlive;
  try {
    if (FDoc) {
      if (fTouchScrolled) {
        // After a touch scroll the document is not told of the release, so the pressed element's
        // active state is lifted here and the waiting clicks are dropped.
        if (FDoc->FPressedElement) FDoc->FPressedElement->SetPseudoClass(pcActive, false, false);
        fUrlClickList.clear();
      } else {
        DocMouseDown(FDoc.get(), X, Y, false, Shift);
      }
    }
    // The alive test must come first: once a handler has freed the panel, the other conditions
    // would read freed members.
    while (*alive && !fTouchScrolled && !fUrlClickList.empty()) {
      TElement* e = fUrlClickList.front();
      if (e->Tag() == u"a") {
        // An OnUrlClick handler replaces the built-in link action. Without one, only links within
        // the page are followed here, and in editor mode only with Ctrl held.
        if (OnUrlClick && Button == mbLeft) {
          const TElementNotifyEvent h = OnUrlClick;  // a handler may free the panel and its events
          h(this, e);
        } else if (Button == mbLeft && (!fEditorMode || Shift.Contains(ssCtrl))) {
          const String& href = e->GetAttribute(u"href");
          // A lone "#" is ignored. For "#part" the elements are searched in document order for the
          // id "part", and the first match is scrolled to the top.
          if (href.size() > 1 && href[0] == u'#' && FDoc) {
            const String id = href.substr(1);
            for (TElement* t = FDoc.get(); t; t = t->NextElement())
              if (t->GetAttribute(u"id") == id) {
                ScrollIntoTop(t);
                break;
              }
          }
        }
      }
      // The handler may have freed the panel or removed entries, so from here on the front of the
      // list is read anew and e is not used again.
      if (!*alive || fUrlClickList.empty()) break;
      if (Button == mbLeft && OnElementClick) {
        const TElementNotifyEvent h = OnElementClick;
        h(this, fUrlClickList.front());
      }
      if (!*alive || fUrlClickList.empty()) break;
      if (OnElementClickEx) {
        const TElementClickEx h = OnElementClickEx;
        h(fUrlClickList.front(), Button, Shift);
      }
      if (!*alive || fUrlClickList.empty()) break;
      fUrlClickList.erase(fUrlClickList.begin());
    }
    if (*alive && Button == mbLeft) SelectOnMultipleClick(Shift);
  } catch (...) {
    if (*alive) {
      fUrlClickList.clear();
      FInDocEvent = false;
    }
    throw;
  }
  if (!*alive) return;
  // The walk also ends when fTouchScrolled becomes set, so entries may still be left here.
  fUrlClickList.clear();
  FInDocEvent = false;
  // Comes last because a rebuild can replace the document whose elements the walk was using.
  RunDeferredRebuild();
}

void THtPanel::MouseLeft() {
  // A position far outside the window makes the document treat the pointer as gone from its
  // elements.
  if (FDoc) DocMouseMove(FDoc.get(), -1000, -1000, {});
  if (HtFloatHint && HtFloatHint->Showing()) HtFloatHint->Hide(false);
  HintElement = nullptr;
}

void THtPanel::KeyDown(Word& Key, TShiftState Shift) {
  TCustomPanel::KeyDown(Key, Shift);
  if (fDisableKeyboard) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  // Key is passed by reference, so a key that the inherited call changed is seen here with its new
  // value.
  switch (Key) {
    case VK_PRIOR: PageUp(); break;
    case VK_NEXT: PageDown(); break;
    case VK_END:
      if (ctrl) ScrollY(1073741823);
      // The whole document still being built, its end comes with it.
      if (ctrl) FEndWanted = Building();
      break;
    case VK_HOME:
      // Scrolls back by exactly the current offset: at 500 the distance is -500, which ends at 0.
      if (ctrl) ScrollY(-OffsetY);
      break;
    case VK_UP: ScrollY(-16); break;
    case VK_DOWN: ScrollY(16); break;
    case VK_INSERT:
      if (ctrl) CopySelectiontoClipboard();
      break;
    case u'0':
      if (ctrl) SetScale(100);
      break;
    case u'C':
      if (ctrl && !Shift.Contains(ssAlt)) CopySelectiontoClipboard();
      break;
    case VK_ADD:
      if (ctrl) SetScale(Scale() + 10);
      break;
    case VK_SUBTRACT:
      // Zooming out stops at 10: from 15 the step would give 5, and 10 is set instead.
      if (ctrl) SetScale(std::max(Scale() - 10, 10));
      break;
    default: break;
  }
}

void THtPanel::CopySelectiontoClipboard() {
  // Returns before touching the clipboard, so copying with nothing selected keeps what it held.
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return;
  THtClipboard::SetHTML(FDoc->GetSelectedHTML(), FDoc->GetSelectedText(), Location());
}

void THtPanel::CopytoClipboard() {
  if (!FDoc) return;
  THtClipboard::SetHTML(FDoc->GetOuterHTML(), FDoc->GetInnerText(), Location());
}

// ---- Element enter and exit, hints ----------------------------------------------------------------

void THtPanel::DoElementEnter(TElement* Sender) {
  if (OnElementEnter) OnElementEnter(this, Sender);
  if (!Sender) return;
  // The high bit means the button is down at this moment; no hint is started during a drag or a
  // selection.
  const bool leftUp = !(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  const String& title = Sender->GetAttribute(u"title");
  const String& floathint = Sender->GetAttribute(u"floathint");
  // A title takes precedence over a floathint, but with ShowHint off an element having both gets
  // the floating one. The title is only stored here; CM_HINTSHOW hands it out.
  if (!title.empty() && leftUp && ShowHint()) {
    FHintStr = title;
    HintElement = Sender;
  } else if (!floathint.empty() && leftUp && HtFloatHint) {
    // Entering the same element again while its hint is showing leaves the window where it is.
    if (!(HintElement == Sender && HtFloatHint->Showing())) {
      HintElement = Sender;
      TPoint p;
      GetCursorPos(p);
      HtFloatHint->Show(p.X, p.Y, 200, 200, floathint, Sender->Document(), fwaNone);
    }
  }
}

void THtPanel::DoElementExit(TElement* Sender) {
  if (OnElementExit) OnElementExit(this, Sender);
  if (!Sender) return;
  if (Sender->HasAttribute(u"title")) FHintStr = Hint();
  if (HintElement == Sender && HtFloatHint && HtFloatHint->Showing()) {
    HtFloatHint->Hide(false);
    HintElement = nullptr;
  }
}

void THtPanel::ShowFloatHint(TElement* AElement, const String& Template, THtFloatWindowAnimation Animation) {
  // With a null element, the next mouse move closes the hint, as MouseMove hides one that has no
  // HintElement.
  HintElement = AElement;
  TPoint p;
  GetCursorPos(p);
  if (HtFloatHint)
    HtFloatHint->Show(p.X, p.Y, 500, 500, Template, AElement ? AElement->Document() : nullptr, Animation);
}

void THtPanel::HideFloatHint() {
  if (HtFloatHint) HtFloatHint->Hide(false);
}

// ---- Popup menus from markup -------------------------------------------------------------------------

void THtPanel::BuildPopup(TObject* Sender) {
  auto* menu = dynamic_cast<TPopupMenu*>(Sender);
  if (!menu) return;
  TMenuItem* items = menu->Items();
  // Markup items are added after the application's own, so those of the last popup are removed
  // from the end up to the first item without the tag.
  while (items->Count() > 0 && items->Items(items->Count() - 1)->Tag() == kMarkupMenuTag) {
    TMenuItem* it = items->Items(items->Count() - 1);
    items->Remove(it);
    delete it;
  }
  fPopupMenuOrigin = nullptr;
  if (!FDoc) return;
  const TPoint c = ScreenToClient(menu->PopupPoint());
  fPopupMenuOrigin = DocElementAt(FDoc.get(), c.X, c.Y);
  THtNode* holder = nullptr;
  // Looks among the children of the element under the pointer, then of each ancestor, so the
  // nearest popup-menu wins.
  for (THtNode* n = fPopupMenuOrigin; n && !holder; n = n->Parent())
    for (THtNode* ch : n->Children())
      if (ch->Tag() == u"popup-menu") {
        holder = ch;
        break;
      }
  if (!holder) return;
  // The separator is needed only when the application's own items stand above the markup's.
  if (items->Count() > 0) {
    auto* sep = new TMenuItem(menu);
    sep->SetCaption(u"-");
    sep->SetTag(kMarkupMenuTag);
    items->Add(sep);
  }
  for (THtNode* ch : holder->Children()) {
    if (ch->Tag().empty()) continue;
    auto* it = new TMenuItem(menu);
    it->SetTag(kMarkupMenuTag);
    it->SetCaption(ch->GetAttribute(u"caption"));
    it->SetName(ch->GetAttribute(u"name"));
    // The item's hint carries the onclick script to MenuItemClick, which runs it for
    // fPopupMenuOrigin.
    it->SetHint(ch->GetAttribute(u"onclick"));
    if (ch->HasAttribute(u"imageindex")) {
      const String& v = ch->GetAttribute(u"imageindex");
      Integer n = 0;
      bool ok = !v.empty();
      // Accepts digits only: "12" goes through 1 to 1 * 10 + 2 = 12, while "1a" or an empty value
      // leaves the item without an image.
      for (Char k : v) ok = ok && k >= u'0' && k <= u'9', n = ok ? n * 10 + (k - u'0') : n;
      if (ok) it->SetImageIndex(n);
    }
    it->OnClick = [this](TObject* S) { MenuItemClick(S); };
    items->Add(it);
  }
}

void THtPanel::MenuItemClick(TObject* Sender) {
  auto* it = dynamic_cast<TMenuItem*>(Sender);
  if (!it || it->Hint().empty() || !FDoc) return;
  THtScriptAdapter* sa = FDoc->GetScriptAdapter();
  if (!sa) return;
  // As around the document's own events: a rebuild the script asks for waits
  // until it has returned (the running parser belongs to the document), and what
  // it changed is restyled, laid out and painted at once.
  const std::shared_ptr<bool> alive = FAlive;
  FInDocEvent = true;
  try {
    sa->Run(fPopupMenuOrigin, u"click", it->Hint());
  } catch (...) {
    if (*alive) FInDocEvent = false;
    throw;
  }
  if (!*alive) return;
  FInDocEvent = false;
  // Styles come before layout, and layout before painting, as each step uses the result of the one
  // before.
  if (FDoc && FDoc->Changed && FDoc->CalcStyle(FDoc->Styles.get())) {
    FDoc->ResetCache();
    if (FDoc->NeedRecalc) DocRelayout(FDoc.get());
    FDoc->Repaint();
  }
  RunDeferredRebuild();
}

// ---- Window messages ---------------------------------------------------------------------------------

void THtPanel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (FDoc) {
        // Reports the background as erased, so that Windows does not fill it before the document
        // is painted over it, which would flicker.
        Message.Result = 1;
        return;
      }
      break;
    case WM_VSCROLL:
      WMScroll(SB_VERT, Message);
      return;
    case WM_HSCROLL:
      WMScroll(SB_HORZ, Message);
      return;
    case WM_GETDLGCODE:
      // Without these flags a dialog would take the arrow keys, Tab and Enter for its own
      // navigation before KeyDown saw them.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    case WM_USER + 1:  // the animation thread asks for a frame
      if (FDoc) {
        if (FDoc->Changed) {
          FDoc->CalcStyle(FDoc->Styles.get());
          FDoc->SetChanged(false);
        }
        if (FDoc->NeedRecalc) DocRelayout(FDoc.get());
        Repaint();
      }
      return;
    case CM_SYSCOLORCHANGE:
      TCustomPanel::WndProc(Message);
      if (FDoc) {
        FDoc->RecalcStyles();
        Invalidate();
      }
      return;
    case CM_MOUSELEAVE:
      TCustomPanel::WndProc(Message);
      MouseLeft();
      return;
    case CM_HINTSHOW: {
      auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
      if (FHintStr.empty()) {
        // A nonzero result cancels the hint.
        Message.Result = 1;
        return;
      }
      if (info) {
        info->HintStr = FHintStr;
        // An empty rectangle at the pointer makes the hint valid for that point only, so after a
        // move it is asked for again and can show another element's title.
        info->CursorRect = {info->CursorPos.X, info->CursorPos.Y, info->CursorPos.X, info->CursorPos.Y};
      }
      Message.Result = 0;
      return;
    }
    default: break;
  }
  TCustomPanel::WndProc(Message);
}
