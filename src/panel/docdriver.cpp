#include "panel/docdriver.h"

#include <algorithm>

#include "vcl/graphics.h"

// The document engine's layout entry point (CalcSize) is not in the render
// library yet: the viewport is recorded so that painting and scrolling use it,
// and the boxes stay as they are.
void DocLayout(THtDocument* D, const TRect& ViewPort) {
  D->FViewPort = TRectF{Single(ViewPort.Left), Single(ViewPort.Top), Single(ViewPort.Right), Single(ViewPort.Bottom)};
  D->ClientWidth = ViewPort.Width();
  D->ClientHeight = ViewPort.Height();
  D->Scene.ViewPort = ViewPort;
  D->NeedRecalc = false;
}

void DocRelayout(THtDocument* D) {
  DocLayout(D, TRect{Integer(D->FViewPort.Left), Integer(D->FViewPort.Top), Integer(D->FViewPort.Right),
                     Integer(D->FViewPort.Bottom)});
}

void DocRefresh(THtDocument* D) {
  D->RecalcStyles();
  DocRelayout(D);
  D->ResetCache();
}

// One scene on the document's surface over the window canvas: the background,
// then the tree painted at the scroll offsets.
void DocDraw(THtDocument* D, TCanvas* Canvas, const TRect& R, const TRect& Clip, Single OffsetX, Single OffsetY,
             HWND Window) {
  if (!D->Surface) return;
  D->Painting = true;
  try {
    THtCanvasScene s;
    s.Init(Canvas, R);
    s.ClipRect = TRect{std::max(R.Left, Clip.Left), std::max(R.Top, Clip.Top), std::min(R.Right, Clip.Right),
                       std::min(R.Bottom, Clip.Bottom)};
    s.Window = Window;
    s.OffsetX = OffsetX;
    s.OffsetY = OffsetY;
    s.Scale = D->Surface->ScaleFactor();
    D->FDocOffsetX = OffsetX;
    D->FDocOffsetY = OffsetY;
    D->Surface->BeginScene(s);
    const Cardinal bg = D->DefaultBackgroundColor;
    D->Surface->Clear((bg >> 24) == 0 ? bg | 0xFF000000 : bg);
    D->Draw(nullptr, THtDrawInfo{});
    D->Surface->EndScene();
  } catch (...) {
    D->Painting = false;
    throw;
  }
  D->Painting = false;
  ++D->PaintCount;
}

Single DocContentHeight(THtDocument* D) { return D->ContentHeight; }
Single DocContentWidth(THtDocument* D) { return D->ContentWidth; }
Single DocOuterHeight(THtDocument* D) { return D->OuterRect.Bottom - D->OuterRect.Top; }

void DocMouseDown(THtDocument* D, Integer X, Integer Y, bool Down, TShiftState Shift) {
  D->OnMouseDown(X, Y, Down, Shift);
}
void DocMouseMove(THtDocument* D, Integer X, Integer Y, TShiftState Shift) { D->OnMouseMove(X, Y, Shift); }
void DocMouseWheel(THtDocument* D, TShiftState Shift, Integer Delta, TPoint DocPoint) {
  D->OnMouseWheel(Shift, Delta, DocPoint);
}
TElement* DocElementAt(THtDocument* D, Integer X, Integer Y) { return D->GetElementAt(X, Y, u"*"); }

TRectF DocElementBox(TElement* E) {
  const TRectF r = E->Rects(0);
  const Single l = E->GetRealLeft(), t = E->GetRealTop();
  return {r.Left + l, r.Top + t, r.Right + l, r.Bottom + t};
}
