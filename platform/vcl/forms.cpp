/*
 * Ties forms to GTK windows and runs the application around them: monitors, the active form, the
 * main loop, hints and the reporting of exceptions. A form works without a display; its window is
 * built by CreateWidget once one is open, and setters reach GTK only while FWidget exists. GTK
 * signals come back through the callbacks below, which call the form under GuardedCall and share a
 * flag that keeps reported bounds from being sent back. Focus changes pass through WndProc, which
 * keeps the screen's active form in step. Run loops over HandleMessage until Terminate sets its
 * flag.
 */
#include "vcl/forms.h"

#include <algorithm>
#include <cstdio>

#include <pango/pangocairo.h>

#include "gdi/rastertext.h"
#include "rtl/threads.h"
#include "rtl/unicode.h"
#include "vcl/dialogs.h"
#include "vcl/displayfonts.h"
#include "vcl/gtkhost.h"

VM_IMPLEMENT_CLASS(TCustomForm)
VM_IMPLEMENT_CLASS(TForm)
VM_IMPLEMENT_CLASS(TScreen)
VM_IMPLEMENT_CLASS(TApplication)

namespace {
// Set while a callback copies bounds from GTK into the form. TCustomForm::SetBounds then skips its
// move and resize requests, which would otherwise answer GTK with its own numbers.
bool GSizingFromWidget = false;

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer Data) {
  auto* F = static_cast<TCustomForm*>(Data);
  GuardedCall(F, [&] { F->Close(); });
  // TRUE keeps GTK from destroying the window itself; Close decides whether the form hides, is
  // freed or stays.
  return TRUE;
}

void OnClientAllocate(GtkWidget* W, GdkRectangle* A, gpointer Data) {
  auto* F = static_cast<TCustomForm*>(Data);
  if (A->width == F->Width() && A->height == F->Height()) return;
  GSizingFromWidget = true;
  GuardedCall(F, [&] { F->SetBounds(F->Left(), F->Top(), A->width, A->height); });
  GSizingFromWidget = false;
  // The controls realigned above asked for new sizes from inside this allocation.
  AllocateChildren(W);
}

void OnActiveChanged(GtkWindow* W, GParamSpec*, gpointer Data) {
  auto* F = static_cast<TCustomForm*>(Data);
  GuardedCall(F, [&] { F->Perform(gtk_window_is_active(W) ? CM_ACTIVATE : CM_DEACTIVATE); });
}

// Takes over only the position; a new size arrives through OnClientAllocate. FALSE lets GTK go on
// handling the event.
gboolean OnConfigure(GtkWidget* W, GdkEventConfigure*, gpointer Data) {
  auto* F = static_cast<TCustomForm*>(Data);
  gint X = 0, Y = 0;
  gtk_window_get_position(GTK_WINDOW(W), &X, &Y);
  if (X != F->Left() || Y != F->Top()) {
    GSizingFromWidget = true;
    GuardedCall(F, [&] { F->SetBounds(X, Y, F->Width(), F->Height()); });
    GSizingFromWidget = false;
  }
  return FALSE;
}
}  // namespace

// ---- TCustomForm ------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
  Screen()->FForms.push_back(this);
}

TCustomForm::~TCustomForm() {
  SetDestroying();
  // The window's signals reach this form no more once its part of the object is gone.
  if (FWidget && FWidget->Window) g_signal_handlers_disconnect_by_data(FWidget->Window, this);
  // OnDestroy runs while the form is still in the screen's list; the flag is set first so that it
  // cannot run twice.
  if (OnDestroy && !FDestroyCalled) {
    FDestroyCalled = true;
    GuardedCall(this, [&] { OnDestroy(this); });
  }
  auto& L = Screen()->FForms;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  if (Screen()->FActiveForm == this) Screen()->SetActiveForm(nullptr);
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
}

// Builds the form in a fixed order: its components are told they are loaded before the form is,
// one realign then settles the layout, and OnCreate comes last and finds everything in place.
void TCustomForm::InitInheritedComponent() {
  SetLoading();
  BuildForm();
  // Loaded for the components made with the form, then the form itself.
  for (Integer I = 0; I < ComponentCount(); ++I)
    if (Components(I)->ComponentState().Contains(csLoading)) Components(I)->Loaded();
  Loaded();
  Realign();
  if (OnCreate) OnCreate(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle V) {
  FBorderStyle = V;
  if (FWidget) gtk_window_set_decorated(GTK_WINDOW(FWidget->Window), V != bsNone);
}

void TCustomForm::SetFormStyle(TFormStyle V) {
  FFormStyle = V;
  RecreateWnd();
}

void TCustomForm::SetAlphaBlend(bool V) {
  FAlphaBlend = V;
  if (FWidget) gtk_widget_set_opacity(FWidget->Window, V ? FAlphaBlendValue / 255.0 : 1.0);
}

void TCustomForm::SetAlphaBlendValue(Byte V) {
  FAlphaBlendValue = V;
  if (FWidget && FAlphaBlend) gtk_widget_set_opacity(FWidget->Window, V / 255.0);
}

void TCustomForm::SetText(const String& V) {
  TWinControl::SetText(V);
  if (FWidget) gtk_window_set_title(GTK_WINDOW(FWidget->Window), StringToUTF8(V).c_str());
}

void TCustomForm::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // With GSizingFromWidget set the bounds came from GTK and must not be sent back. GTK takes no
  // size below 1, hence the floor.
  if (FWidget && !GSizingFromWidget) {
    gtk_window_move(GTK_WINDOW(FWidget->Window), Left(), Top());
    gtk_window_resize(GTK_WINDOW(FWidget->Window), std::max(Width(), 1), std::max(Height(), 1));
  }
}

void TCustomForm::SetClientSize(Integer W, Integer H) { SetBounds(Left(), Top(), W, H); }

// A form's bounds are its client area: the window manager's frame is its own.
TRect TCustomForm::ClientRect() const { return TWinControl::ClientRect(); }

TPoint TCustomForm::ClientOrigin() const {
  // Until the layout is realized it has no window to ask, so the stored position stands in.
  if (FWidget && FWidget->Widget && gtk_widget_get_realized(FWidget->Widget)) {
    gint X = 0, Y = 0;
    gdk_window_get_origin(gtk_layout_get_bin_window(GTK_LAYOUT(FWidget->Widget)), &X, &Y);
    return {X, Y};
  }
  return {Left(), Top()};
}

void TCustomForm::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  // A form is a top-level window: the child style and the parent are dropped, and a borderless one
  // gets the popup style.
  P.Style = (P.Style & ~WS_CHILD) | (FBorderStyle == bsNone ? WS_POPUP : 0);
  if (FFormStyle == fsStayOnTop) P.ExStyle |= WS_EX_TOPMOST;
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) P.ExStyle |= WS_EX_TOOLWINDOW;
  P.WndParent = 0;
}

// Centres on the first monitor, or on the main form for the two form positions when another form
// is the main one. 320 by 240 on 1024 by 768 lands at 352, 264. Other positions keep the bounds.
void TCustomForm::PlaceOnScreen() {
  if (FPosition == poScreenCenter || FPosition == poDesktopCenter || FPosition == poMainFormCenter ||
      FPosition == poOwnerFormCenter) {
    TRect R = Screen()->Monitors(0).BoundsRect;
    if ((FPosition == poMainFormCenter || FPosition == poOwnerFormCenter) && Application()->MainForm() &&
        Application()->MainForm() != this)
      R = Application()->MainForm()->BoundsRect();
    SetBounds(R.Left + (R.Width() - Width()) / 2, R.Top + (R.Height() - Height()) / 2, Width(), Height());
  }
}

// Builds the window once, and not at all without a display, so Show checks FWidget afterwards. The
// window itself stays hidden here; Show brings it up.
void TCustomForm::CreateWidget() {
  if (FWidget || !EnsureDisplay()) return;
  HandleNeeded();
  FWidget = new TWidget;
  // A GTK popup bypasses the window manager, so it is used only for popups that must not be
  // activated; another borderless form stays a normal window and can take the focus.
  const bool Popup = (WindowStyle() & WS_POPUP) != 0 && (WindowExStyle() & WS_EX_NOACTIVATE);
  GtkWidget* Win = gtk_window_new(Popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  FWidget->Window = Win;
  gtk_window_set_title(GTK_WINDOW(Win), StringToUTF8(Text()).c_str());
  gtk_window_set_decorated(GTK_WINDOW(Win), FBorderStyle != bsNone);
  gtk_window_set_resizable(GTK_WINDOW(Win), FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin);
  gtk_window_set_keep_above(GTK_WINDOW(Win), (WindowExStyle() & WS_EX_TOPMOST) != 0);
  if (WindowExStyle() & WS_EX_NOACTIVATE) {
    gtk_window_set_accept_focus(GTK_WINDOW(Win), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(Win), FALSE);
  }
  if (WindowExStyle() & WS_EX_TOOLWINDOW) gtk_window_set_type_hint(GTK_WINDOW(Win), GDK_WINDOW_TYPE_HINT_UTILITY);
  if (FAlphaBlend) gtk_widget_set_opacity(Win, FAlphaBlendValue / 255.0);
  GtkWidget* L = gtk_layout_new(nullptr, nullptr);
  FWidget->Widget = L;
  FWidget->Container = true;
  gtk_container_add(GTK_CONTAINER(Win), L);
  gtk_widget_set_can_focus(L, TRUE);
  ConnectInput(this, L);
  g_signal_connect(Win, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(Win, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(Win, "notify::is-active", G_CALLBACK(OnActiveChanged), this);
  // Connected after, so GTK's own handler has allocated the layout before the form realigns its
  // controls.
  g_signal_connect_after(L, "size-allocate", G_CALLBACK(OnClientAllocate), this);
  gtk_window_set_default_size(GTK_WINDOW(Win), std::max(Width(), 1), std::max(Height(), 1));
  gtk_window_move(GTK_WINDOW(Win), Left(), Top());
  ApplyScrollBars(this);
  for (Integer I = 0; I < ControlCount(); ++I)
    if (auto* W = dynamic_cast<TWinControl*>(Controls(I))) W->CreateWidget();
  gtk_widget_show(L);
}

void TCustomForm::DestroyWidget() { TWinControl::DestroyWidget(); }

// Works without a display too: the form is marked visible and OnShow runs, only the window is left
// out. A centred form is centred anew at each Show.
void TCustomForm::Show() {
  PlaceOnScreen();
  SetVisible(true);
  Application()->Initialize();
  if (EnsureDisplay()) {
    CreateWidget();
    if (FWidget) {
      gtk_widget_show(FWidget->Window);
      // Repeated because a window manager may choose its own place when the window appears.
      gtk_window_move(GTK_WINDOW(FWidget->Window), Left(), Top());
    }
  }
  if (OnShow) OnShow(this);
}

void TCustomForm::Hide() {
  SetVisible(false);
  if (FWidget) gtk_widget_hide(FWidget->Window);
  if (OnHide) OnHide(this);
}

void TCustomForm::Close() {
  // OnClose may change this. caNone keeps the form open; for the main form anything else ends the
  // application, even caFree, and the form is hidden but not deleted here.
  TCloseAction Action = TCloseAction::caHide;
  if (OnClose) OnClose(this, Action);
  if (Action == TCloseAction::caNone) return;
  if (Application()->MainForm() == this) {
    Application()->Terminate();
    Hide();
    return;
  }
  if (Action == TCloseAction::caFree) {
    Hide();
    // Freed once the current event is over, so the caller's frame stays valid.
    g_idle_add(
        [](gpointer P) -> gboolean {
          delete static_cast<TCustomForm*>(P);
          return G_SOURCE_REMOVE;
        },
        this);
  } else if (Action == TCloseAction::caHide) {
    Hide();
  }
}

bool TCustomForm::Active() const { return Screen()->ActiveForm() == this; }

// The two windows of a focus change can report in either order. If the new one comes first it
// deactivates the old form here, and the old form's own CM_DEACTIVATE then finds another form
// active and does nothing, so OnDeactivate runs once.
void TCustomForm::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_ACTIVATE:
      if (Screen()->FActiveForm == this) return;
      if (TCustomForm* Old = Screen()->FActiveForm) Old->Deactivate();
      Screen()->SetActiveForm(this);
      Activate();
      return;
    case CM_DEACTIVATE:
      if (Screen()->FActiveForm != this) return;
      Screen()->SetActiveForm(nullptr);
      Deactivate();
      return;
    default: TWinControl::WndProc(M);
  }
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::BringToFront() {
  if (FWidget) gtk_window_present(GTK_WINDOW(FWidget->Window));
}

// ---- TScreen ----------------------------------------------------------------

TScreen* Screen() {
  static TScreen* S = new TScreen(nullptr);
  return S;
}

Integer TScreen::MonitorCount() const {
  if (DisplayOpen()) return std::max(gdk_display_get_n_monitors(gdk_display_get_default()), 1);
  return 1;
}

TMonitor TScreen::Monitors(Integer Index) const {
  TMonitor M;
  M.MonitorNum = Index;
  if (DisplayOpen()) {
    GdkDisplay* D = gdk_display_get_default();
    if (GdkMonitor* G = gdk_display_get_monitor(D, Index)) {
      GdkRectangle R, W;
      gdk_monitor_get_geometry(G, &R);
      gdk_monitor_get_workarea(G, &W);
      M.BoundsRect = {R.x, R.y, R.x + R.width, R.y + R.height};
      M.WorkareaRect = {W.x, W.y, W.x + W.width, W.y + W.height};
      M.Primary = gdk_monitor_is_primary(G) || Index == 0;
      M.PixelsPerInch = PixelsPerInch();
      return M;
    }
  }
  M.BoundsRect = M.WorkareaRect = {0, 0, 1024, 768};
  M.Primary = true;
  return M;
}

TMonitor TScreen::MonitorFromPoint(TPoint P) const {
  TMonitor Best = Monitors(0);
  Int64 BestDist = -1;
  for (Integer I = 0; I < MonitorCount(); ++I) {
    const TMonitor M = Monitors(I);
    const TRect& R = M.BoundsRect;
    // Distance to the rectangle on each axis, 0 inside. Right is exclusive, so X 1920 beside a
    // monitor ending at 1920 is 1 away. The squares are summed in 64 bits, and a tie keeps the
    // lower index.
    const Int64 DX = P.X < R.Left ? R.Left - P.X : P.X >= R.Right ? P.X - R.Right + 1 : 0;
    const Int64 DY = P.Y < R.Top ? R.Top - P.Y : P.Y >= R.Bottom ? P.Y - R.Bottom + 1 : 0;
    const Int64 Dist = DX * DX + DY * DY;
    if (BestDist < 0 || Dist < BestDist) {
      Best = M;
      BestDist = Dist;
    }
  }
  return Best;
}

TRect TScreen::DesktopRect() const {
  TRect R = Monitors(0).BoundsRect;
  for (Integer I = 1; I < MonitorCount(); ++I) {
    const TRect M = Monitors(I).BoundsRect;
    R = {std::min(R.Left, M.Left), std::min(R.Top, M.Top), std::max(R.Right, M.Right), std::max(R.Bottom, M.Bottom)};
  }
  return R;
}

Integer TScreen::Width() const { return Monitors(0).BoundsRect.Width(); }
Integer TScreen::Height() const { return Monitors(0).BoundsRect.Height(); }

Integer TScreen::PixelsPerInch() const {
  if (DisplayOpen()) {
    const double R = gdk_screen_get_resolution(gdk_screen_get_default());
    if (R > 0) return Integer(R + 0.5);
  }
  return 96;
}

void TScreen::SetActiveForm(TCustomForm* F) {
  if (F == FActiveForm) return;
  FActiveForm = F;
  if (OnActiveFormChange && !ComponentState().Contains(csDestroying)) OnActiveFormChange(this);
}

void TScreen::SetCursor(TCursor V) {
  if (V == FCursor) return;
  FCursor = V;
  std::vector<TWinControl*> Todo(FForms.begin(), FForms.end());
  while (!Todo.empty()) {
    TWinControl* C = Todo.back();
    Todo.pop_back();
    ApplyCursor(C);
    for (Integer I = 0; I < C->ControlCount(); ++I)
      if (auto* W = dynamic_cast<TWinControl*>(C->Controls(I))) Todo.push_back(W);
  }
}

// ---- TApplication -----------------------------------------------------------

TApplication* Application() {
  static TApplication* A = new TApplication(nullptr);
  return A;
}

TApplication::~TApplication() = default;

void ReleaseDisplayFonts() {
  if (!DisplayOpen()) return;
  HideTooltips();
  // Windows destroyed a moment ago may still have calls queued.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // GTK's texts share one font map per thread; dropping it frees their fonts
  // once the last widget that measured text is gone. The raster layer counts it
  // until then.
  PangoFontMap* Map = pango_cairo_font_map_get_default();
  // The map is only borrowed, so it is handed over before the default is cleared, which may drop
  // its last reference.
  TrackRasterFontMap(Map);
  pango_cairo_font_map_set_default(nullptr);
}

void TApplication::Initialize() {
  if (FInitialized) return;
  FInitialized = true;
  EnsureDisplay();
  // Calls queued for the main thread wake the loop, which drains them.
  SetWakeMainThread([] {
    g_idle_add(
        [](gpointer) -> gboolean {
          GuardedCall(Application(), [] { CheckSynchronize(); });
          return G_SOURCE_REMOVE;
        },
        nullptr);
  });
}

bool TApplication::HasDisplay() const { return DisplayOpen(); }

void TApplication::HandleMessage() {
  // Sleeps until a source is ready; calls queued for the main thread are then run as well,
  // whatever woke the loop.
  g_main_context_iteration(nullptr, TRUE);
  GuardedCall(this, [] { CheckSynchronize(); });
}

void TApplication::ProcessMessages() {
  // Once terminated, as the loop of Run: nothing more of a closed window is handled.
  while (!FTerminated && g_main_context_iteration(nullptr, FALSE)) {
  }
  GuardedCall(this, [] { CheckSynchronize(); });
}

void TApplication::Run() {
  Initialize();
  if (FMainForm && !FTerminated) GuardedCall(this, [&] { FMainForm->Show(); });
  while (!FTerminated) HandleMessage();
}

// ---- Hints --------------------------------------------------------------------------

namespace {
// The first non-empty Hint from the control up through its parents.
String InheritedHint(TControl* C) {
  for (; C; C = C->Parent())
    if (!C->Hint().empty()) return C->Hint();
  return String();
}
}  // namespace

void TApplication::SetHint(const String& V) {
  if (V == FHint) return;
  FHint = V;
  if (OnHint) OnHint(this);
}

void TApplication::HintMouseEnter(TControl* AControl) {
  FHintCancelled = false;
  SetHint(GetLongHint(InheritedHint(AControl)));
}

bool TApplication::GetHintInfo(TControl* AControl, TPoint P, THintInfo& AInfo) {
  if (!FShowHint || FHintCancelled || !AControl) return false;
  TControl* C = AControl;
  // Goes down to the innermost child under the point, keeping P relative to it: 50, 40 over a
  // child at 30, 10 becomes 20, 30.
  for (auto* W = dynamic_cast<TWinControl*>(C); W; W = dynamic_cast<TWinControl*>(C)) {
    TControl* Child = W->ControlAtPos(P);
    if (!Child) break;
    P = {P.X - Child->Left(), P.Y - Child->Top()};
    C = Child;
  }
  // Climbs back to the first control with ShowHint on, undoing the offsets, so that the cursor
  // position and rectangle belong to the control that answers.
  while (C && !C->ShowHint()) {
    P = {P.X + C->Left(), P.Y + C->Top()};
    C = C->Parent();
  }
  if (!C) return false;
  AInfo = THintInfo();
  AInfo.HintControl = C;
  AInfo.CursorPos = P;
  AInfo.CursorRect = C->ClientRect();
  const TPoint S = C->ClientToScreen(P);
  AInfo.HintPos = {S.X, S.Y + 20};  // below a cursor's height
  AInfo.HintColor = FHintColor;
  AInfo.HideTimeout = FHintHidePause;
  AInfo.HintStr = GetShortHint(InheritedHint(C));
  // The control may change AInfo through the pointer or refuse with a non-zero result; OnShowHint
  // then has the last word on text and permission, and an empty text shows nothing.
  if (C->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&AInfo)) != 0) return false;
  bool CanShow = true;
  if (OnShowHint) OnShowHint(AInfo.HintStr, CanShow, AInfo);
  return CanShow && !AInfo.HintStr.empty();
}

void TApplication::CancelHint() {
  FHintCancelled = true;
  if (DisplayOpen()) HideTooltips();
}

void TApplication::Terminate() {
  FTerminated = true;
  // HandleMessage may be asleep; without the wake-up Run would notice the flag only at the next
  // event.
  g_main_context_wakeup(nullptr);
}

void TApplication::HandleException(TObject* Sender) {
  try {
    // Rethrows the exception being handled to sort it by type, so this method may be called only
    // while one is being handled; elsewhere the bare throw ends the process. EAbort passes without
    // a message.
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    if (OnException) {
      try {
        OnException(Sender, E);
      } catch (...) {
        std::fprintf(stderr, "exception in the exception handler\n");
      }
    } else {
      ShowException(E);
    }
  } catch (const std::exception& E) {
    const Exception Wrapped(E.what());
    if (OnException) {
      try {
        OnException(Sender, Wrapped);
      } catch (...) {
      }
    } else {
      ShowException(Wrapped);
    }
  } catch (...) {
    ShowException(Exception(u"Unknown exception"));
  }
}

void TApplication::ShowException(const Exception& E) {
  try {
    // The platform ends the message with a full stop unless it ends in one (or
    // in another character that sorts before it).
    String Msg = E.Message();
    // "Disk full" gains a full stop; "Failed!" does not, as the exclamation mark sorts before it;
    // "Really?" becomes "Really?.".
    if (!Msg.empty() && Msg.back() > u'.') Msg += u'.';
    MessageDlg(Msg, mtError, {mbOK});
  } catch (...) {
    // The dialog itself failed, so the text goes to standard error as a last resort.
    std::fprintf(stderr, "%s\n", E.what());
  }
}
