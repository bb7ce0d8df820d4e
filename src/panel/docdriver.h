// The document operations the panel drives, gathered in one place: layout for a
// viewport, relayout, drawing onto the window canvas, and pointer input in window
// coordinates. Each forwards to the document engine's entry point.
#pragma once

#include "render/document.h"

class TCanvas;

// Full layout for a viewport (the document's size-changed callback may run).
void DocLayout(THtDocument* D, const TRect& ViewPort);
// Relayout for the last viewport.
void DocRelayout(THtDocument* D);
// Renumber, restyle, relayout and repaint.
void DocRefresh(THtDocument* D);
// Paints onto a window canvas: R the viewport, Clip the part to paint (window
// pixels), OffsetX/OffsetY document offsets in document pixels.
void DocDraw(THtDocument* D, TCanvas* Canvas, const TRect& R, const TRect& Clip, Single OffsetX, Single OffsetY,
             HWND Window);
// The content size in document pixels.
Single DocContentHeight(THtDocument* D);
Single DocContentWidth(THtDocument* D);
Single DocOuterHeight(THtDocument* D);
// Pointer input in window coordinates.
void DocMouseDown(THtDocument* D, Integer X, Integer Y, bool Down, TShiftState Shift);
void DocMouseMove(THtDocument* D, Integer X, Integer Y, TShiftState Shift);
void DocMouseWheel(THtDocument* D, TShiftState Shift, Integer Delta, TPoint DocPoint);
TElement* DocElementAt(THtDocument* D, Integer X, Integer Y);
// The element's box in document pixels (its first rectangle at its real place).
TRectF DocElementBox(TElement* E);
