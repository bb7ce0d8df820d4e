// Display events become window messages here; window calls reach GTK here.
#include "vcl/gtkhost.h"

#include <cmath>
#include <deque>
#include <mutex>

#include "gdi/raster.h"
#include "vcl/forms.h"

// Reaches the protected parts of a control that the display drives.
struct TWidgetAccess {
  static void Paint(TWinControl* C, TCanvas& Cv) { C->PaintWindow(Cv); }
};

namespace {
// GDisplayTried tells a failed start from one not yet attempted: both leave GDisplayOpen false,
// but only the first stops EnsureDisplay from trying.
bool GDisplayTried = false, GDisplayOpen = false;
// Kept in GDK mask bits. The modifier part is replaced from each tracked event, while the button
// part is changed only by OnButton, so GetKeyState can answer between events.
guint GState = 0;  // modifier and button state of the last display event
TClickPairing GPairing;

// Posted messages, filled from any thread, delivered on the main loop.
std::mutex GQueueLock;
std::deque<TMsg> GPosted;
// True while an idle source is due to empty GPosted. It is read and written under GQueueLock
// together with the queue, so the two cannot disagree.
bool GDeliveryScheduled = false;

// Drains the queue in posting order, including messages that handlers post while it runs. A
// message whose window is gone by then is dropped without notice.
gboolean DeliverPosted(gpointer) {
  for (;;) {
    TMsg M;
    {
      // The lock covers only the queue access and is released before Perform. A handler may call
      // PostMessage, which takes this same non-recursive mutex and would otherwise deadlock.
      std::lock_guard<std::mutex> G(GQueueLock);
      if (GPosted.empty()) {
        // Cleared in the same locked step that finds the queue empty. A thread posting just before
        // has its message picked up by this loop; one posting just after sees false and schedules
        // a new delivery.
        GDeliveryScheduled = false;
        return G_SOURCE_REMOVE;
      }
      M = GPosted.front();
      GPosted.pop_front();
    }
    if (TWinControl* C = TWinControl::FindControl(M.hwnd))
      GuardedCall(C, [&] { C->Perform(M.message, M.wParam, M.lParam); });
  }
}

// GDK numbers the middle button 2 and the right one 3, so the second mask pairs with MK_MBUTTON
// and the third with MK_RBUTTON.
WPARAM KeysOf(guint State) {
  WPARAM K = 0;
  if (State & GDK_SHIFT_MASK) K |= MK_SHIFT;
  if (State & GDK_CONTROL_MASK) K |= MK_CONTROL;
  if (State & GDK_MOD1_MASK) K |= MK_ALT;
  if (State & GDK_BUTTON1_MASK) K |= MK_LBUTTON;
  if (State & GDK_BUTTON2_MASK) K |= MK_MBUTTON;
  if (State & GDK_BUTTON3_MASK) K |= MK_RBUTTON;
  return K;
}

TPoint ClientPoint(TWinControl* C, double XRoot, double YRoot) {
  const TPoint O = C->ClientOrigin();
  return {Integer(std::floor(XRoot)) - O.X, Integer(std::floor(YRoot)) - O.Y};
}

// Letters give the same code in either case, so GDK_KEY_c and GDK_KEY_C both become 'C'; the typed
// character travels separately in WM_CHAR. Zero means no virtual key, and OnKey then sends no key
// message but may still send the character.
Word VirtualKey(guint KeyVal) {
  if (KeyVal >= GDK_KEY_a && KeyVal <= GDK_KEY_z) return Word('A' + (KeyVal - GDK_KEY_a));
  if (KeyVal >= GDK_KEY_A && KeyVal <= GDK_KEY_Z) return Word('A' + (KeyVal - GDK_KEY_A));
  if (KeyVal >= GDK_KEY_0 && KeyVal <= GDK_KEY_9) return Word('0' + (KeyVal - GDK_KEY_0));
  if (KeyVal >= GDK_KEY_KP_0 && KeyVal <= GDK_KEY_KP_9) return Word(VK_NUMPAD0 + (KeyVal - GDK_KEY_KP_0));
  if (KeyVal >= GDK_KEY_F1 && KeyVal <= GDK_KEY_F12) return Word(VK_F1 + (KeyVal - GDK_KEY_F1));
  switch (KeyVal) {
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    // With Shift held, X reports the Tab key as ISO_Left_Tab, so both have to map to VK_TAB for
    // backward tabbing to be recognised.
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return VK_MENU;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_KP_Decimal: return VK_DECIMAL;
    default: return 0;
  }
}

// Pointer moves are merged: the latest one waits until the events read so far are
// handled, so a burst reaches the control as one move per pass of the loop. Any
// other input delivers the waiting move first, keeping the order.
struct {
  // The window is kept as a handle, not a pointer: if the control goes away before the move is
  // delivered, FindControl finds nothing and the move is dropped. Zero means that no move is
  // waiting.
  HWND Wnd = 0;
  WPARAM Keys = 0;
  TPoint P;
  guint Idle = 0;
} GMotion;

void FlushMotion() {
  if (!GMotion.Wnd) return;
  const HWND W = GMotion.Wnd;
  // Cleared before the control is called, so a handler that leads back into FlushMotion does not
  // deliver the same move twice. The idle source is left alone; if it fires with nothing waiting,
  // it does nothing.
  GMotion.Wnd = 0;
  if (TWinControl* C = TWinControl::FindControl(W))
    GuardedCall(C, [&] { C->Perform(WM_MOUSEMOVE, GMotion.Keys, PointToLParam(GMotion.P.X, GMotion.P.Y)); });
}

gboolean OnMotionIdle(gpointer) {
  // Reset before the flush, because this source ends on return: a motion that arrives while the
  // handler runs must be able to schedule a fresh one.
  GMotion.Idle = 0;
  FlushMotion();
  return G_SOURCE_REMOVE;
}

// Serves both press and release. TRUE ends GTK's handling of the event, so a press on a child
// control does not also reach its parent's handler.
gboolean OnButton(GtkWidget*, GdkEventButton* E, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  FlushMotion();
  TrackState(E->state);
  TrackPointer(E->x_root, E->y_root);
  // GTK reports the second press of a double click as a press and then a
  // 2BUTTON press: the pairing below decides, the extra events are dropped.
  if (E->type != GDK_BUTTON_PRESS && E->type != GDK_BUTTON_RELEASE) return TRUE;
  TMouseButton B;
  WPARAM Bit;
  switch (E->button) {
    case 1: B = mbLeft; Bit = MK_LBUTTON; break;
    case 2: B = mbMiddle; Bit = MK_MBUTTON; break;
    case 3: B = mbRight; Bit = MK_RBUTTON; break;
    // Other buttons have no message here and are left to GTK; B and Bit are unset on this path, so
    // it has to leave before they are used.
    default: return FALSE;
  }
  const TPoint P = ClientPoint(C, E->x_root, E->y_root);
  const bool Down = E->type == GDK_BUTTON_PRESS;
  WPARAM Keys = KeysOf(E->state);
  UINT Msg;
  if (Down) {
    // The event's state describes the moment before the press, so the new button is added by hand:
    // a plain left press arrives without a button bit, yet its message must carry MK_LBUTTON.
    Keys |= Bit;
    GState |= (B == mbLeft ? GDK_BUTTON1_MASK : B == mbMiddle ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK);
    const bool Double = GPairing.Press(B, {Integer(E->x_root), Integer(E->y_root)}, E->time);
    Msg = B == mbLeft ? (Double ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN)
          : B == mbMiddle ? (Double ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN)
                          : (Double ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN);
  } else {
    Keys &= ~Bit;  // the released button is up by now
    GState &= ~(B == mbLeft ? GDK_BUTTON1_MASK : B == mbMiddle ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK);
    Msg = B == mbLeft ? WM_LBUTTONUP : B == mbMiddle ? WM_MBUTTONUP : WM_RBUTTONUP;
  }
  GuardedCall(C, [&] { C->Perform(Msg, Keys, PointToLParam(P.X, P.Y)); });
  return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* E, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  TrackState(E->state);
  TrackPointer(E->x_root, E->y_root);
  const HWND W = C->Handle();
  // Only moves within one window may merge. A move waiting for another window is delivered first,
  // so that control still learns the pointer's last position over it.
  if (GMotion.Wnd && GMotion.Wnd != W) FlushMotion();
  GMotion.Wnd = W;
  GMotion.Keys = KeysOf(E->state);
  GMotion.P = ClientPoint(C, E->x_root, E->y_root);
  // Before the redraw, after the input already read.
  if (!GMotion.Idle) GMotion.Idle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, OnMotionIdle, nullptr, nullptr);
  return TRUE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* E, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  FlushMotion();
  TrackState(E->state);
  Integer Delta;
  if (E->direction == GDK_SCROLL_UP)
    Delta = WHEEL_DELTA;
  else if (E->direction == GDK_SCROLL_DOWN)
    Delta = -WHEEL_DELTA;
  else
    return FALSE;
  GuardedCall(C, [&] {
    // The wheel message carries root coordinates, unlike the button and move messages, which carry
    // client ones. The step is signed and packed into the high word as 16 bits, so the receiver
    // has to read it back as a SmallInt.
    C->Perform(WM_MOUSEWHEEL, MakeWParam(Word(KeysOf(E->state)), Word(SmallInt(Delta))),
               PointToLParam(Integer(E->x_root), Integer(E->y_root)));
  });
  return TRUE;
}

// Crossings caused by grabs are skipped, since the pointer did not really move then. The VIRTUAL
// details mean the pointer only passed through this window on its way to or from one inside it, so
// they bring the enter or leave message but no extra move.
gboolean OnCrossing(GtkWidget*, GdkEventCrossing* E, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  if (E->mode != GDK_CROSSING_NORMAL) return FALSE;
  FlushMotion();
  const bool Enter = E->type == GDK_ENTER_NOTIFY;
  GuardedCall(C, [&] { C->Perform(Enter ? CM_MOUSEENTER : CM_MOUSELEAVE); });
  // A pointer that jumps into a window brings no motion event with it, yet the
  // window it now is over gets a move there (hover states start without a
  // further move). Queued like a motion, so one that follows merges with it.
  if (Enter && E->detail != GDK_NOTIFY_VIRTUAL && E->detail != GDK_NOTIFY_NONLINEAR_VIRTUAL) {
    // Only the fields that OnMotion reads are filled in; anything more that OnMotion comes to use
    // must be set here too.
    GdkEventMotion M{};
    M.x_root = E->x_root;
    M.y_root = E->y_root;
    M.state = E->state;
    OnMotion(nullptr, &M, Data);
  }
  return FALSE;
}

// The key message goes out before the character, both from the same press. Connected handlers run
// before the widget's own, so the return value decides whether an entry still gets to see the key.
gboolean OnKey(GtkWidget* W, GdkEventKey* E, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  FlushMotion();
  TrackState(E->state);
  const Word VK = VirtualKey(E->keyval);
  const bool Down = E->type == GDK_KEY_PRESS;
  // Track the modifier keys themselves too: their own event carries the state before.
  if (VK == VK_SHIFT) GState = Down ? GState | GDK_SHIFT_MASK : GState & ~GDK_SHIFT_MASK;
  // These corrections must follow TrackState, which copies the modifiers from before this event.
  // Pressing Control arrives with the Control bit still clear, and without this step GetKeyState
  // would report it as up.
  if (VK == VK_CONTROL) GState = Down ? GState | GDK_CONTROL_MASK : GState & ~GDK_CONTROL_MASK;
  if (VK == VK_MENU) GState = Down ? GState | GDK_MOD1_MASK : GState & ~GDK_MOD1_MASK;
  // False for a GTK entry: it gets WM_KEYDOWN and WM_KEYUP, but no WM_CHAR, as it inserts the text
  // itself once FALSE is returned.
  const bool Own = !GTK_IS_ENTRY(W);
  GuardedCall(C, [&] {
    if (VK) C->Perform(Down ? WM_KEYDOWN : WM_KEYUP, VK, 0);
    // With Control or Alt held the press is a command rather than text, so it yields no WM_CHAR.
    if (Down && !(E->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) {
      const gunichar U = gdk_keyval_to_unicode(E->keyval);
      // One WM_CHAR stands for one 16-bit unit, so only code points below 0x10000 are sent; keys
      // without a character, such as the arrows, give U = 0.
      if (U && U < 0x10000 && Own) C->Perform(WM_CHAR, U, 0);
    }
  });
  // Every key belongs to a focused custom control; an entry types its own.
  return Own;
}

// A focus-in sends both messages, first to the control losing the focus and then to the one
// gaining it, each naming the other's handle. A focus-in for the control already focused, or a
// focus-out for one that no longer is, sends nothing.
gboolean OnFocus(GtkWidget*, GdkEventFocus* E, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  GuardedCall(C, [&] {
    if (E->in) {
      TWinControl* Old = TWinControl::FocusedControl();
      if (Old == C) return;
      if (Old) Old->Perform(WM_KILLFOCUS, C->Handle());
      C->Perform(WM_SETFOCUS, Old ? Old->Handle() : 0);
    } else if (TWinControl::FocusedControl() == C) {
      C->Perform(WM_KILLFOCUS, 0);
    }
  });
  return FALSE;
}

gboolean OnDraw(GtkWidget* W, cairo_t* Cr, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  // A GtkLayout has an outer window and a bin window that holds its content and children. Painting
  // is done only for the bin window, whose coordinates are the control's own.
  if (GTK_IS_LAYOUT(W) && !gtk_cairo_should_draw_window(Cr, gtk_layout_get_bin_window(GTK_LAYOUT(W)))) return FALSE;
  GdkRectangle Clip{0, 0, C->Width(), C->Height()};
  gdk_cairo_get_clip_rectangle(Cr, &Clip);
  TCanvas Temp;
  auto* CC = dynamic_cast<TCustomControl*>(C);
  // Custom controls paint on their own canvas, which code outside the paint can reach as well;
  // other controls borrow one that lasts for this call.
  TCanvas& Cv = CC ? CC->Canvas() : Temp;
  // GTK goes on to use this context for the child widgets, so whatever clip, transform or source
  // the painting sets must be undone before returning.
  cairo_save(Cr);
  SetDCWindow(DCFromCairo(Cr), C->Handle());
  Cv.BeginPaint(Cr, {Clip.x, Clip.y, Clip.x + Clip.width, Clip.y + Clip.height});
  // The previous value is put back afterwards instead of null, so a draw nested inside another
  // leaves the outer one's widget in place.
  const Pointer outer = WidgetInDraw();
  SetWidgetInDraw(W);
  GuardedCall(C, [&] { TWidgetAccess::Paint(C, Cv); });
  SetWidgetInDraw(outer);
  Cv.EndPaint();
  cairo_restore(Cr);
  return FALSE;  // the layout draws the child widgets over it
}

gboolean OnBarChange(GtkRange* R, GtkScrollType T, gdouble Value, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  const Integer Bar = gtk_orientable_get_orientation(GTK_ORIENTABLE(R)) == GTK_ORIENTATION_VERTICAL ? SB_VERT : SB_HORZ;
  Word Code;
  switch (T) {
    case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_UP: case GTK_SCROLL_STEP_LEFT: Code = SB_LINEUP; break;
    case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_DOWN: case GTK_SCROLL_STEP_RIGHT: Code = SB_LINEDOWN; break;
    case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_UP: case GTK_SCROLL_PAGE_LEFT: Code = SB_PAGEUP; break;
    case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_DOWN: case GTK_SCROLL_PAGE_RIGHT: Code = SB_PAGEDOWN; break;
    case GTK_SCROLL_START: Code = SB_TOP; break;
    case GTK_SCROLL_END: Code = SB_BOTTOM; break;
    // Dragging the slider and jumping to a clicked spot both end up here and are reported as thumb
    // tracking.
    default: Code = SB_THUMBTRACK; break;
  }
  TScrollInfo& SI = C->FScrollInfo[Bar];
  // The last position is the one where the final page still fits: with nMax 99 and nPage 10 it is
  // 99 - 9 = 90. The inner maximum lets a page of 0 count like a page of 1.
  const Integer MaxPos = SI.nMax - std::max<Integer>(Integer(SI.nPage) - 1, 0);
  // Stored before the message is sent, so the handler can fetch it with GetScrollInfo and
  // SIF_TRACKPOS. The message itself has only 16 bits for the position: 70000 would arrive as
  // 4464. The inner maximum keeps the upper bound from falling below nMin, which std::clamp
  // requires.
  SI.nTrackPos = std::clamp(Integer(std::lround(Value)), SI.nMin, std::max(SI.nMin, MaxPos));
  GuardedCall(C, [&] {
    C->Perform(Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MakeWParam(Code, Word(SmallInt(SI.nTrackPos))), 0);
  });
  return TRUE;  // the control sets the position through SetScrollInfo
}

// A cursor is set on a GdkWindow, which exists only once the widget is realized; ApplyCursor calls
// made earlier return without effect, and this one makes up for them.
void OnRealize(GtkWidget*, gpointer Data) { ApplyCursor(static_cast<TWinControl*>(Data)); }
}  // namespace

// Tries once per process. A failure is remembered, so later calls return false at once even if a
// display has become available since.
bool EnsureDisplay() {
  if (!GDisplayTried) {
    GDisplayTried = true;
    // GDK ranks the X visuals by what OpenGL draws on, loading the GL driver
    // for it (a software one with its compiler: some 50 MB resident). Nothing
    // here draws with GL, so GDK's GL is off unless the user sets its flags; the
    // variable goes again, and programs started from here get the user's
    // environment.
    const bool glOff = !g_getenv("GDK_GL");
    if (glOff) g_setenv("GDK_GL", "disable", TRUE);
    GDisplayOpen = gtk_init_check(nullptr, nullptr);
    if (glOff) g_unsetenv("GDK_GL");
    // The drawing back ends find a window's widget by its handle.
    SetWindowWidgetResolver([](HWND H) -> Pointer {
      TWinControl* C = TWinControl::FindControl(H);
      return C && C->Widget() ? C->Widget()->Widget : nullptr;
    });
  }
  return GDisplayOpen;
}
// Reports without trying to connect, so it is false until EnsureDisplay has succeeded.
bool DisplayOpen() { return GDisplayOpen; }

// Returns false and leaves Out untouched when there is no display, the index is not listed or the
// theme does not define the colour, so the caller can keep a default.
bool ThemeColor(Integer Index, Integer& Out) {
  if (!GDisplayOpen) return false;
  // Built on the first call that gets past the display check, since a widget cannot be created
  // without one. The window is never shown; the reference is kept for the life of the program
  // because the style context belongs to it.
  static GtkStyleContext* Ctx = [] {
    GtkWidget* W = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(W);
    return gtk_widget_get_style_context(W);
  }();
  const char* Name;
  switch (Index) {
    case 4: case 15: case 1: Name = "theme_bg_color"; break;
    case 5: case 24: Name = "theme_base_color"; break;
    case 8: case 18: case 23: Name = "theme_fg_color"; break;
    case 13: Name = "theme_selected_bg_color"; break;
    case 14: Name = "theme_selected_fg_color"; break;
    case 17: Name = "insensitive_fg_color"; break;
    case 16: case 6: Name = "borders"; break;
    default: return false;
  }
  GdkRGBA C;
  if (!gtk_style_context_lookup_color(Ctx, Name, &C)) return false;
  // Theme components run from 0.0 to 1.0 and are rounded, not cut: 0.5 becomes 127.5 and then 128.
  Out = RGB(Byte(std::lround(C.red * 255)), Byte(std::lround(C.green * 255)), Byte(std::lround(C.blue * 255)));
  return true;
}

Integer ScrollBarSize() { return 16; }

// Modifiers come from the event, buttons from what OnButton recorded, because an event's state
// shows the buttons as they were before it.
void TrackState(guint State) {
  GState = (GState & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) |
           (State & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK));
}

// The platform's hint: asked when the pointer rests; shown until it leaves the
// tip area (the hint control's CursorRect in this widget's coordinates).
gboolean OnQueryTooltip(GtkWidget*, gint X, gint Y, gboolean, GtkTooltip* T, gpointer Data) {
  auto* C = static_cast<TWinControl*>(Data);
  gboolean Shown = FALSE;
  GuardedCall(C, [&] {
    THintInfo I;
    // This return leaves only the lambda; Shown is still FALSE, which tells GTK to show no tip.
    if (!Application()->GetHintInfo(C, {X, Y}, I)) return;
    gtk_tooltip_set_text(T, StringToUTF8(I.HintStr).c_str());
    // The hint control may be a different one from C, so its rectangle is shifted by the
    // difference of their screen origins: with the hint control at 120,80 and C at 100,50 it moves
    // by 20,30.
    const TPoint O = I.HintControl->ClientToScreen({0, 0}), CO = C->ClientToScreen({0, 0});
    GdkRectangle A{I.CursorRect.Left + O.X - CO.X, I.CursorRect.Top + O.Y - CO.Y, I.CursorRect.Width(),
                   I.CursorRect.Height()};
    // An empty rectangle would give no usable area, so the tip is tied to the single pixel under
    // the pointer.
    if (A.width <= 0 || A.height <= 0) A = {X, Y, 1, 1};
    gtk_tooltip_set_tip_area(T, &A);
    Shown = TRUE;
  });
  return Shown;
}

// Hides nothing directly: GTK asks again for the widget under the pointer, and the tip goes if
// OnQueryTooltip now answers FALSE.
void HideTooltips() {
  if (GdkDisplay* D = gdk_display_get_default()) gtk_tooltip_trigger_tooltip_query(D);
}

// Each handler gets C as a bare pointer and uses it unchecked, so C must stay alive for as long as
// W can emit signals.
void ConnectInput(TWinControl* C, GtkWidget* W) {
  gtk_widget_set_has_tooltip(W, TRUE);
  g_signal_connect(W, "query-tooltip", G_CALLBACK(OnQueryTooltip), C);
  gtk_widget_add_events(W, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                               GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                               GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_FOCUS_CHANGE_MASK);
  // Entries and scroll bars take the pointer themselves: a press handled here
  // would never reach them (a bar could not be dragged).
  if (!GTK_IS_ENTRY(W) && !GTK_IS_RANGE(W)) {
    g_signal_connect(W, "button-press-event", G_CALLBACK(OnButton), C);
    g_signal_connect(W, "button-release-event", G_CALLBACK(OnButton), C);
    g_signal_connect(W, "motion-notify-event", G_CALLBACK(OnMotion), C);
    g_signal_connect(W, "scroll-event", G_CALLBACK(OnScroll), C);
    // Entries and scroll bars draw themselves, so the paint handler too is left off them.
    g_signal_connect(W, "draw", G_CALLBACK(OnDraw), C);
  }
  g_signal_connect(W, "enter-notify-event", G_CALLBACK(OnCrossing), C);
  g_signal_connect(W, "leave-notify-event", G_CALLBACK(OnCrossing), C);
  g_signal_connect(W, "key-press-event", G_CALLBACK(OnKey), C);
  g_signal_connect(W, "key-release-event", G_CALLBACK(OnKey), C);
  g_signal_connect(W, "focus-in-event", G_CALLBACK(OnFocus), C);
  g_signal_connect(W, "focus-out-event", G_CALLBACK(OnFocus), C);
  g_signal_connect(W, "realize", G_CALLBACK(OnRealize), C);
}

// The parent must already have its widget, a GtkLayout, and C its TWidget record; neither is
// checked. The record is filled in first because the calls below read it.
void AttachWidget(TWinControl* C, GtkWidget* W, bool Container) {
  TWidget* D = C->Widget();
  D->Widget = W;
  D->Container = Container;
  gtk_layout_put(GTK_LAYOUT(C->Parent()->Widget()->Widget), W, C->Left(), C->Top());
  if (Container) gtk_widget_set_can_focus(W, TRUE);
  ConnectInput(C, W);
  ApplyScrollBars(C);
  // Needed for widgets that are not containers: ApplyScrollBars returns early for them, before its
  // own call to PlaceWidget.
  PlaceWidget(C);
}

// Gives each visible child its stored position and its preferred size, which is at least the size
// request made by PlaceWidget. Layout is handed over as the callback's data because a lambda
// passed as a C callback cannot capture.
void AllocateChildren(GtkWidget* Layout) {
  gtk_container_foreach(
      GTK_CONTAINER(Layout),
      [](GtkWidget* Child, gpointer Data) {
        if (!gtk_widget_get_visible(Child)) return;
        gint X = 0, Y = 0;
        gtk_container_child_get(GTK_CONTAINER(Data), Child, "x", &X, "y", &Y, nullptr);
        GtkRequisition R;
        // GTK expects a widget to be measured before it is given an allocation, so this call is
        // needed for more than the numbers.
        gtk_widget_get_preferred_size(Child, &R, nullptr);
        GtkAllocation A{X, Y, R.width, R.height};
        gtk_widget_size_allocate(Child, &A);
      },
      Layout);
}

void PlaceWidget(TWinControl* C) {
  TWidget* D = C->Widget();
  if (!D || !D->Widget) return;
  // A control with a Window of its own is not positioned, sized or shown here; only its
  // sensitivity and scroll bars are brought up to date.
  if (!D->Window && C->Parent() && C->Parent()->Widget()) {
    GtkLayout* P = GTK_LAYOUT(C->Parent()->Widget()->Widget);
    // gtk_layout_move accepts only a child of that layout, hence the check for a widget that sits
    // elsewhere.
    if (gtk_widget_get_parent(D->Widget) == GTK_WIDGET(P)) gtk_layout_move(P, D->Widget, C->Left(), C->Top());
    gtk_widget_set_size_request(D->Widget, C->Width(), C->Height());
    gtk_widget_set_visible(D->Widget, C->Visible());
  }
  gtk_widget_set_sensitive(D->Widget, C->Enabled());
  const Integer S = ScrollBarSize();
  const bool V = C->HasScrollBar(SB_VERT), H = C->HasScrollBar(SB_HORZ);
  // Each bar gives way to the other so that the corner stays free. For a 200 by 100 control with
  // both bars of 16, the vertical one sits at x = 184 with height 84, the horizontal one at y = 84
  // with width 184.
  if (D->Bars[SB_VERT] && V) {
    gtk_layout_move(GTK_LAYOUT(D->Widget), D->Bars[SB_VERT], std::max(C->Width() - S, 0), 0);
    gtk_widget_set_size_request(D->Bars[SB_VERT], S, std::max(C->Height() - (H ? S : 0), 0));
  }
  if (D->Bars[SB_HORZ] && H) {
    gtk_layout_move(GTK_LAYOUT(D->Widget), D->Bars[SB_HORZ], 0, std::max(C->Height() - S, 0));
    gtk_widget_set_size_request(D->Bars[SB_HORZ], std::max(C->Width() - (V ? S : 0), 0), S);
  }
}

void ApplyScrollBars(TWinControl* C) {
  TWidget* D = C->Widget();
  if (!D || !D->Container) return;
  for (Integer Bar : {SB_HORZ, SB_VERT}) {
    const bool Want = C->HasScrollBar(Bar);
    if (Want && !D->Bars[Bar]) {
      GtkWidget* B = gtk_scrollbar_new(Bar == SB_VERT ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, nullptr);
      gtk_layout_put(GTK_LAYOUT(D->Widget), B, 0, 0);
      g_signal_connect(B, "change-value", G_CALLBACK(OnBarChange), C);
      // Recorded before UpdateBar is called, since that finds the bar through this array.
      D->Bars[Bar] = B;
      UpdateBar(C, Bar);
      gtk_widget_show(B);
    } else if (!Want && D->Bars[Bar]) {
      gtk_widget_destroy(D->Bars[Bar]);
      // Destroying the bar also takes it out of the layout; the pointer is cleared so that
      // UpdateBar and PlaceWidget skip it and a later call can create a new one.
      D->Bars[Bar] = nullptr;
    }
  }
  PlaceWidget(C);
}

void UpdateBar(TWinControl* C, Integer Bar) {
  TWidget* D = C->Widget();
  GtkWidget* B = D ? D->Bars[Bar] : nullptr;
  if (!B) return;
  const TScrollInfo& SI = C->FScrollInfo[Bar];
  GtkAdjustment* A = gtk_range_get_adjustment(GTK_RANGE(B));
  D->Updating = true;
  // The control's range includes nMax, while GTK's upper bound lies one past the last unit and its
  // largest value is upper less page size. For 0 to 99 with page 10 that gives 100 - 10 = 90, the
  // same limit SetScrollInfo uses.
  gtk_adjustment_configure(A, SI.nPos, SI.nMin, double(SI.nMax) + 1, 5, std::max<double>(SI.nPage, 1), SI.nPage);
  D->Updating = false;
}

void ApplyCursor(TWinControl* C) {
  TWidget* D = C->Widget();
  if (!D || !D->Widget || !gtk_widget_get_realized(D->Widget)) return;
  GdkWindow* W = GTK_IS_LAYOUT(D->Widget) ? gtk_layout_get_bin_window(GTK_LAYOUT(D->Widget)) : gtk_widget_get_window(D->Widget);
  if (!W) return;
  // A cursor set on the screen overrides the control's own until it is crDefault again.
  const TCursor Cur = Screen()->Cursor() != crDefault ? Screen()->Cursor() : C->Cursor();
  // A null cursor makes the window use its parent's.
  GdkCursor* G = Cur == crDefault ? nullptr : gdk_cursor_new_from_name(gdk_window_get_display(W), CursorName(Cur));
  gdk_window_set_cursor(W, G);
  // The window holds its own reference, so the one from creation is released here.
  if (G) g_object_unref(G);
}

// ---- window calls -----------------------------------------------------------

LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  return C ? C->Perform(Msg, W, L) : 0;
}

// May be called from any thread, so it does not look the control up: true means queued, not
// delivered. One idle source serves all messages that gather before it runs.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Wnd == 0) return false;
  std::lock_guard<std::mutex> G(GQueueLock);
  GPosted.push_back({Wnd, Msg, W, L, 0, {}});
  if (!GDeliveryScheduled) {
    GDeliveryScheduled = true;
    g_idle_add(DeliverPosted, nullptr);  // thread-safe: wakes the main loop
  }
  return true;
}

// Searches posted messages first, then the event at the head of GDK's queue. First and Last both 0
// accept any message. Without PM_REMOVE the message stays queued and will still be delivered.
bool PeekMessage(TMsg& Msg, HWND Wnd, UINT First, UINT Last, UINT RemoveMsg) {
  auto InRange = [&](UINT M) { return (First == 0 && Last == 0) || (M >= First && M <= Last); };
  {
    std::lock_guard<std::mutex> G(GQueueLock);
    for (auto It = GPosted.begin(); It != GPosted.end(); ++It)
      if ((Wnd == 0 || It->hwnd == Wnd) && InRange(It->message)) {
        Msg = *It;
        if (RemoveMsg & PM_REMOVE) GPosted.erase(It);
        return true;
      }
  }
  // Motion and wheel events the display has queued for this window.
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!GDisplayOpen || !C || !C->Widget() || !C->Widget()->Widget) return false;
  // This is a copy that has to be freed, and the original stays in the queue. Only this first
  // event is looked at, so a move behind some other event is not found.
  GdkEvent* E = gdk_event_peek();
  if (!E) return false;
  bool Found = false;
  GtkWidget* Target = gtk_get_event_widget(E);
  if (Target == C->Widget()->Widget) {
    if (E->type == GDK_MOTION_NOTIFY && InRange(WM_MOUSEMOVE)) {
      const TPoint P = ClientPoint(C, E->motion.x_root, E->motion.y_root);
      Msg = {Wnd, WM_MOUSEMOVE, KeysOf(E->motion.state), PointToLParam(P.X, P.Y), E->motion.time, {}};
      Found = true;
    } else if (E->type == GDK_SCROLL && InRange(WM_MOUSEWHEEL) &&
               (E->scroll.direction == GDK_SCROLL_UP || E->scroll.direction == GDK_SCROLL_DOWN)) {
      const SmallInt Delta = E->scroll.direction == GDK_SCROLL_UP ? WHEEL_DELTA : -WHEEL_DELTA;
      Msg = {Wnd, WM_MOUSEWHEEL, MakeWParam(Word(KeysOf(E->scroll.state)), Word(Delta)),
             PointToLParam(Integer(E->scroll.x_root), Integer(E->scroll.y_root)), E->scroll.time, {}};
      Found = true;
    }
  }
  gdk_event_free(E);
  if (Found && (RemoveMsg & PM_REMOVE)) {
    // Takes the original off the queue, so GTK never dispatches it and the caller alone handles it
    // from Msg.
    if (GdkEvent* Taken = gdk_event_get()) gdk_event_free(Taken);
  }
  return Found;
}

bool IsWindow(HWND Wnd) { return TWinControl::FindControl(Wnd) != nullptr; }

bool IsWindowVisible(HWND Wnd) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  // Drawable means visible and mapped, so a control that is marked visible but has not yet been
  // put on screen gives false.
  return C && C->Widget() && C->Widget()->Widget && gtk_widget_is_drawable(C->Widget()->Widget);
}

// Changes only the parts named in fMask, then fits page and position to the result and returns the
// position actually stored, which may differ from the one asked for.
Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo& Info, bool Redraw) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!C || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
  TScrollInfo& S = C->FScrollInfo[Bar];
  if (Info.fMask & SIF_RANGE) {
    S.nMin = Info.nMin;
    S.nMax = Info.nMax;
  }
  if (Info.fMask & SIF_PAGE) S.nPage = Info.nPage;
  if (Info.fMask & SIF_POS) S.nPos = Info.nPos;
  // The platform's clamping: page within the range's size, position within the
  // range less the page.
  const Int64 Span = Int64(S.nMax) - S.nMin + 1;
  if (Span <= 0)
    S.nPage = 0;
  else if (Int64(S.nPage) > Span)
    S.nPage = UINT(Span);
  // Never below nMin, even for an empty range: with nMin 0 and nMax -1 the page becomes 0 and the
  // position 0.
  const Integer MaxPos = Integer(std::max<Int64>(S.nMin, Int64(S.nMax) - std::max<Int64>(Int64(S.nPage) - 1, 0)));
  S.nPos = std::clamp(S.nPos, S.nMin, MaxPos);
  C->SetWidgetScrollInfo(Bar);
  return S.nPos;
}

// Fills only the fields asked for in fMask, so the caller must set the mask first; the others keep
// what they held.
bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo& Info) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!C || (Bar != SB_HORZ && Bar != SB_VERT)) return false;
  const TScrollInfo& S = C->FScrollInfo[Bar];
  if (Info.fMask & SIF_RANGE) {
    Info.nMin = S.nMin;
    Info.nMax = S.nMax;
  }
  if (Info.fMask & SIF_PAGE) Info.nPage = S.nPage;
  if (Info.fMask & SIF_POS) Info.nPos = S.nPos;
  if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = S.nTrackPos;
  return true;
}

// Zero can mean either the position 0 or an unknown window or bar.
Integer GetScrollPos(HWND Wnd, Integer Bar) {
  TScrollInfo SI;
  SI.fMask = SIF_POS;
  return GetScrollInfo(Wnd, Bar, SI) ? SI.nPos : 0;
}

// Only marks the area; painting follows from the main loop or from UpdateWindow. Without a
// rectangle the whole control is marked.
bool InvalidateRect(HWND Wnd, const TRect* R, bool) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!C) return false;
  if (R && C->Widget() && C->Widget()->Widget)
    gtk_widget_queue_draw_area(C->Widget()->Widget, R->Left, R->Top, R->Width(), R->Height());
  else
    C->Invalidate();
  return true;
}

bool RedrawWindow(HWND Wnd, const TRect* R, Pointer, UINT Flags) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!C) return false;
  // Marking comes before updating, so that an immediate update includes the area just marked.
  if (Flags & RDW_INVALIDATE) InvalidateRect(Wnd, R, Flags & RDW_ERASE);
  if (Flags & RDW_UPDATENOW) UpdateWindow(Wnd);
  return true;
}

// Paints what is already marked without waiting for the main loop. A widget that is not realized
// has no GdkWindow yet, so nothing is painted, but the result is still true.
bool UpdateWindow(HWND Wnd) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!C) return false;
  if (C->Widget() && C->Widget()->Widget)
    if (GdkWindow* W = gtk_widget_get_window(C->Widget()->Widget)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gdk_window_process_updates(W, TRUE);
      G_GNUC_END_IGNORE_DEPRECATIONS
      gdk_display_flush(gdk_window_get_display(W));  // on screen now, as TWinControl::Repaint
    }
  return true;
}

// Copies no pixels: children are moved if asked, then the whole client area is marked and reported
// through Update, so the control repaints its content at the new offset.
Integer ScrollWindowEx(HWND Wnd, Integer DX, Integer DY, const TRect*, const TRect*, Pointer, TRect* Update, UINT Flags) {
  TWinControl* C = TWinControl::FindControl(Wnd);
  if (!C) return 0;
  if (Flags & SW_SCROLLCHILDREN)
    for (Integer I = 0; I < C->ControlCount(); ++I) {
      TControl* Ch = C->Controls(I);
      Ch->SetBounds(Ch->Left() + DX, Ch->Top() + DY, Ch->Width(), Ch->Height());
    }
  if (Update) *Update = C->ClientRect();
  C->Invalidate();
  return 1;  // NULLREGION is 1; the layer repaints the whole client area
}

Cardinal GetDoubleClickTime() {
  if (GDisplayOpen) {
    gint T = 400;
    g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &T, nullptr);
    return Cardinal(T);
  }
  return 500;
}

// Answers from GState, that is, as of the last event handled, not from the keyboard itself. A key
// that is down gives 0x8000, negative as a SmallInt, so callers can test for a value below 0; keys
// other than those listed give 0.
SmallInt GetKeyState(Integer VKey) {
  guint Mask = 0;
  switch (VKey) {
    case VK_SHIFT: Mask = GDK_SHIFT_MASK; break;
    case VK_CONTROL: Mask = GDK_CONTROL_MASK; break;
    case VK_MENU: Mask = GDK_MOD1_MASK; break;
    case VK_LBUTTON: Mask = GDK_BUTTON1_MASK; break;
    case VK_MBUTTON: Mask = GDK_BUTTON2_MASK; break;
    case VK_RBUTTON: Mask = GDK_BUTTON3_MASK; break;
    default: return 0;
  }
  return (GState & Mask) ? SmallInt(0x8000) : SmallInt(0);
}

SmallInt GetAsyncKeyState(Integer VKey) { return GetKeyState(VKey); }
