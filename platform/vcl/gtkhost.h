// The GTK side of the window layer (private to platform/vcl).
#pragma once

#include <gtk/gtk.h>

#include "vcl/controls.h"

// The widgets behind one windowed control.
struct TWidget {
  GtkWidget* Window = nullptr;  // forms: the top-level window
  GtkWidget* Widget = nullptr;  // the control's own widget; a GtkLayout for containers
  GtkWidget* Bars[2] = {};      // the window's own scroll bars (SB_HORZ, SB_VERT)
  bool Container = false;
  bool Updating = false;        // the layer is setting a bar: its signal is not the user's
};

// Opens the display once; false when there is none.
bool EnsureDisplay();
bool DisplayOpen();
// The theme's RGB for a system colour index, when a display is open.
bool ThemeColor(Integer Index, Integer& RGB);

// Puts W into the parent's layout at the control's bounds and wires its input.
void AttachWidget(TWinControl* C, GtkWidget* W, bool Container);
// Moves and sizes the widget (and the window scroll bars) to the control's bounds.
void PlaceWidget(TWinControl* C);
// Gives a layout's children their requested sizes now: GTK forgets the resizes
// that children queue while their parent's allocation is being announced.
void AllocateChildren(GtkWidget* Layout);
void ApplyCursor(TWinControl* C);
void ApplyScrollBars(TWinControl* C);
void UpdateBar(TWinControl* C, Integer Bar);
// Connects the mouse, key, crossing, focus and draw signals of W to C.
void ConnectInput(TWinControl* C, GtkWidget* W);
// Hides a shown tooltip (hint window).
void HideTooltips();
// Width of a window scroll bar.
Integer ScrollBarSize();
// Remembers the modifiers and buttons of a display event for GetAsyncKeyState.
void TrackState(guint State);
// Keeps the pointer position for Mouse.CursorPos.
void TrackPointer(double XRoot, double YRoot);
