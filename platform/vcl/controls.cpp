/*
 * Base behaviour of visible controls: a tree of parents and children, bounds and alignment,
 * inherited fonts and colours, focus, and messages that WndProc turns into virtual methods and
 * then into the program's events. Plain controls pass repaint and realign requests to their
 * parent; windowed ones have a handle, made on first use, and a GTK widget, made once the parent
 * has one. SetParent changes both ends of the parent link. Focus, handles and the pointer position
 * are shared by the whole process without a lock.
 */
#include "vcl/controls.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "vcl/forms.h"
#include "vcl/gtkhost.h"
#include "vcl/menus.h"

VM_IMPLEMENT_CLASS(TControl)
VM_IMPLEMENT_CLASS(TWinControl)
VM_IMPLEMENT_CLASS(TCustomControl)
VM_IMPLEMENT_CLASS(TMouse)

namespace {
// Finds the control of a handle. It holds plain pointers: Handle adds the entry and the destructor
// must take it out.
std::map<HWND, TWinControl*>& Windows() {
  static std::map<HWND, TWinControl*> M;
  return M;
}
// Raised before use, so 0 stays free to mean "no handle"; numbers are not reused.
HWND GNextHandle = 0;
TWinControl* GFocused = nullptr;

// Rounds halves away from zero: 5 * 3 / 2 gives (15 + 1) / 2 = 8, and -5 gives -8. The product is
// 64 bits wide, so it cannot overflow. A zero divisor returns A unchanged.
Integer MulDiv(Integer A, Integer M, Integer D) {
  if (D == 0) return A;
  const Int64 P = Int64(A) * M;
  return Integer((P >= 0 ? P + D / 2 : P - D / 2) / D);
}
}  // namespace

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState S;
  if (Keys & MK_SHIFT) S += ssShift;
  if (Keys & MK_CONTROL) S += ssCtrl;
  if (Keys & MK_ALT) S += ssAlt;
  if (Keys & MK_LBUTTON) S += ssLeft;
  if (Keys & MK_RBUTTON) S += ssRight;
  if (Keys & MK_MBUTTON) S += ssMiddle;
  return S;
}

// Key messages carry no modifier bits as mouse messages do, so the key state is asked; negative
// means held down.
TShiftState KeyDataToShiftState() {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) < 0) S += ssShift;
  if (GetKeyState(VK_CONTROL) < 0) S += ssCtrl;
  if (GetKeyState(VK_MENU) < 0) S += ssAlt;
  return S;
}

// ---- TControl ---------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // A font changed by the program ends following the parent. FFontFromParent is set around copies
  // made from the parent, so those keep FParentFont.
  FFont.OnChange = [this](TObject*) {
    if (!FFontFromParent) FParentFont = false;
    FontChanged();
  };
}

TControl::~TControl() {
  SetDestroying();
  // The mouse holds a plain pointer to the capturing control, which would outlive it.
  if (Mouse()->Capture() == this) Mouse()->SetCapture(nullptr);
  if (FParent) FParent->RemoveControl(this);
  FParent = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  // Leaving the old parent destroys the widget of a windowed control; entering the new one makes
  // another if that parent already has its own.
  if (FParent) FParent->RemoveControl(this);
  FParent = AParent;
  if (FParent) FParent->InsertControl(this);
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // Also stops alignment from echoing: placing a control where it already is triggers nothing
  // further.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool Sized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged();
  if (FAlign != alNone) RequestAlign();
  // Children are aligned before Resize, so its handler finds them in place. A move without a new
  // size does neither.
  if (Sized && !ComponentState().Contains(csDestroying)) {
    if (auto* W = dynamic_cast<TWinControl*>(this)) W->Realign();
    Resize();
  }
}

void TControl::BoundsChanged() {
  if (FParent) FParent->Invalidate();
}

void TControl::RequestAlign() {
  if (FParent) FParent->Realign();
}

TRect TControl::ClientRect() const { return {0, 0, FWidth, FHeight}; }

// Adds what lies between the outer and the client size: a control 117 wide with a client width of
// 100 needs 217 for a client width of 200.
void TControl::SetClientSize(Integer W, Integer H) {
  const TRect C = ClientRect();
  SetBounds(FLeft, FTop, W + FWidth - C.Width(), H + FHeight - C.Height());
}

// Adds up the positions along the parents; the topmost control's Left and Top count as screen
// coordinates.
TPoint TControl::ClientOrigin() const {
  if (!FParent) return {FLeft, FTop};
  const TPoint P = FParent->ClientOrigin();
  return {P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P) const {
  const TPoint O = ClientOrigin();
  return {P.X + O.X, P.Y + O.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
  const TPoint O = ClientOrigin();
  return {P.X - O.X, P.Y - O.Y};
}

void TControl::SetAlign(TAlign V) {
  if (V == FAlign) return;
  FAlign = V;
  RequestAlign();
}

void TControl::SetVisible(bool V) {
  if (V == FVisible) return;
  // Runs while the old value still holds. The realign at the end lets the neighbours take or give
  // up space, since AlignControls skips hidden controls.
  VisibleChanging();
  FVisible = V;
  Perform(CM_VISIBLECHANGED, V);
  BoundsChanged();
  RequestAlign();
}

// Visible is the control's own flag; this also needs every parent to be visible.
bool TControl::Showing() const {
  for (const TControl* C = this; C; C = C->FParent)
    if (!C->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool V) {
  if (V == FEnabled) return;
  FEnabled = V;
  Perform(CM_ENABLEDCHANGED);
  Invalidate();
}

void TControl::SetParentFont(bool V) {
  FParentFont = V;
  if (V && FParent) {
    // Keeps the font's OnChange from clearing the FParentFont just set. Turning the flag off
    // leaves the present font as it is.
    FFontFromParent = true;
    FFont.Assign(FParent->Font());
    FFontFromParent = false;
  }
}

void TControl::FontChanged() {
  Perform(CM_FONTCHANGED);
  Invalidate();
}

void TControl::SetColor(TColor V) {
  // Cleared before the comparison, so setting even the same colour ends following the parent.
  FParentColor = false;
  if (V == FColor) return;
  FColor = V;
  ColorChanged();
}

void TControl::ColorChanged() {
  Perform(CM_COLORCHANGED);
  Invalidate();
}

void TControl::SetCursor(TCursor V) {
  if (V == FCursor) return;
  FCursor = V;
  if (auto* W = dynamic_cast<TWinControl*>(this)) ApplyCursor(W);
}

void TControl::SetPopupMenu(TPopupMenu* V) {
  // The notifications let Notification clear the pointer when the menu is freed first.
  if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = V;
  if (V) V->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetText(const String& V) {
  if (V == FText) return;
  FText = V;
  Perform(CM_TEXTCHANGED);
  Invalidate();
}

bool TControl::MouseCapture() const { return Mouse()->Capture() == this; }

void TControl::SetMouseCapture(bool V) {
  if (V)
    Mouse()->SetCapture(this);
  else if (MouseCapture())
    Mouse()->SetCapture(nullptr);
}

// Runs the message at once, without a queue, so the result is ready on return.
LRESULT TControl::Perform(UINT Msg, WPARAM W, LPARAM L) {
  TMessage M{Msg, W, L, 0};
  WndProc(M);
  return M.Result;
}

// A left press arms csClicked, and a release inside the client area turns it into Click. The
// second press of a double click runs DblClick without arming it, so the events come as MouseDown,
// Click, MouseUp, DblClick, MouseDown, MouseUp.
void TControl::MouseButtonMessage(TMessage& M, TMouseButton B, bool Down, bool Double) {
  TShiftState Shift = KeysToShiftState(M.WParam);
  const TPoint P = LParamToPoint(M.LParam);
  if (Down) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (Double) {
      Shift += ssDouble;
      if (FControlStyle.Contains(csClickEvents) && B == mbLeft) DblClick();
    } else if (B == mbLeft && FControlStyle.Contains(csClickEvents)) {
      FControlState += csClicked;
    }
    if (B == mbLeft) FControlState += csLButtonDown;
    MouseDown(B, Shift, P.X, P.Y);
  } else {
    // Released before the handlers run, so a window opened from Click does not find the mouse
    // still captured.
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (B == mbLeft) {
      FControlState -= csLButtonDown;
      if (FControlState.Contains(csClicked)) {
        // Cleared before Click, so messages handled inside it cannot click again. MouseUp still
        // uses this control afterwards, so a Click handler must not delete it.
        FControlState -= csClicked;
        const TRect R = ClientRect();
        if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) Click();
      }
    }
    MouseUp(B, Shift, P.X, P.Y);
  }
}

void TControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN: MouseButtonMessage(M, mbLeft, true, false); break;
    case WM_LBUTTONDBLCLK: MouseButtonMessage(M, mbLeft, true, true); break;
    case WM_LBUTTONUP: MouseButtonMessage(M, mbLeft, false, false); break;
    case WM_RBUTTONDOWN: MouseButtonMessage(M, mbRight, true, false); break;
    case WM_RBUTTONDBLCLK: MouseButtonMessage(M, mbRight, true, true); break;
    case WM_RBUTTONUP: {
      MouseButtonMessage(M, mbRight, false, false);
      const TPoint P = LParamToPoint(M.LParam);
      const TPoint S = ClientToScreen(P);
      // Sent in screen coordinates, since the message may climb to parents with other client
      // origins.
      Perform(WM_CONTEXTMENU, 0, PointToLParam(S.X, S.Y));
      break;
    }
    case WM_MBUTTONDOWN: MouseButtonMessage(M, mbMiddle, true, false); break;
    case WM_MBUTTONDBLCLK: MouseButtonMessage(M, mbMiddle, true, true); break;
    case WM_MBUTTONUP: MouseButtonMessage(M, mbMiddle, false, false); break;
    case WM_MOUSEMOVE: {
      const TPoint P = LParamToPoint(M.LParam);
      MouseMove(KeysToShiftState(M.WParam), P.X, P.Y);
      break;
    }
    case WM_MOUSEWHEEL: {
      const TShiftState Shift = KeysToShiftState(LoWord(M.WParam));
      // The high word is signed: 0xFF88 becomes -120, the wheel turned towards the user.
      const Integer Delta = SmallInt(HiWord(M.WParam));
      if (DoMouseWheel(Shift, Delta, LParamToPoint(M.LParam)))
        M.Result = 1;
      else if (FParent)
        M.Result = FParent->Perform(M.Msg, M.WParam, M.LParam);
      break;
    }
    case WM_CONTEXTMENU:
      if (FPopupMenu) {
        TPoint P = LParamToPoint(M.LParam);
        // -1, -1 marks a request from the keyboard, which has no position; the menu then opens at
        // the control's top left corner.
        if (P.X == -1 && P.Y == -1) P = ClientToScreen({0, 0});
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(P.X, P.Y);
        M.Result = 1;
      } else if (FParent) {
        M.Result = FParent->Perform(M.Msg, M.WParam, M.LParam);
      }
      break;
    case CM_MOUSEENTER:
      // The status text follows the pointer; a child's enter comes after its parent's.
      Application()->HintMouseEnter(this);
      if (OnMouseEnter) OnMouseEnter(this);
      break;
    case CM_MOUSELEAVE:
      if (OnMouseLeave) OnMouseLeave(this);
      break;
    default: break;
  }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  // Without a handler this stays false, and WndProc passes the wheel on to the parent.
  bool Handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
  return Handled;
}
void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Invalidate() {
  if (FParent) FParent->Invalidate();
}
void TControl::Repaint() { Invalidate(); }

void TControl::ChangeScale(Integer M, Integer D) {
  if (M == D) return;
  // An inherited font is left alone here, as it follows when the parent's font is scaled.
  if (!FParentFont) FFont.SetHeight(MulDiv(FFont.Height(), M, D));
  // Scales the edges, not the width, so neighbours still touch. At 3/2, a control at 1 with width
  // 1 runs from 2 to 3, and one starting at 2 moves to 3. Scaling the width by itself would give
  // 2, an overlap of one.
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FLeft + FWidth, M, D) - MulDiv(FLeft, M, D),
            MulDiv(FTop + FHeight, M, D) - MulDiv(FTop, M, D));
}

void TControl::BringToFront() {
  if (!FParent) return;
  // The last child is the front one, which ControlAtPos finds first.
  auto& L = FParent->FControls;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  L.push_back(this);
  FParent->Invalidate();
}

// ---- TWinControl -------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  SetDestroying();
  // Focus and widget are dealt with in this destructor because RemoveControl cannot do it later:
  // when ~TControl calls it, the object is no longer a TWinControl and the cast there gives null.
  if (GFocused == this) GFocused = nullptr;
  // A windowed control frees its child controls, whoever owns them.
  while (!FControls.empty()) {
    TControl* C = FControls.back();
    FControls.pop_back();
    // Cut before the delete, so the child's destructor does not call RemoveControl on the list
    // being emptied.
    C->FParent = nullptr;
    delete C;
  }
  DestroyWidget();
  if (FHandle) Windows().erase(FHandle);
}

// Searches from the back of the list, so the front control wins where two overlap. Right and
// bottom edges lie outside, so touching controls do not share a pixel. Disabled controls are found
// too.
TControl* TWinControl::ControlAtPos(TPoint P) const {
  for (size_t I = FControls.size(); I-- > 0;) {
    TControl* C = FControls[I];
    const TRect R = C->BoundsRect();
    if (C->Visible() && P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) return C;
  }
  return nullptr;
}

bool TControl::ShowHint() const {
  if (FParentShowHint && FParent) return FParent->ShowHint();
  return FShowHint;
}

// "Open|Opens a file" gives "Open" here and "Opens a file" from GetLongHint; a hint without a bar
// serves as both.
String GetShortHint(const String& Hint) {
  const size_t Bar = Hint.find(u'|');
  return Bar == String::npos ? Hint : Hint.substr(0, Bar);
}

String GetLongHint(const String& Hint) {
  const size_t Bar = Hint.find(u'|');
  return Bar == String::npos ? Hint : Hint.substr(Bar + 1);
}

TControl* TWinControl::Controls(Integer Index) const {
  if (Index < 0 || Index >= ControlCount()) throw EListError(SListIndexError, {Index});
  return FControls[size_t(Index)];
}

HWND TWinControl::Handle() {
  if (!FHandle) {
    // Stored and entered before the calls below, so a nested request for the handle gets this one
    // instead of starting over.
    FHandle = ++GNextHandle;
    Windows()[FHandle] = this;
    ApplyCreateParams();
    CreateWnd();
  }
  return FHandle;
}

// Asks the virtual CreateParams for the styles and brings an existing widget in line with them.
void TWinControl::ApplyCreateParams() {
  TCreateParams P;
  CreateParams(P);
  FStyle = P.Style;
  FExStyle = P.ExStyle;
  if (FWidget) {
    ApplyScrollBars(this);
    PlaceWidget(this);
  }
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  DestroyWnd();
  ApplyCreateParams();
  CreateWnd();
  Realign();
  Invalidate();
}

TWinControl* TWinControl::FindControl(HWND Wnd) {
  auto It = Windows().find(Wnd);
  return It == Windows().end() ? nullptr : It->second;
}

void TWinControl::CreateParams(TCreateParams& P) {
  P.Caption = Text();
  P.Style = WS_CHILD | WS_CLIPCHILDREN;
  if (Visible()) P.Style |= WS_VISIBLE;
  if (FTabStop) P.Style |= WS_TABSTOP;
  P.X = Left();
  P.Y = Top();
  P.Width = Width();
  P.Height = Height();
  // Asking for the parent's handle creates it if needed, and so on up the parents.
  if (Parent()) P.WndParent = Parent()->Handle();
}

void TWinControl::InsertControl(TControl* C) {
  FControls.push_back(C);
  if (C->FParentFont) {
    C->FFontFromParent = true;
    C->FFont.Assign(Font());
    C->FFontFromParent = false;
  }
  if (C->FParentColor) C->FColor = Color();
  // Without a widget here the child waits; CreateWidget later makes those of the children already
  // in the list.
  if (auto* W = dynamic_cast<TWinControl*>(C); W && FWidget) W->CreateWidget();
  if (C->Align() != alNone) Realign();
  Invalidate();
}

void TWinControl::RemoveControl(TControl* C) {
  if (auto* W = dynamic_cast<TWinControl*>(C)) {
    // Dropped without WM_KILLFOCUS, so no OnExit runs for a control that is being taken out.
    if (GFocused && (GFocused == W)) GFocused = nullptr;
    W->DestroyWidget();
  }
  FControls.erase(std::remove(FControls.begin(), FControls.end(), C), FControls.end());
  // A parent on its way out has no use for a new layout or repaint.
  if (ComponentState().Contains(csDestroying)) return;
  if (C->Align() != alNone) Realign();
  Invalidate();
}

// Calls nest: the one that brings the level back to 0 realigns, and only if a request came in
// meanwhile. A call without a matching DisableAlign does nothing.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0 && FAlignPending) {
    FAlignPending = false;
    Realign();
  }
}

void TWinControl::Realign() {
  // Placing a child asks for alignment again through RequestAlign; FAligning ends that loop here.
  if (FAligning || ComponentState().Contains(csDestroying)) return;
  if (FAlignLevel > 0 || ComponentState().Contains(csLoading)) {
    FAlignPending = true;
    return;
  }
  FAligning = true;
  try {
    TRect R = ClientRect();
    AlignControls(nullptr, R);
  } catch (...) {
    // Reset on this path too, or one exception from a resize handler would block alignment from
    // then on.
    FAligning = false;
    throw;
  }
  FAligning = false;
}

// Hands out R strip by strip, in the order of the list below. In 300 x 200, a top control of
// height 30 gets the full width, a left one of width 50 gets 50 x 170 below it, and a client
// control the remaining 250 x 170 at 50, 30. Several client controls get the same rectangle.
void TWinControl::AlignControls(TControl* AControl, TRect& R) {
  AdjustClientRect(R);
  for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) {
    // A separate list, because SetBounds can run handlers that change FControls.
    std::vector<TControl*> L;
    for (TControl* C : FControls)
      if (C->Align() == A && C->Visible()) L.push_back(C);
    // Each kind in the order of its controls' positions; equal ones keep the
    // order in which they joined the parent.
    auto Key = [A](const TControl* C) {
      switch (A) {
        case alTop: return C->Top();
        // The far edge negated, so the control nearest the edge comes first: bottoms at 200 and
        // 180 give -200 and -180.
        case alBottom: return -(C->Top() + C->Height());
        case alLeft: return C->Left();
        case alRight: return -(C->Left() + C->Width());
        default: return 0;
      }
    };
    std::stable_sort(L.begin(), L.end(), [&](TControl* X, TControl* Y) { return Key(X) < Key(Y); });
    for (TControl* C : L) {
      const Integer W = std::max(R.Width(), 0), H = std::max(R.Height(), 0);
      switch (A) {
        case alTop:
          C->SetBounds(R.Left, R.Top, W, C->Height());
          // Read after SetBounds, so the space taken off is the height the control ended up with.
          R.Top += C->Height();
          break;
        case alBottom:
          C->SetBounds(R.Left, R.Bottom - C->Height(), W, C->Height());
          R.Bottom -= C->Height();
          break;
        case alLeft:
          C->SetBounds(R.Left, R.Top, C->Width(), H);
          R.Left += C->Width();
          break;
        case alRight:
          C->SetBounds(R.Right - C->Width(), R.Top, C->Width(), H);
          R.Right -= C->Width();
          break;
        default: C->SetBounds(R.Left, R.Top, W, H); break;
      }
    }
  }
}

// Leaves out the scroll bars, so aligned children stay clear of them; a control smaller than its
// bar gets an empty area, not a negative one.
TRect TWinControl::ClientRect() const {
  TRect R = TControl::ClientRect();
  if (HasScrollBar(SB_VERT)) R.Right = std::max(R.Left, R.Right - ScrollBarSize());
  if (HasScrollBar(SB_HORZ)) R.Bottom = std::max(R.Top, R.Bottom - ScrollBarSize());
  return R;
}

bool TWinControl::CanFocus() const {
  for (const TControl* C = this; C; C = C->Parent())
    if (!C->Visible() || !C->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return GFocused == this; }
TWinControl* TWinControl::FocusedControl() { return GFocused; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  if (GFocused == this) return;
  TWinControl* Old = GFocused;
  // Set before the messages: an OnExit handler already sees the new focus, and the old control's
  // WM_KILLFOCUS, which clears GFocused only when it is its own, leaves it alone.
  GFocused = this;
  if (Old) Old->Perform(WM_KILLFOCUS, Handle());
  Perform(WM_SETFOCUS, Old ? Old->Handle() : 0);
  // GTK's focus comes last and is left alone when the widget already has it.
  if (FWidget && FWidget->Widget && !gtk_widget_has_focus(FWidget->Widget)) gtk_widget_grab_focus(FWidget->Widget);
}

void TWinControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN: {
      Word Key = Word(M.WParam);
      KeyDown(Key, KeyDataToShiftState());
      // Handlers get the key by reference; writing it back lets the sender see what they made of
      // it.
      M.WParam = Key;
      break;
    }
    case WM_KEYUP: {
      Word Key = Word(M.WParam);
      KeyUp(Key, KeyDataToShiftState());
      M.WParam = Key;
      break;
    }
    case WM_CHAR: {
      Char C = Char(M.WParam);
      KeyPress(C);
      M.WParam = C;
      break;
    }
    case WM_SETFOCUS:
      GFocused = this;
      DoEnter();
      break;
    case WM_KILLFOCUS:
      if (GFocused == this) GFocused = nullptr;
      DoExit();
      break;
    case WM_ERASEBKGND:
      // WParam holds the address of the canvas, as PaintWindow sends it; with 0 nothing is
      // painted, yet the message counts as handled.
      if (auto* C = reinterpret_cast<TCanvas*>(M.WParam)) {
        C->SetBrushColor(Color());
        C->SetBrushStyle(bsSolid);
        C->FillRect(ClientRect());
      }
      M.Result = 1;
      break;
    default: TControl::WndProc(M); break;
  }
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::Invalidate() {
  if (FWidget && FWidget->Widget) gtk_widget_queue_draw(FWidget->Widget);
}

void TWinControl::Repaint() {
  Invalidate();
  if (FWidget && FWidget->Widget) {
    if (GdkWindow* W = gtk_widget_get_window(FWidget->Widget)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_window_process_updates(W, TRUE);
      G_GNUC_END_IGNORE_DEPRECATIONS
      // On screen now, not when the main loop next flushes the connection: a
      // caller may keep the thread busy for a while after the paint.
      gdk_display_flush(gdk_window_get_display(W));
    }
  }
}

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::BoundsChanged() {
  if (FWidget) PlaceWidget(this);
}

void TWinControl::SetParent(TWinControl* AParent) { TControl::SetParent(AParent); }

void TWinControl::ChangeScale(Integer M, Integer D) {
  // Alignment waits until children and parent have their new sizes; otherwise aligned controls
  // would be placed from half-scaled values. EnableAlign must run on the failing path as well.
  DisableAlign();
  try {
    // Goes through a copy, as resize handlers may change the list.
    for (TControl* C : std::vector<TControl*>(FControls)) C->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // Assigning runs the child's own FontChanged, which carries the font further down the tree.
  for (TControl* C : FControls)
    if (C->FParentFont) {
      C->FFontFromParent = true;
      C->FFont.Assign(Font());
      C->FFontFromParent = false;
    }
}

void TWinControl::ColorChanged() {
  TControl::ColorChanged();
  for (TControl* C : FControls)
    if (C->FParentColor && C->FColor != Color()) {
      C->FColor = Color();
      C->ColorChanged();
    }
}

void TWinControl::CreateWidget() {
  if (FWidget || !Parent() || !Parent()->FWidget) return;
  HandleNeeded();
  FWidget = new TWidget;
  GtkWidget* L = gtk_layout_new(nullptr, nullptr);
  AttachWidget(this, L, true);
  // Comes after FWidget is set, because children refuse to create theirs while the parent has
  // none.
  for (TControl* C : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(C)) W->CreateWidget();
}

void TWinControl::DestroyWidget() {
  if (!FWidget) return;
  // Children go first: destroying this widget would take theirs along and leave their records
  // pointing at destroyed widgets.
  for (TControl* C : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(C)) W->DestroyWidget();
  TWidget* W = FWidget;
  // Cleared before the destruction, so code that runs meanwhile finds no widget to use.
  FWidget = nullptr;
  // Destroying the widget disconnects its signals: nothing reaches this control later.
  if (W->Window)
    gtk_widget_destroy(W->Window);
  else if (W->Widget)
    gtk_widget_destroy(W->Widget);
  delete W;
}

void TWinControl::SetWidgetScrollInfo(Integer Bar) {
  if (FWidget) UpdateBar(this, Bar);
}

// ---- TCustomControl ---------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(TCanvas& C) {
  // The background goes through a message, so a control can handle WM_ERASEBKGND in its own way
  // before Paint draws over it.
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&C));
  Paint();
}

void TCustomControl::PaintTo(TCanvas& Target) {
  // FCanvas draws on the target's handle until EndPaint, which must run on both paths.
  FCanvas.BeginPaint(Target.Handle(), {0, 0, Width(), Height()});
  try {
    PaintWindow(FCanvas);
  } catch (...) {
    FCanvas.EndPaint();
    throw;
  }
  FCanvas.EndPaint();
}

// ---- pointer ------------------------------------------------------------------

namespace {
// The last position noted by TrackPointer or SetCursorPos; CursorPos falls back on it when the
// display gives no pointer.
TPoint GPointer;
}

TMouse* Mouse() {
  static TMouse M;
  return &M;
}

void TrackPointer(double XRoot, double YRoot) { GPointer = {Integer(XRoot), Integer(YRoot)}; }

TPoint TMouse::CursorPos() const {
  if (DisplayOpen()) {
    GdkDisplay* D = gdk_display_get_default();
    if (GdkSeat* S = D ? gdk_display_get_default_seat(D) : nullptr) {
      gint X = 0, Y = 0;
      gdk_device_get_position(gdk_seat_get_pointer(S), nullptr, &X, &Y);
      return {X, Y};
    }
  }
  return GPointer;
}

void TMouse::SetCursorPos(TPoint P) {
  // Noted first, so CursorPos agrees even without a display.
  GPointer = P;
  if (DisplayOpen()) {
    GdkDisplay* D = gdk_display_get_default();
    if (GdkSeat* S = D ? gdk_display_get_default_seat(D) : nullptr)
      gdk_device_warp(gdk_seat_get_pointer(S), gdk_display_get_default_screen(D), P.X, P.Y);
  }
}

bool GetCursorPos(TPoint& P) {
  P = Mouse()->CursorPos();
  return true;
}

// Tells whether a press completes a double click. With a limit of 500 ms, presses in place at
// 1000, 1200 and 1400 give false, true, false: the second uses up the pair and the third starts
// another. The time difference is unsigned, so it stays right when the counter wraps.
bool TClickPairing::Press(TMouseButton Button, TPoint ScreenPos, Cardinal Time) {
  const Integer Slop = 4;
  const bool Double = FHave && Button == FButton && Time - FTime <= GetDoubleClickTime() &&
                      std::abs(ScreenPos.X - FPos.X) <= Slop && std::abs(ScreenPos.Y - FPos.Y) <= Slop;
  if (Double) {
    FHave = false;  // a third press starts a new pair
  } else {
    FHave = true;
    FButton = Button;
    FPos = ScreenPos;
    FTime = Time;
  }
  return Double;
}
