/*
 * Passes layout, drawing, measuring and pointer calls on to the given document and keeps no state
 * between calls; only drawing and the element box add arithmetic.
 */
#include "panel/docdriver.h"

#include <algorithm>

#include "vcl/graphics.h"

void DocLayout(THtDocument* D, const TRect& ViewPort) { D->CalcSize(ViewPort); }
void DocRelayout(THtDocument* D) { D->Recalc(); }
void DocRefresh(THtDocument* D) { D->Refresh(); }

void DocDraw(THtDocument* D, TCanvas* Canvas, const TRect& R, const TRect& Clip, Single OffsetX, Single OffsetY,
             HWND Window) {
  // The clip is cut down to the viewport: 0 to 100 against 80 to 150 leaves 80 to 100. An empty
  // overlap never reaches the engine.
  const TRect clip{std::max(R.Left, Clip.Left), std::max(R.Top, Clip.Top), std::min(R.Right, Clip.Right),
                   std::min(R.Bottom, Clip.Bottom)};
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  D->Draw(Canvas, R, clip, OffsetX, OffsetY, NativeUInt(Window));
}

Single DocContentHeight(THtDocument* D) { return D->Box().ContentHeight; }
Single DocContentWidth(THtDocument* D) { return D->Box().ContentWidth; }
Single DocOuterHeight(THtDocument* D) { return D->Box().OuterRect.Bottom - D->Box().OuterRect.Top; }

void DocMouseDown(THtDocument* D, Integer X, Integer Y, bool Down, TShiftState Shift) {
  D->OnMouseDown(X, Y, Down, Shift);
}
void DocMouseMove(THtDocument* D, Integer X, Integer Y, TShiftState Shift) { D->OnMouseMove(X, Y, Shift); }
void DocMouseWheel(THtDocument* D, TShiftState Shift, Integer Delta, TPoint DocPoint) {
  D->OnMouseWheel(Shift, Delta, DocPoint);
}
TElement* DocElementAt(THtDocument* D, Integer X, Integer Y) { return D->GetElementAt(X, Y, u"*"); }

TRectF DocElementBox(TElement* E) {
  // The rectangle is relative to the element's own place, so (0, 0, 50, 20) at left 10, top 30
  // becomes (10, 30, 60, 50).
  const TRectF r = E->Rects(0);
  const Single l = E->GetRealLeft(), t = E->GetRealTop();
  return {r.Left + l, r.Top + t, r.Right + l, r.Bottom + t};
}
