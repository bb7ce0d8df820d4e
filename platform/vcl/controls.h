// Controls: the visual component tree, alignment, input and painting.
//
// TControl keeps a control's place (bounds, alignment, visibility) and turns
// window messages into its dynamic methods (MouseDown, KeyDown, ...). TWinControl
// owns child controls and a window handle; TCustomControl paints on a Canvas.
// Everything works without a display: the GTK widget behind a windowed control is
// made only when its form is shown, and the display's events become the same
// messages that tests send with Perform.
#pragma once

#include "rtl/enumnames.h"
#include "rtti/rttievent.h"
#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/messages.h"

class TWinControl;
class TPopupMenu;
struct TWidget;

enum TFormBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// A control's border: the first two of the form's border styles.
using TBorderStyle = TFormBorderStyle;
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
// Bits as the design counts them: shift 0x1, alt 0x2, ctrl 0x4, left 0x8, right
// 0x10, middle 0x20, double 0x40, touch 0x80.
// Named, so that scripts can read a shift state.
VM_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand, ssHorizontal)
using TShiftState = TSet<TShiftStateItem, 16>;

enum TControlStyleItem : uint8_t {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
  csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
  csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint,
  csParentBackground, csPannable, csAlignWithMargins, csGestures, csPaintBlackOpaqueOnGlass,
  csOverrideStylePaint
};
using TControlStyle = TSet<TControlStyleItem, 32>;

enum TControlStateItem : uint8_t { csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking };
using TControlState = TSet<TControlStateItem, 16>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, Char& Key)>;
// Reflection knows the event types by name (scripts assign handlers by type).
VM_RTTI_EVENT_TYPE(TMouseEvent)
VM_RTTI_EVENT_TYPE(TMouseMoveEvent)
VM_RTTI_EVENT_TYPE(TMouseWheelEvent)
VM_RTTI_EVENT_TYPE(TKeyEvent)
VM_RTTI_EVENT_TYPE(TKeyPressEvent)

// The key flags of a mouse message as a shift state (Alt from MK_ALT).
TShiftState KeysToShiftState(WPARAM Keys);
TShiftState KeyDataToShiftState();

struct TCreateParams {
  String Caption;
  Cardinal Style = 0;
  Cardinal ExStyle = 0;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  struct {
    Cardinal style = 0;
  } WindowClass;
};

class TControl : public TComponent {
  VM_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  Integer Left() const { return FLeft; }
  Integer Top() const { return FTop; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  void SetLeft(Integer V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(Integer V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(Integer V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(Integer V) { SetBounds(FLeft, FTop, FWidth, V); }
  // Negative sizes become 0. An aligned control's parent realigns.
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual TRect ClientRect() const;
  Integer ClientWidth() const { return ClientRect().Width(); }
  Integer ClientHeight() const { return ClientRect().Height(); }
  virtual void SetClientSize(Integer W, Integer H);
  void SetClientWidth(Integer V) { SetClientSize(V, ClientHeight()); }
  void SetClientHeight(Integer V) { SetClientSize(ClientWidth(), V); }
  // Screen position of the client area's top left.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign V);
  bool Visible() const { return FVisible; }
  void SetVisible(bool V);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent up to a shown form.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool V);

  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool V);
  TColor Color() const { return FColor; }
  void SetColor(TColor V);
  bool ParentColor() const { return FParentColor; }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor V);
  const String& Hint() const { return FHint; }
  void SetHint(const String& V) { FHint = V; }
  // Whether the hint shows; with ParentShowHint (the default) the parent's
  // setting counts. Setting ShowHint clears ParentShowHint.
  bool ShowHint() const;
  void SetShowHint(bool V) {
    FShowHint = V;
    FParentShowHint = false;
  }
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool V) { FParentShowHint = V; }
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* V);
  const String& Caption() const { return FText; }
  void SetCaption(const String& V) { SetText(V); }
  const String& Text() const { return FText; }
  virtual void SetText(const String& V);
  TControlStyle ControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle V) { FControlStyle = V; }
  TControlState ControlState() const { return FControlState; }
  bool MouseCapture() const;
  void SetMouseCapture(bool V);

  // Sends a message to the control at once.
  LRESULT Perform(UINT Msg, WPARAM W = 0, LPARAM L = 0);
  virtual void WndProc(TMessage& Message);
  virtual void Invalidate();
  virtual void Repaint();
  virtual void Update() {}
  // Scales bounds (and an own font) by M / D, as when the screen's density changes.
  virtual void ChangeScale(Integer M, Integer D);
  void BringToFront();

  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;

 protected:
  friend class TWinControl;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void Click();
  virtual void DblClick();
  // Raises OnMouseWheel; true when the turn was handled.
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual void Resize();
  virtual void VisibleChanging() {}
  virtual void FontChanged();
  virtual void ColorChanged();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Where the control must show again (the parent's widget, if any).
  virtual void BoundsChanged();
  void RequestAlign();

  TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
  TControlState FControlState;

 private:
  void MouseButtonMessage(TMessage& M, TMouseButton B, bool Down, bool Double);
  TWinControl* FParent = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  TFont FFont;
  bool FParentFont = true;
  TColor FColor = clWindow;
  bool FParentColor = false;
  TCursor FCursor = crDefault;
  String FHint;
  bool FShowHint = false;
  bool FParentShowHint = true;
  TPopupMenu* FPopupMenu = nullptr;
  String FText;
  bool FFontFromParent = false;
};

// What a hint shows: filled by the application, then offered to the control in
// CM_HINTSHOW (LParam points here; a non-zero result suppresses the hint).
// CursorRect and CursorPos are in the control's client coordinates: the hint
// stays while the pointer is inside CursorRect and is asked for again outside it
// (an empty rectangle at the cursor asks again on the next move).
struct THintInfo {
  TControl* HintControl = nullptr;
  TPoint HintPos;  // screen position of the hint window
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TRect CursorRect;
  TPoint CursorPos;
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  String HintStr;
  Pointer HintData = nullptr;
};

// The part of a hint before "|" (shown in the hint window) and the part after it
// (the application's status text; the whole text when there is no "|").
String GetShortHint(const String& Hint);
String GetLongHint(const String& Hint);

class TWinControl : public TControl {
  VM_CLASS(TWinControl, TControl)
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  ~TWinControl() override;

  Integer ControlCount() const { return Integer(FControls.size()); }
  TControl* Controls(Integer Index) const;
  // The visible child control at a client point, nil when none; the last
  // (topmost) one wins.
  TControl* ControlAtPos(TPoint P) const;

  // The window handle, made on first use (no display needed).
  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }
  void HandleNeeded() { Handle(); }
  // Runs CreateParams and CreateWnd again: the window's style (scroll bars,
  // stacking) is read anew.
  void RecreateWnd();
  // The control of a handle, nil when the window is gone.
  static TWinControl* FindControl(HWND Wnd);

  void Realign();
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  // Lays the aligned children out inside ClientRect as AdjustClientRect trims it:
  // top, bottom, left, right, then client, each kind by its position.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect) {}
  // The client area, less the window scroll bars.
  TRect ClientRect() const override;

  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool V) { FTabStop = V; }
  Integer TabOrder() const { return FTabOrder; }
  void SetTabOrder(Integer V) { FTabOrder = V; }
  bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  // The control that has the keyboard focus, nil when none.
  static TWinControl* FocusedControl();

  bool HasScrollBar(Integer Bar) const { return (FStyle & (Bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0; }
  Cardinal WindowStyle() const { return FStyle; }
  Cardinal WindowExStyle() const { return FExStyle; }
  // The GTK side of the control, nil until its form is shown on a display.
  TWidget* Widget() const { return FWidget; }
  // Builds this control's widget (and its children's) inside the parent's.
  virtual void CreateWidget();
  virtual void DestroyWidget();
  void WndProc(TMessage& Message) override;
  void Invalidate() override;
  void Repaint() override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void SetParent(TWinControl* AParent) override;
  void ChangeScale(Integer M, Integer D) override;

  TNotifyEvent OnEnter, OnExit;
  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // Scroll-bar state of the window (see SetScrollInfo).
  TScrollInfo FScrollInfo[2];

 protected:
  friend class TControl;
  friend struct TWidgetAccess;
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd() {}
  virtual void DestroyWnd() {}
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Paints the window: TCustomControl draws its Canvas here.
  virtual void PaintWindow(TCanvas& Canvas) {}
  void BoundsChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void SetWidgetScrollInfo(Integer Bar);

  TWidget* FWidget = nullptr;

 private:
  friend LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
  friend Integer SetScrollInfo(HWND, Integer, const TScrollInfo&, bool);
  void InsertControl(TControl* C);
  void RemoveControl(TControl* C);
  void ApplyCreateParams();
  std::vector<TControl*> FControls;
  HWND FHandle = 0;
  Cardinal FStyle = 0, FExStyle = 0;
  Integer FAlignLevel = 0;
  bool FAligning = false;
  bool FAlignPending = false;
  bool FTabStop = false;
  Integer FTabOrder = -1;
};

class TCustomControl : public TWinControl {
  VM_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner = nullptr);
  TCanvas& Canvas() { return FCanvas; }
  // Paints the control into an image canvas of its size (tests, snapshots).
  void PaintTo(TCanvas& Target);

 protected:
  virtual void Paint();
  void PaintWindow(TCanvas& C) override;
  TCanvas FCanvas;
};

// The pointer: its screen position and the double-click setting.
class TMouse : public TObject {
  VM_CLASS(TMouse, TObject)
 public:
  TPoint CursorPos() const;
  // Moves the pointer on the display (headless: the remembered position).
  void SetCursorPos(TPoint P);
  TControl* Capture() const { return FCapture; }
  void SetCapture(TControl* C) { FCapture = C; }
  Integer WheelScrollLines() const { return 3; }

 private:
  TControl* FCapture = nullptr;
};
TMouse* Mouse();

// Pairs presses into double clicks as the platform does: a second press of the
// same button within the double-click time and a few pixels of the first is a
// double click; a third press starts again. Times in milliseconds.
class TClickPairing {
 public:
  bool Press(TMouseButton Button, TPoint ScreenPos, Cardinal Time);

 private:
  bool FHave = false;
  TMouseButton FButton = mbLeft;
  TPoint FPos;
  Cardinal FTime = 0;
};
