// The panel's view: painting, scrolling, scroll bars, zoom, layout on resize and printing.
#include <algorithm>
#include <cmath>

#include "panel/docdriver.h"
#include "panel/panel.h"
#include "rtl/timing.h"

namespace {

Integer RoundEven(double V) { return Integer(std::nearbyint(V)); }

}  // namespace

// The factor from document units to window pixels. It is 1 without a document or surface, so
// callers can divide by it without a check of their own.
Single THtPanel::Zoom() const { return FDoc && FDoc->Surface ? FDoc->Surface->ScaleFactor() : 1.0f; }

// The zoom as a percentage with the screen's DPI taken out: a factor of 1.5 at 144 DPI is 1.5 *
// 9600 / 144 = 100. SetScale does the reverse.
Integer THtPanel::Scale() const {
  if (!FDoc) return 100;
  return RoundEven(double(Zoom()) * 9600 / CurrentDPI);
}

// The client size in document units: 600 pixels at a zoom of 1.5 are 400 units.
Integer THtPanel::InnerHeight() const { return RoundEven(ClientHeight() / double(Zoom())); }
Integer THtPanel::InnerWidth() const { return RoundEven(ClientWidth() / double(Zoom())); }

// Gives window pixels, cut down rather than rounded. With AdaptiveZoom, DocumentHeight enters the
// comparison unscaled and only the content height is multiplied by the zoom; otherwise the larger
// of the two heights is scaled.
Integer THtPanel::GetDocumentHeight() {
  if (!FDoc) return 0;
  const double z = Zoom();
  if (FDoc->AdaptiveZoom) return Integer(std::max<double>(FDoc->DocumentHeight, DocContentHeight(FDoc.get()) * z));
  return Integer(std::max<double>(DocOuterHeight(FDoc.get()), DocContentHeight(FDoc.get())) * z);
}

Integer THtPanel::GetDocumentWidth() {
  if (!FDoc) return 0;
  return RoundEven(std::max<double>(DocContentWidth(FDoc.get()), FDoc->DocumentWidth) * Zoom());
}

// The horizontal bar's range in pixels. Unlike GetDocumentWidth it adds the root box's margins,
// borders and paddings to the content width before the comparison.
Integer THtPanel::ScrollWidthForBar() {
  if (!FDoc) return 0;
  THtDocument* d = FDoc.get();
  const double deltas = d->Box().MarginLeft() + d->Box().MarginRight() + d->Box().BorderLeft() +
                        d->Box().BorderRight() + d->PaddingLeft() + d->PaddingRight();
  return Integer(std::max<double>(d->DocumentWidth, DocContentWidth(d) + deltas) * Zoom());
}

// ---- Painting ---------------------------------------------------------------------------------

void THtPanel::Paint() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDestroying) || !Visible()) return;
  // Set only while PaintPreview repaints. It comes before the FDoc test because the picture must
  // show whatever document the panel holds at that moment.
  if (FPreview) {
    // The first picture of a text still being parsed: nothing else is wired to it.
    DocDraw(FPreview, &Canvas(), ClientRect(), Canvas().ClipRect(), 0, 0, Handle());
    return;
  }
  if (!FDoc) {
    TCustomPanel::Paint();
    return;
  }
  // A paint that arrives while one is running is dropped, as drawing the same document twice at
  // once would disturb its state.
  if (FInPaint || FDoc->Painting) return;
  const TRect r = ClientRect();
  const TRect c = Canvas().ClipRect();
  // An empty intersection of the client and clip rectangles leaves nothing to draw, so the timing
  // and AfterPaint are skipped too.
  if (std::max(r.Left, c.Left) >= std::min(r.Right, c.Right) || std::max(r.Top, c.Top) >= std::min(r.Bottom, c.Bottom))
    return;
  FInPaint = true;
  // A panel inside another panel with a root opacity other than 1 hands the parent's document to
  // its own before drawing.
  if (auto* parent = dynamic_cast<THtPanel*>(Parent()); parent && FDoc->Opacity != 1.0f) {
    FDoc->ParentDocument = parent->Document();
    FDoc->DefaultBackgroundColor = 0x00FFFFFF;
  }
  Int64 start = 0, freq = 1;
  QueryPerformanceCounter(start);
  QueryPerformanceFrequency(freq);
  const Single z = Zoom();
  try {
    // The offsets are kept in pixels, and the drawing takes them in document units: an OffsetY of
    // 300 at zoom 2 is passed as -150.
    DocDraw(FDoc.get(), &Canvas(), r, c, -OffsetX / z, -OffsetY / z, Handle());
  } catch (...) {
    FInPaint = false;
    throw;
  }
  FInPaint = false;
  // Drawing can run handlers, so the document is tested again before its members are used.
  if (!FDoc) return;
  FDoc->Scene.ViewPort.Bottom = r.Top + GetInnerHeight();
  Int64 stop = 0;
  QueryPerformanceCounter(stop);
  // Ticks to milliseconds: 50000 ticks at 10000000 per second are 50000 / 10000 = 5.
  LastPaintTime = Int64(std::nearbyint((stop - start) / (double(freq) / 1000)));
  // This keeps animations going: each paint asks for the next one as long as any is left.
  if (FDoc->NeedRepaint || FDoc->AnimationCount() > 0) Invalidate();
  if (AfterPaint) AfterPaint(this);
}

// The cache goes first, otherwise the base class could paint from what was drawn before the
// change.
void THtPanel::Repaint() {
  if (FDoc) FDoc->ResetCache();
  TCustomPanel::Repaint();
}

// ---- Scrolling ----------------------------------------------------------------------------------

void THtPanel::Scroll(Single DX, Single DY, bool) {
  // Moving up cancels a wish for the end of the text noted while only its start was shown;
  // RunSlicedBuild would otherwise jump there when the whole document is ready.
  if (DY < 0) FEndWanted = false;
  const Integer h = GetDocumentHeight(), w = GetDocumentWidth();
  const Integer ch = ClientHeight(), cw = ClientWidth();
  // When the document fits the view, the requested step is replaced by the one that brings the
  // offset back to 0.
  if (h <= ch) DY = Single(-OffsetY);
  if (w <= cw) DX = Single(-OffsetX);
  if (DX == 0 && DY == 0) return;
  Integer nx = OffsetX + RoundEven(DX), ny = OffsetY + RoundEven(DY);
  // The end is applied before the 0, so a document smaller than the view ends at 0 and not below.
  // With a height of 1000, a view of 300 and an offset of 650, a step of 100 gives 750, which is
  // cut to 700.
  if (w - nx < cw) nx = w - cw;
  if (h - ny < ch) ny = h - ch;
  nx = std::max(nx, 0);
  ny = std::max(ny, 0);
  // The distance really moved after the limits, 50 in a case where 100 was asked from 650 with the
  // end at 700. The child windows must move by this and not by DX and DY.
  const Integer dx = nx - OffsetX, dy = ny - OffsetY;
  OffsetX = nx;
  OffsetY = ny;
  if (FDoc) FDoc->ResetCache();
  if (dx != 0 || dy != 0) {
    // The layer repaints the window rather than moving pixels; the child windows
    // (hosted controls) move with the document.
    if (HandleAllocated()) ScrollWindowEx(Handle(), -dx, -dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE);
    Invalidate();
  }
  UpdateScrollBars();
  if (FDoc) FDoc->SetScrollTop(OffsetY);  // the document's "scroll" position
}

// Brings the offsets back into range first, as the document or the window may have changed size,
// and then writes range, page and position to the bars. It does nothing when both bars are
// switched off.
void THtPanel::UpdateScrollBars() {
  if (!FDoc || (FVerticalScrollBar == hsbNone && FHorizontalScrollBar == hsbNone)) return;
  const Integer h = GetDocumentHeight(), ch = ClientHeight();
  if (h < ch && OffsetY != 0) ScrollY(-OffsetY);
  if (!FDoc) return;
  // The view reaches past the end: with a height of 900, an offset of 700 and a view of 300 the
  // step is -100, which leaves the end at the bottom edge.
  if (OffsetY > 0 && h - OffsetY < ch) ScrollY(h - OffsetY - ch);
  if (FVerticalScrollBar != hsbNone) {
    TScrollInfo si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // Windows hides a bar whose page covers nMin to nMax inclusive. With a view of 300, heights of
    // 300 and 301 both give 299, which is 300 positions, so an overflow of one pixel shows no bar;
    // from 302 on it appears.
    si.nMax = h - (h == ch ? 1 : h == ch + 1 ? 2 : 0);
    si.nPage = UINT(std::max(ch, 0));
    si.nPos = OffsetY;
    SetScrollInfo(Handle(), SB_VERT, si, true);
  }
  const Integer w = ScrollWidthForBar(), cw = ClientWidth();
  if (cw >= w && OffsetX != 0) ScrollX(-OffsetX);
  if (FHorizontalScrollBar != hsbNone) {
    TScrollInfo si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The same tolerance across: for a width of 801 in a view of 800 nMax is 799, so the bar stays
    // hidden, and from 802 on it is the width itself.
    si.nMax = cw + 1 < w ? w : w - 2;
    si.nPage = UINT(std::max(cw, 0));
    si.nPos = OffsetX;
    SetScrollInfo(Handle(), SB_HORZ, si, true);
  }
}

// Handles the messages of both bars. The state is read once into si before anything moves, so the
// new positions below are counted from the old nPos, even though scrolling updates the bar as
// well.
void THtPanel::WMScroll(Integer Bar, TMessage& M) {
  M.Result = 0;
  if (!FDoc) return;
  TScrollInfo si;
  si.fMask = SIF_ALL;
  GetScrollInfo(Handle(), Bar, si);
  const bool vert = Bar == SB_VERT;
  const Integer offset = vert ? OffsetY : OffsetX;
  auto scroll = [&](Integer D) { vert ? ScrollY(D) : ScrollX(D); };
  auto setPos = [&](Integer P, bool Redraw) {
    si.fMask = SIF_POS;
    si.nPos = P;
    SetScrollInfo(Handle(), Bar, si, Redraw);
  };
  const Integer page = Integer(si.nPage);
  switch (LoWord(M.WParam)) {
    case SB_LINEUP:
      scroll(-5);
      setPos(std::max(si.nPos - 5, 0), true);
      break;
    case SB_LINEDOWN:
      scroll(5);
      setPos(std::min(si.nPos + 5, si.nMax), true);
      break;
    case SB_PAGEUP: {
      // The step is cut at the start: from an offset of 120 a page of 300 moves only 120.
      const Integer d = std::min(page, offset);
      scroll(-d);
      setPos(std::max(si.nPos - page, 0), true);
      break;
    }
    case SB_PAGEDOWN: {
      // What is left below the view limits the step: with nMax 1000, a page of 300 and an offset
      // of 650 it is 50. At the end it is 0 or less and nothing moves.
      const Integer d = std::min(page, si.nMax - page - offset);
      if (d > 0) {
        scroll(d);
        setPos(std::min(si.nPos + d, si.nMax), true);
      }
      break;
    }
    case SB_BOTTOM:
      if (vert) {
        ScrollY(1000000);
        break;
      }
      [[fallthrough]];
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    case SB_TOP: {
      // The track position travels in the message (16 bits) and in the bar.
      const Integer track = vert ? si.nTrackPos : SmallInt(HiWord(M.WParam));
      const Integer target = LoWord(M.WParam) == SB_TOP && vert ? si.nTrackPos : track;
      // A vertical move is skipped only when both the bar and the target already match the offset,
      // so a bar that is out of step still gets its position set.
      if (vert ? !(si.nPos == OffsetY && target == OffsetY) : target != OffsetX) {
        scroll(target - offset);
        setPos(target, false);
      }
      break;
    }
    default:
      break;
  }
}

// ---- Wheel and zoom -----------------------------------------------------------------------------

bool THtPanel::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (!FDoc) return TCustomPanel::DoMouseWheel(Shift, WheelDelta, MousePos);
  // Turns waiting in the queue join this one.
  Integer extra = 0;
  TMsg msg;
  while (HandleAllocated() && PeekMessage(msg, Handle(), WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) ++extra;
  // Each waiting message counts as a turn as large as this one; its own delta is not read. Three
  // waiting turns and a delta of 120 make 480.
  const Integer delta = WheelDelta * (1 + extra);
  if (std::abs(WheelDelta) > 3) fTouchScrolled = true;
  if (OnMouseWheel) {
    bool handled = false;
    OnMouseWheel(this, Shift, delta, MousePos, handled);
    if (handled) return true;
  }
  // One step is 5% of the present scale, however large the delta: 100 goes to 105, then to 110.
  // The floor of 20 keeps the step at 1 or more, so zooming never sticks on a rounded 0.
  if (Shift.Contains(ssCtrl) && AllowScaling) {
    const Integer s = Scale();
    const Integer sign = delta > 0 ? 1 : delta < 0 ? -1 : 0;
    SetScale(std::max(s + RoundEven(sign * 5.0 * s / 100), 20));
    return true;
  }
  TScrollInfo si;
  si.fMask = SIF_ALL;
  if (HandleAllocated()) GetScrollInfo(Handle(), SB_VERT, si);
  const Integer pos = std::max(0, OffsetY - delta);
  // Below 32768 the move goes through WM_VSCROLL like a drag of the thumb, so WMScroll keeps
  // offset and bar together. It takes the vertical target from nTrackPos, which is why that is set
  // first. Larger positions, and a panel without the bar, scroll directly.
  if (pos < 32768 && FVerticalScrollBar != hsbNone) {
    si.nTrackPos = pos;
    si.fMask = SIF_TRACKPOS;
    FScrollInfo[SB_VERT].nTrackPos = pos;
    Perform(WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, Word(pos)), 0);
  } else {
    ScrollY(-delta);
  }
  if (FDoc) {
    const Single z = Zoom();
    const TPoint c = ScreenToClient(MousePos);
    DocMouseWheel(FDoc.get(), Shift, delta, {c.X + RoundEven(OffsetX / z), c.Y + RoundEven(OffsetY / z)});
  }
  return true;
}

// Limits the percentage to ScaleMin and ScaleMax, then puts the DPI back in: 150 at 144 DPI is a
// factor of 2.25. The middle of the view is the fixed point.
void THtPanel::SetScale(Integer Value) {
  const Single v = std::min(std::max(Single(Value), ScaleMin), ScaleMax);
  if (FDoc) ZoomTo(v / 100.0 * CurrentDPI / 96, 0.5, 0.5);
}

void THtPanel::ScalefromPoint(Single ScalePercent, TPoint Center) {
  if (!FDoc) return;
  // The point becomes a fraction of the client size; a window without size uses its middle, which
  // also avoids a division by 0.
  const double fx = ClientWidth() > 0 ? double(Center.X) / ClientWidth() : 0.5;
  const double fy = ClientHeight() > 0 ? double(Center.Y) / ClientHeight() : 0.5;
  ZoomTo(ScalePercent / 100.0 * CurrentDPI / 96, fx, fy);
}

// The new zoom NZ; with ScaleFromCenter the view's point at fractions (FX, FY)
// of its size stays in place, else its top left.
void THtPanel::ZoomTo(double NZ, double FX, double FY) {
  const double z = Zoom();
  // Compared as Single because the surface keeps the factor in that precision. The test written as
  // !(NZ > 0) also turns away NaN.
  if (Single(NZ) == Single(z) || !(NZ > 0) || !std::isfinite(NZ)) return;
  // Read before the surface gets the new factor, since both are divided by the current zoom.
  const double ih = InnerHeight(), iw = InnerWidth();
  // Finds the fixed point in old pixels, scales it and takes its place in the view off again. With
  // an offset of 100, a view of 400, F of 0.5 and zoom going from 1 to 2: (100 + 200) * 2 - 200 =
  // 400. Without ScaleFromCenter the offset just scales, to 200.
  auto keep = [&](Integer Offset, double Inner, double F) {
    if (ScaleFromCenter) return RoundEven((Offset + z * Inner * F) * NZ / z - z * Inner * F);
    return std::max(0, RoundEven(Offset * NZ / z));
  };
  OffsetY = keep(OffsetY, ih, FY);
  if (!FDoc->AdaptiveZoom) OffsetX = keep(OffsetX, iw, FX);
  FDoc->Surface->SetScaleFactor(Single(NZ));
  // During a gesture no new layout is asked for, as it would run at each move of the fingers;
  // ZoomGesture does one at the end.
  if (!FInZoom && (FDoc->AdaptiveZoom || !FDoc->CanvasClass->GetFlags().Contains(hcfCacheTextWidth)))
    FDoc->NeedRecalc = true;
  UpdateScrollBars();
  Repaint();
}

void THtPanel::ZoomGesture(Single Distance, bool Begin, bool End) {
  if (!FDoc) return;
  if (Begin) {
    // At least 1, because the distance is divided by below.
    fZoomStartDistance = std::max(Distance, 1.0f);
    fZoomStartScale = Scale();
    FInZoom = true;
  }
  // Cleared before the last SetScale, so that ZoomTo may mark the document for recalculation
  // again.
  if (End) FInZoom = false;
  // Always counted from the scale at the start, so rounding does not add up over the moves: 100%
  // begun at a distance of 200 is 150% at 300.
  Integer s = std::max(RoundEven(fZoomStartScale * double(Distance) / fZoomStartDistance), 20);
  // Snaps to 100 when close, as fingers seldom hit it exactly.
  if (s >= 96 && s <= 104) s = 100;
  SetScale(s);
  if (End && FDoc) DocRelayout(FDoc.get());
}

void THtPanel::SetDPI(Integer NewDPI) {
  if (NewDPI <= 0) return;
  if (!FDoc) {
    CurrentDPI = NewDPI;
    return;
  }
  // The percentage must be read before CurrentDPI changes, as it depends on it. Setting it again
  // afterwards keeps the scale while the factor follows the DPI: 100% going from 96 to 144 DPI
  // moves from 1 to 1.5.
  const Integer s = Scale();
  CurrentDPI = NewDPI;
  FDoc->SetDPI(NewDPI);
  SetScale(s);
  if (FDoc && FDoc->AdaptiveZoom) {
    DocRelayout(FDoc.get());
    Repaint();
  }
}

void THtPanel::ChangeScale(Integer M, Integer D) {
  // The DPI follows the ratio M / D: 96 with 3 / 2 becomes 144. Equal values or a D of 0 leave it
  // alone.
  if (D > 0 && M != D) SetDPI(Integer(std::lround(double(CurrentDPI) * M / D)));
  TCustomPanel::ChangeScale(M, D);
}

TPoint THtPanel::Screen2Doc(Integer X, Integer Y) {
  if (!FDoc) return {0, 0};
  const TPoint c = ScreenToClient({X, Y});
  const double z = Zoom();
  // The offset is added in pixels before the division: a client X of 100 with an offset of 200 at
  // zoom 2 is 150 in the document.
  return {RoundEven((c.X + OffsetX) / z), RoundEven((c.Y + OffsetY) / z)};
}

// ---- Scrolling elements into view ------------------------------------------------------------------

void THtPanel::ScrollIntoView(TElement* E) {
  if (FDoc && E) ScrollRectIntoView(DocElementBox(E));
}

// R is in document units. An edge above the view is tested first and goes to the top; only
// otherwise is a bottom below the view brought to the lower edge. At zoom 2 in a view of 600
// pixels, a bottom 350 units down scrolls by 700 - 600 = 100. A rectangle wholly in view moves
// nothing.
void THtPanel::ScrollRectIntoView(const TRectF& R) {
  if (!FDoc) return;
  const double z = Zoom();
  const double oy = FDoc->DocOffsetY(), ox = FDoc->DocOffsetX();
  if (R.Top + oy < 0)
    ScrollY(RoundEven((R.Top + oy) * z));
  else if (oy + R.Bottom > ClientHeight() / z)
    ScrollY(RoundEven((R.Bottom + oy) * z) - ClientHeight());
  if (R.Left + ox < 0)
    ScrollX(RoundEven((R.Left + ox) * z));
  else if (ox + R.Right > ClientWidth() / z)
    ScrollX(RoundEven((R.Right + ox) * z) - ClientWidth());
}

void THtPanel::ScrollIntoCenter(TElement* E) {
  if (!FDoc || !E) return;
  ScrollY(RoundEven((DocElementBox(E).Top + FDoc->DocOffsetY() - ClientHeight() / 2.0) * Zoom()));
}

void THtPanel::ScrollIntoTop(TElement* E) {
  if (!FDoc || !E) return;
  // Leaves 10 document units free above the element.
  ScrollY(RoundEven((DocElementBox(E).Top + FDoc->DocOffsetY() - 10) * Zoom()));
}

void THtPanel::ScrollCanvasRectIntoCenter(const TRect& R) {
  // R is in window pixels, so neither zoom nor offset enters: a rectangle from 500 to 540 in a
  // view of 600 scrolls by 520 - 300 = 220.
  ScrollY(RoundEven((R.Top + R.Bottom) / 2.0 - ClientHeight() / 2.0));
  ScrollX(RoundEven((R.Left + R.Right) / 2.0 - ClientWidth() / 2.0));
}

void THtPanel::ScrollSelectionIntoView() {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return;
  // Only the boxes of the first and last element are joined. Minimum and maximum are taken because
  // the last box may lie left of or above the first.
  const TRectF a = DocElementBox(FDoc->Selection->RealStartElement);
  const TRectF b = DocElementBox(FDoc->Selection->RealEndElement);
  ScrollRectIntoView({std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                      std::max(a.Bottom, b.Bottom)});
}

void THtPanel::ScrollSelectionIntoCenter() {
  if (!FDoc || !FDoc->Selection || FDoc->Selection->Empty()) return;
  const TRectF a = DocElementBox(FDoc->Selection->RealStartElement);
  const TRectF b = DocElementBox(FDoc->Selection->RealEndElement);
  const double mid = (std::min(a.Top, b.Top) + std::max(a.Bottom, b.Bottom)) / 2;
  ScrollY(RoundEven((mid + FDoc->DocOffsetY()) * Zoom() - ClientHeight() / 2.0));
}

// ---- Window and layout ------------------------------------------------------------------------------

void THtPanel::CreateParams(TCreateParams& Params) {
  TCustomPanel::CreateParams(Params);
  Params.Style |= WS_TABSTOP;
  if (FVerticalScrollBar != hsbNone) Params.Style |= WS_VSCROLL;
  if (FHorizontalScrollBar != hsbNone) Params.Style |= WS_HSCROLL;
}

void THtPanel::CreateWnd() {
  TCustomPanel::CreateWnd();
  VBarVisible = FVerticalScrollBar != hsbNone;
  HBarVisible = FHorizontalScrollBar != hsbNone;
  // No real size is -1, so the next AdjustSize lays out for the new window even if its size is
  // that of the old one.
  FLastAdjustWidth = FLastAdjustHeight = -1;
  UpdateScrollBars();
}

void THtPanel::AdjustClientRect(TRect& Rect) {
  TCustomPanel::AdjustClientRect(Rect);
  // Hosted controls are aligned in document space, so they move with it.
  if (FHorizontalScrollBar != hsbNone) Rect.Left -= OffsetX, Rect.Right -= OffsetX;
  if (FVerticalScrollBar != hsbNone) Rect.Top -= OffsetY, Rect.Bottom -= OffsetY;
}

void THtPanel::VisibleChanging() {
  TCustomPanel::VisibleChanging();
  // Called before the property changes, so the coming state is the opposite of Visible().
  if (FDoc) FDoc->FVisible = !Visible();
}

void THtPanel::Resize() {
  TCustomPanel::Resize();
  AdjustSize();
}

void THtPanel::AdjustSize() {
  // Layout can change the window's size through its height or its bars, which leads back here;
  // FInAdjust stops that circle.
  if (FInAdjust || ComponentState().Contains(csLoading) || !Visible() || !FDoc || FDoc->Painting ||
      FDoc->Calculating)
    return;
  if (ClientWidth() == FLastAdjustWidth && ClientHeight() == FLastAdjustHeight) return;
  FInAdjust = true;
  try {
    if (FAutoHeight) {
      // A view height of 0 leaves the height to the content, and the window then takes it, scaled
      // by the DPI.
      DocLayout(FDoc.get(), TRect{0, 0, ClientWidth(), 0});
      SetHeight(RoundEven(DocContentHeight(FDoc.get()) * CurrentDPI / 96.0));
    } else {
      TNotifyEvent saved = std::move(FDoc->OnSizeChanged);
      FDoc->OnSizeChanged = nullptr;
      const Integer before = ClientWidth();
      DocLayout(FDoc.get(), TRect{0, 0, ClientWidth(), GetInnerHeight()});
      UpdateScrollBars();
      // A bar that came or went has changed the width, say from 800 to 783, and the lines must be
      // broken again. This is done once only, so a bar that flips each time cannot loop.
      if (FDoc && ClientWidth() != before) {
        DocLayout(FDoc.get(), TRect{0, 0, ClientWidth(), GetInnerHeight()});
        UpdateScrollBars();
      }
      if (FDoc) FDoc->OnSizeChanged = std::move(saved);
    }
  } catch (...) {
    FInAdjust = false;
    throw;
  }
  FInAdjust = false;
  // Stored after the layout, with any bar already counted. A layout that throws does not get here,
  // so the next call tries that size again.
  FLastAdjustWidth = ClientWidth();
  FLastAdjustHeight = ClientHeight();
}

void THtPanel::Print(TObject* PrintDialog, Single PrintScale) {
  THtDocument* shown = FDoc.get();
  if (!shown || !shown->Surface) return;
  // Printing works on a second document built from the shown one's markup, so paging and the print
  // scale leave the screen's layout alone.
  auto d = std::make_unique<THtDocument>(shown->Surface->CanvasClass()->PrintCanvasClass(), false);
  d->OnGetUrl = shown->OnGetUrl;
  d->OnGetImage = shown->OnGetImage;
  d->CurrentFile = shown->CurrentFile;
  d->TagObject = shown->TagObject;
  const String css = FStyles.Text();
  if (!css.empty()) d->ParseStyles(css);
  // The markup is taken as text of the program's own encoding.
  const THtmlEncoding enc = shown->Encoding;
  shown->Encoding = heDefault;
  // Puts the encoding back on every way out, also when parsing or printing throws.
  struct TRestore {
    THtDocument* Doc;
    THtmlEncoding Enc;
    ~TRestore() { Doc->Encoding = Enc; }
  } restore{shown, enc};
  d->Parse(shown->GetOuterHTML(), heDefault, 0);
  d->Surface->SetScaleFactor(PrintScale);
  d->GeneratePagesForPrint(0, 0, false, 0);
  d->Surface->Print(PrintDialog, String());
}
