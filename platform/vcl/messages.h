// Window messages, key codes and the window calls the layer offers.
//
// A window handle (HWND) is a number given to a windowed control when it first
// needs one; it is never reused, so a message posted to a window that is gone is
// dropped instead of reaching freed memory. Handles exist without a display: the
// GTK widget behind one is made only when its form is shown.
#pragma once

#include "rtl/types.h"

using HWND = NativeUInt;
using WPARAM = NativeUInt;
using LPARAM = NativeInt;
using LRESULT = NativeInt;
using UINT = Cardinal;

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

struct TMsg {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  Cardinal time = 0;
  TPoint pt;
};

inline constexpr Word LoWord(NativeUInt V) { return Word(V & 0xFFFF); }
inline constexpr Word HiWord(NativeUInt V) { return Word((V >> 16) & 0xFFFF); }
inline constexpr NativeUInt MakeLong(Word Lo, Word Hi) { return NativeUInt(Lo) | NativeUInt(Hi) << 16; }
inline constexpr WPARAM MakeWParam(Word Lo, Word Hi) { return MakeLong(Lo, Hi); }
inline constexpr LPARAM MakeLParam(Word Lo, Word Hi) { return LPARAM(MakeLong(Lo, Hi)); }
// Points travel in a message as two signed 16-bit halves.
inline constexpr LPARAM PointToLParam(Integer X, Integer Y) { return MakeLParam(Word(SmallInt(X)), Word(SmallInt(Y))); }
inline constexpr TPoint LParamToPoint(LPARAM L) { return {SmallInt(LoWord(NativeUInt(L))), SmallInt(HiWord(NativeUInt(L)))}; }

inline constexpr UINT WM_NULL = 0x0000, WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_SETFOCUS = 0x0007,
                      WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_ERASEBKGND = 0x0014,
                      WM_NCPAINT = 0x0085, WM_GETDLGCODE = 0x0087, WM_CONTEXTMENU = 0x007B,
                      WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_TIMER = 0x0113,
                      WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200,
                      WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                      WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
                      WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
                      WM_MOUSEWHEEL = 0x020A, WM_MOUSEHWHEEL = 0x020E, WM_MOUSELEAVE = 0x02A3,
                      WM_USER = 0x0400;
// Component messages (the layer's own notifications).
inline constexpr UINT CM_BASE = 0xB000, CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_FONTCHANGED = CM_BASE + 14,
                      CM_COLORCHANGED = CM_BASE + 13, CM_SYSCOLORCHANGE = CM_BASE + 25,
                      CM_ENABLEDCHANGED = CM_BASE + 12, CM_VISIBLECHANGED = CM_BASE + 11,
                      CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
                      CM_HINTSHOW = CM_BASE + 48, CM_TEXTCHANGED = CM_BASE + 18;

// Mouse-message key flags.
inline constexpr WPARAM MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8,
                        MK_MBUTTON = 0x10;
// Alt travels in the high bits of the key flags, where Windows reads GetKeyState.
inline constexpr WPARAM MK_ALT = 0x8000;
inline constexpr Integer WHEEL_DELTA = 120;

// Scroll bars and their message codes.
inline constexpr Integer SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
inline constexpr Word SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1,
                      SB_PAGEUP = 2, SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3,
                      SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
                      SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;
inline constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
                      SIF_TRACKPOS = 0x10, SIF_ALL = 0x17;
struct TScrollInfo {
  UINT cbSize = sizeof(TScrollInfo);
  UINT fMask = 0;
  Integer nMin = 0, nMax = 0;
  UINT nPage = 0;
  Integer nPos = 0, nTrackPos = 0;
};

// Window styles read from CreateParams.
inline constexpr Cardinal WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                          WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                          WS_TABSTOP = 0x00010000, WS_CLIPCHILDREN = 0x02000000;
inline constexpr Cardinal WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80, WS_EX_LAYERED = 0x80000,
                          WS_EX_NOACTIVATE = 0x08000000;
inline constexpr Cardinal CS_DROPSHADOW = 0x20000;

inline constexpr LRESULT DLGC_WANTARROWS = 0x1, DLGC_WANTTAB = 0x2, DLGC_WANTALLKEYS = 0x4,
                         DLGC_WANTCHARS = 0x80;

// Virtual key codes.
inline constexpr Word VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08,
                      VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                      VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
                      VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                      VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
                      VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D,
                      VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F12 = 0x7B;

// RedrawWindow flags and ScrollWindowEx flags.
inline constexpr UINT RDW_INVALIDATE = 0x1, RDW_ERASE = 0x4, RDW_ALLCHILDREN = 0x80,
                      RDW_UPDATENOW = 0x100, RDW_FRAME = 0x400;
inline constexpr UINT SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4;
inline constexpr UINT PM_NOREMOVE = 0, PM_REMOVE = 1;

// Sends a message to the window's control at once; 0 when the window is gone.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// Queues a message for the window; any thread may post. The main loop delivers
// it unless the window is gone by then. False for a handle that names no window.
bool PostMessage(HWND Wnd, UINT Msg, WPARAM W, LPARAM L);
// Takes the first queued message for Wnd (0: any window) in [First, Last]
// (0, 0: any) out of the queue (PM_REMOVE) or only looks at it. Mouse moves and
// wheel turns waiting in the display's queue count as queued messages.
bool PeekMessage(TMsg& Msg, HWND Wnd, UINT First, UINT Last, UINT RemoveMsg);
bool IsWindow(HWND Wnd);
// Whether the window and its ancestors are shown on the display now (a window
// that was never realized, or has no display, is not).
bool IsWindowVisible(HWND Wnd);

// Scroll-info semantics: the page is clamped to the range's size + 1, the
// position into [Min, Max - max(Page - 1, 0)]. Returns the position.
Integer SetScrollInfo(HWND Wnd, Integer Bar, const TScrollInfo& Info, bool Redraw);
bool GetScrollInfo(HWND Wnd, Integer Bar, TScrollInfo& Info);
Integer GetScrollPos(HWND Wnd, Integer Bar);

bool InvalidateRect(HWND Wnd, const TRect* R, bool Erase);
bool RedrawWindow(HWND Wnd, const TRect* R, Pointer Region, UINT Flags);
bool UpdateWindow(HWND Wnd);
// Moves the window's content; with SW_SCROLLCHILDREN its child controls move by
// the same distance. The uncovered part is invalidated (the whole client area:
// the layer repaints rather than copies).
Integer ScrollWindowEx(HWND Wnd, Integer DX, Integer DY, const TRect* Scroll, const TRect* Clip,
                       Pointer UpdateRegion, TRect* Update, UINT Flags);

bool GetCursorPos(TPoint& P);
// Milliseconds between the two presses of a double click (the display's setting).
Cardinal GetDoubleClickTime();
// Bit 15 set while the key or button is down (as last seen in the display's events).
SmallInt GetAsyncKeyState(Integer VKey);
SmallInt GetKeyState(Integer VKey);
