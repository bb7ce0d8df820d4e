// THtCanvasGDI: class answers, scenes, state, clips, transforms, pens, brushes
// and shapes.
#include "backends/canvasgdi.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "backends/canvasgp.h"
#include "backends/fontgdi.h"
#include "backends/imagegdi.h"
#include "backends/metacanvasgdi.h"
#include "backends/pathgdi.h"
#include "backends/pathgp.h"
#include "core/colormath.h"
#include "core/dictionaries.h"
#include "draw/bitmaphelpers.h"
#include "draw/fontcollection.h"
#include "draw/matrix.h"
#include "gdi/gdiclip.h"
#include "gdiplus/gdiplus.h"
#include "vcl/graphics.h"

// Draws lines, shapes, paths and clips through a GDI device context and hands some of the work,
// such as curved paths, to GDI+ where that is allowed. BeginScene locks the scene's TCanvas, saves
// its context and puts viewport, offset and scale into the world transform; EndScene restores and
// unlocks. In between, a shape method selects a made pen or brush, draws, and puts the former
// objects back. Paths go through PathGDI, which converts other path classes and ends open ones,
// and are then replayed into the context or passed to GPBracket. StateStack holds SaveDC levels,
// so SaveState and RestoreState must pair up within one scene.
VM_IMPLEMENT_CLASS_WITH(THtCanvasGDI, THtCanvasGDIMeta)

namespace {

// Both are made on first request and stay owned here: callers get a plain pointer that is good
// until FinalizeCanvasGDI.
std::unique_ptr<THtFontCollection> GGDISharedFonts;
std::unique_ptr<THtStringList> GGDIAllFonts;

void CheckCanvasGdi(bool Ok) {
  if (!Ok) RaiseLastGdiError();
}

Integer RoundEvenGDI(double V) { return GdiClampRound(V); }

// A COLORREF has blue in its high byte and no alpha: 0xFF336699 becomes 0x00996633. Translucency
// has to be handled by the caller.
COLORREF GdiColorOf(Cardinal ARGB) { return SwapRedBlue(ARGB) & 0x00FFFFFF; }

XFORM XFormOf(const THtMatrixData& M) { return {M.m11, M.m12, M.m21, M.m22, M.dx, M.dy}; }

// A 1 x 1 bitmap of the colour (premultiplied by its alpha), freed with it.
struct TOnePixel {
  // AlphaBlend stretches this single pixel over the area to fill. Its context belongs to the
  // bitmap, so the object must live until the blend is done.
  std::unique_ptr<TBitmap> B;
  explicit TOnePixel(Cardinal ARGB) : B(CreateBitmap32(1, 1, 0)) { FillBitmapRect(B.get(), {0, 0, 1, 1}, ARGB); }
  HDC DC() const { return B->Canvas().Handle(); }
};

}  // namespace

// ---- Class-level answers --------------------------------------------------------------

THtFontClass THtCanvasGDIMeta::FontClass() const { return &THtFontGDI::ClassInfo(); }
THtImageClass THtCanvasGDIMeta::ImageClass() const { return &THtImageGDI::ClassInfo(); }
THtPathClass THtCanvasGDIMeta::PathClass() const { return &THtPathGDI::ClassInfo(); }
THtBitmapClass THtCanvasGDIMeta::BitmapClass() const { return &THtBitmapGDI::ClassInfo(); }

THtFontCollection* THtCanvasGDIMeta::SharedFontCollection() const {
  if (!GGDISharedFonts) GGDISharedFonts = std::make_unique<THtGDIFontCollection>(this, nullptr, true);
  return GGDISharedFonts.get();
}

// Unlike the shared collection, this one is new on each call and belongs to the caller.
THtFontCollection* THtCanvasGDIMeta::CreateFontCollection() const {
  return new THtGDIFontCollection(this, nullptr, false);
}

const THtCanvasMeta* THtCanvasGDIMeta::PrintCanvasClass() const { return &THtMetaCanvasGDI::ClassInfo(); }

THtStringList* THtCanvasGDIMeta::AllFonts() const {
  if (!GGDIAllFonts) GGDIAllFonts = std::make_unique<THtStringList>(31);
  return GGDIAllFonts.get();
}

void FinalizeCanvasGDI() {
  GGDISharedFonts.reset();
  GGDIAllFonts.reset();
}

// ---- Scenes, state, transforms and clips ----------------------------------------------

THtCanvasGDI::THtCanvasGDI() = default;

// Null without a canvas; the drawing methods test for that and then draw nothing.
HDC THtCanvasGDI::DC() const { return Canvas ? Canvas->Handle() : nullptr; }

void THtCanvasGDI::BeginScene(const THtCanvasScene& AScene) {
  // A scene an exception left open gives back its context first, so that its
  // clips and transform do not reach the new one.
  if (FSavedState > 0) EndScene();
  // EndScene has unlocked already if it ran, but a scene whose canvas gave no saved level can
  // still hold the lock.
  UnlockCanvas();
  // Save levels of an earlier scene are gone with its RestoreDC: one kept here
  // would restore below this scene's own save and leave its clips behind.
  StateStack.clear();
  // A surface that is not a TCanvas leaves Canvas null, and the scene then runs without a context.
  Canvas = dynamic_cast<TCanvas*>(AScene.Canvas);
  // The wrapper keeps its device context for the scene.
  if (Canvas) {
    Canvas->Lock();
    FLocked = Canvas;
  }
  HDC dc = DC();
  if (dc) {
    // Saved before the graphics mode, arc direction and transform are touched, so that the restore
    // in EndScene covers them. World transforms need the advanced mode.
    FSavedState = SaveDC(dc);
    if (GetGraphicsMode(dc) != GM_ADVANCED) CheckCanvasGdi(SetGraphicsMode(dc, GM_ADVANCED) != 0);
    // ArcTo in DrawArc follows this direction; with y pointing down, clockwise is the way of
    // growing angles.
    SetArcDirection(dc, AD_CLOCKWISE);
  }
  FSmoothing = true;
  THtCanvas::BeginScene(AScene);
  if (dc) {
    XFORM x;
    GetWorldTransform(dc, x);
    // Keeps the transform the context came with, read before the scene's own offset and scale are
    // added.
    InitialMatrix.Init(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
    InitialMatrix.UpdateFlags();
  }
  // The offset counts in unscaled units, so it is multiplied here, ahead of the scaling: viewport
  // left 10, offset -20 and scale 1.5 move the origin to 10 - 30 = -20.
  TranslateTransform(Single(AScene.ViewPort.Left + double(AScene.OffsetX) * AScene.Scale),
                     Single(AScene.ViewPort.Top + double(AScene.OffsetY) * AScene.Scale));
  if (!GdiSameValue(AScene.Scale, 1)) ScaleTransform(AScene.Scale, AScene.Scale);
}

void THtCanvasGDI::EndScene() {
  // Restoring to the scene's own level also drops every save made above it, so states left
  // unrestored do not outlive the scene.
  if (HDC dc = DC(); dc && FSavedState > 0) RestoreDC(dc, FSavedState);
  FSavedState = 0;
  UnlockCanvas();
  THtCanvas::EndScene();
}

void THtCanvasGDI::UnlockCanvas() {
  // Works on the canvas that was locked, not on the current one, and forgets it, so repeated calls
  // unlock once.
  if (FLocked) FLocked->Unlock();
  FLocked = nullptr;
}

// A canvas destroyed in the middle of a scene must not leave its TCanvas locked.
THtCanvasGDI::~THtCanvasGDI() { UnlockCanvas(); }

void THtCanvasGDI::SaveState() {
  THtCanvas::SaveState();
  // Without a context a 0 is pushed, which keeps the stack in step with the base class's states.
  StateStack.push_back(DC() ? SaveDC(DC()) : 0);
  if (DC()) CheckCanvasGdi(StateStack.back() != 0);
}

void THtCanvasGDI::RestoreState() {
  if (StateStack.empty()) throw Exception(u"Restore from empty GDI state stack");
  // Goes back to the recorded level rather than one step, which also discards saves made above it.
  if (DC()) CheckCanvasGdi(RestoreDC(DC(), StateStack.back()));
  StateStack.pop_back();
  THtCanvas::RestoreState();
}

void THtCanvasGDI::MatrixTransform(const THtCustomMatrix* M, bool Add) {
  // Adding an identity changes nothing and is skipped, but setting one is not: that resets the
  // transform.
  if (!M || (Add && M->IsIdentity())) return;
  if (HDC dc = DC()) {
    if (GetGraphicsMode(dc) != GM_ADVANCED) CheckCanvasGdi(SetGraphicsMode(dc, GM_ADVANCED) != 0);
    const XFORM x = XFormOf(M->Matrix);
    // Left multiplication applies the new matrix to coordinates first and the existing transform
    // after it. Without Add the existing transform is replaced.
    if (Add)
      CheckCanvasGdi(ModifyWorldTransform(dc, &x, MWT_LEFTMULTIPLY));
    else
      SetWorldTransform(dc, x);
  }
  THtCanvas::MatrixTransform(M, Add);
}

void THtCanvasGDI::IntersectClip(const TRectF& R) {
  // Only an error raises. An intersection that comes out empty is a valid clip, under which
  // nothing is drawn.
  if (HDC dc = DC())
    CheckCanvasGdi(IntersectClipRect(dc, RoundEvenGDI(R.Left), RoundEvenGDI(R.Top), RoundEvenGDI(R.Right),
                                     RoundEvenGDI(R.Bottom)) != ERROR_REGION);
}

void THtCanvasGDI::IntersectClip(THtPath* ClipPath) {
  HDC dc = DC();
  if (!dc || !ClipPath) return;
  std::unique_ptr<THtPathGDI> tmp;
  // Ended first, as stroking and filling do: a clip path must not be skipped
  // because nobody ended it yet.
  THtPathGDI* p = PathGDI(ClipPath, tmp);
  // A path of fewer than two points leaves the clip as it was.
  if (p->PointCount < 2) return;
  p->ReplayPath(dc, true);
  // Takes the path just replayed into the context, uses it up, and narrows the present clip by it.
  CheckCanvasGdi(SelectClipPath(dc, RGN_AND));
}

void THtCanvasGDI::SetClip(const TRectF& R) {
  HDC dc = DC();
  if (!dc) return;
  // Replaces the clip instead of narrowing it. SelectClipRgn reads a region in device units,
  // whereas IntersectClipRect goes through the world transform.
  HRGN r = CreateRectRgn(RoundEvenGDI(R.Left), RoundEvenGDI(R.Top), RoundEvenGDI(R.Right), RoundEvenGDI(R.Bottom));
  SelectClipRgn(dc, r);
  // The context took a copy of the region, so this one is still ours to delete.
  DeleteObject(r);
}

// ---- Snapping, pens and brushes ---------------------------------------------------------

Integer THtCanvasGDI::SnapToDevicePixel(Single v) const {
  const THtMatrixData& m = FCurrentMatrix;
  double x = v;
  // Rounds to a whole device pixel, then goes back to the logical integer GDI takes. At scale 2,
  // 10.2 gives 9.7 * 2 = 19.4, so 19, which is 9.5 and rounds away to 10. A rotated or mirrored
  // transform gets the plain rounding only.
  if (m.m11 > 0 && m.m12 == 0) x = GdiRoundAway((x - 0.5) * m.m11) / double(m.m11);
  return GdiRoundAway(x);
}

Integer THtCanvasGDI::SnapToDevicePixelEnd(Single v) const {
  const THtMatrixData& m = FCurrentMatrix;
  double x = v;
  // As in SnapToDevicePixel, plus half a device pixel in logical units. At scale 1, 10.2 gives 10
  // + 0.5 and ends at 11, where the start snap gives 10.
  if (m.m11 > 0 && m.m12 == 0) x = GdiRoundAway((x - 0.5) * m.m11) / double(m.m11) + 0.5 / m.m11;
  return GdiRoundAway(x);
}

// Must be followed by RestorePen before another pen is selected: the made pen and the former
// objects sit in single fields, so calls cannot nest.
void THtCanvasGDI::SelectPen(THtPen* Pen) {
  const Cardinal cap = Pen->LineCap() == lcFlat ? PS_ENDCAP_FLAT : Pen->LineCap() == lcSquare ? PS_ENDCAP_SQUARE
                                                                                                : PS_ENDCAP_ROUND;
  // Indexed by the pen's style; a value beyond the table takes the last entry, the null pen, which
  // draws nothing.
  static constexpr Cardinal kDash[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
  const Cardinal join = Pen->LineJoin() == ljMiter ? PS_JOIN_MITER : Pen->LineJoin() == ljBevel ? PS_JOIN_BEVEL
                                                                                                  : PS_JOIN_ROUND;
  LOGBRUSH lb;
  lb.lbColor = GdiColorOf(Pen->Color());
  // A width that is not finite counts as 0, and the upper bound keeps the conversion to an integer
  // in range.
  const double w = std::isfinite(Pen->Width()) ? std::clamp(double(Pen->Width()), 0.0, 1e6) : 0;
  // A pattern of its own (SVG's dash array, kept in widths) as a user style of
  // logical lengths.
  std::vector<Cardinal> user;
  // Dash lengths are multiples of the pen width, taken as at least 1: dashes 3 and 1 become 6 and
  // 2 at width 2, and stay 3 and 1 at width 0.5.
  for (Single d : Pen->Dashes)
    user.push_back(Cardinal(std::clamp(std::lround(double(d) * std::max(1.0, w)), 0L, 1L << 20)));
  // ExtCreatePen takes at most 16 style entries; a longer pattern falls back to the pen's plain
  // style.
  if (user.size() > 16) user.clear();
  const Cardinal dash = user.empty() ? kDash[std::min<size_t>(Pen->Style(), 5)] : PS_USERSTYLE;
  FMadePen = ExtCreatePen(PS_GEOMETRIC | cap | dash | join, Cardinal(RoundEvenGDI(w)), lb, Cardinal(user.size()),
                          user.empty() ? nullptr : user.data());
  FSavePen = ::SelectPen(DC(), FMadePen);
  // The canvas does not fill while it strokes.
  FSaveBrush = ::SelectBrush(DC(), NullBrush());
}

void THtCanvasGDI::RestorePen() {
  ::SelectPen(DC(), FSavePen);
  ::SelectBrush(DC(), FSaveBrush);
  // Deleted only after the former pen is selected again, since GDI does not delete an object that
  // is in use.
  if (FMadePen) DeleteObject(FMadePen);
  FMadePen = nullptr;
}

void THtCanvasGDI::SelectBrushOf(THtBrush* Brush) {
  // Stays null for brushes that are not solid, which tells RestoreBrush that nothing was selected.
  FMadeBrush = nullptr;
  if (Brush->Kind != hbSolid) return;
  FMadeBrush = Brush->Color() == CLR_NONE ? NullBrush() : CreateSolidBrush(GdiColorOf(Brush->Color()));
  FSaveBrush = ::SelectBrush(DC(), FMadeBrush);
}

void THtCanvasGDI::RestoreBrush() {
  if (!FMadeBrush) return;
  ::SelectBrush(DC(), FSaveBrush);
  // The null brush is a stock object and is not ours to delete.
  if (FMadeBrush != NullBrush()) DeleteObject(FMadeBrush);
  FMadeBrush = nullptr;
}

// The result is either the caller's own path or a converted copy owned by Tmp, so Tmp has to
// outlive its use.
THtPathGDI* THtCanvasGDI::PathGDI(THtPath* Path, std::unique_ptr<THtPathGDI>& Tmp) const {
  auto* p = dynamic_cast<THtPathGDI*>(Path);
  if (!p) {
    Tmp = std::make_unique<THtPathGDI>(Path->ForClip());
    Tmp->AddPath(*Path);
    Tmp->SetFillModeWinding(Path->FillModeWinding());
    p = Tmp.get();
  }
  // This also ends the caller's own path when it is already a THtPathGDI.
  if (!p->Ended) p->EndPath();
  return p;
}

bool THtCanvasGDI::PointInPath(Single X, Single Y, THtPath* Path) {
  if (!Path) return false;
  std::unique_ptr<THtPathGDI> tmp;
  THtPathGDI* p = PathGDI(Path, tmp);
  // Tests against the path's region in whole units, so both the point and the outline are rounded.
  return PtInRegion(p->GetRegion(), RoundEvenGDI(X), RoundEvenGDI(Y));
}

// ---- Shapes ------------------------------------------------------------------------------

void THtCanvasGDI::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  HDC dc = DC();
  if (!dc || !Pen) return;
  SelectPen(Pen);
  Integer X1, Y1, X2, Y2;
  // Slanted lines snap both ends alike. Level and upright ones use the end snap along their
  // direction and share one coordinate across it, so they stay straight.
  if (x1 != x2 && y1 != y2) {
    X1 = SnapToDevicePixel(x1), Y1 = SnapToDevicePixel(y1), X2 = SnapToDevicePixel(x2), Y2 = SnapToDevicePixel(y2);
  } else if (y1 == y2 && x1 != x2) {
    X1 = SnapToDevicePixel(x1), Y1 = SnapToDevicePixel(y1), X2 = SnapToDevicePixelEnd(x2), Y2 = Y1;
  } else {
    // A line of no length comes here too: at scale 1 a point at 10.2 runs from 10 to 11 instead of
    // vanishing.
    Y1 = SnapToDevicePixel(y1), X1 = SnapToDevicePixel(x1), Y2 = SnapToDevicePixelEnd(y2), X2 = X1;
  }
  MoveToEx(dc, X1, Y1, nullptr);
  ::LineTo(dc, X2, Y2);
  RestorePen();
}

void THtCanvasGDI::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  HDC dc = DC();
  // Written as negated comparisons so that a size that is not a number is turned away as well.
  if (!dc || !Brush || !(w > 0) || !(h > 0)) return;
  if (Brush->Kind == hbGradient || Brush->Kind == hbRadial) {
    // Only solid brushes become GDI brushes: the others fill as a path.
    THtPathGDI p;
    p.AddRectangle(X, Y, w, h);
    p.EndPath();
    if (Brush->Kind == hbRadial) {
      // GDI has no radial fill: GDI+ draws it where allowed, else the outer colour.
      if (!FPaged && AllowGDIP) {
        FillPathGP(Brush, &p);
      } else if (!Brush->GradientColors.empty()) {
        THtBrush outer(Brush->GradientColors.back());
        FillPath(&outer, &p);
      }
      return;
    }
    FillPath(Brush, &p);
    return;
  }
  const Cardinal c = Brush->Color();
  if ((c >> 24) == 0) return;
  if ((c >> 24) == 0xFF) {
    SelectBrushOf(Brush);
    // The edges are snapped, not the size, so a rectangle that starts where this one ends gets the
    // same edge, without gap or overlap.
    const RECT r{SnapToDevicePixel(X), SnapToDevicePixel(Y), SnapToDevicePixel(X + w), SnapToDevicePixel(Y + h)};
    if (FMadeBrush) ::FillRect(dc, r, FMadeBrush);
    RestoreBrush();
    return;
  }
  TOnePixel px(c);
  // Sizes up to half a unit would round to 0. The alpha is already in the premultiplied pixel,
  // hence AC_SRC_ALPHA.
  if (w > 0.5f && h > 0.5f) {
    BLENDFUNCTION b;
    b.AlphaFormat = AC_SRC_ALPHA;
    CheckCanvasGdi(::AlphaBlend(dc, SnapToDevicePixel(X), SnapToDevicePixel(Y), RoundEvenGDI(w), RoundEvenGDI(h),
                                px.DC(), 0, 0, 1, 1, b));
  }
}

void THtCanvasGDI::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  HDC dc = DC();
  if (!dc || !Pen) return;
  // These settings remain on the caller's pen after the call.
  Pen->SetLineCap(lcSquare);
  Pen->SetLineJoin(ljMiter);
  SelectPen(Pen);
  const Cardinal c = Pen->Color();
  if ((c >> 24) == 0xFF) {
    // The stroke lies inside the rectangle: with X 10, w 20 and a pen 2 wide, its centre line runs
    // from 11 to 29.
    const Single half = Pen->Width() / 2;
    const Integer l = SnapToDevicePixel(X + half), t = SnapToDevicePixel(Y + half),
                  r = SnapToDevicePixel(X + w - half), b = SnapToDevicePixel(Y + h - half);
    // One closed figure, so that the corners join.
    BeginPath(dc);
    MoveToEx(dc, l, t, nullptr);
    ::LineTo(dc, r, t);
    ::LineTo(dc, r, b);
    ::LineTo(dc, l, b);
    ::LineTo(dc, l, t);
    CloseFigure(dc);
    EndPath(dc);
    StrokePath(dc);
  } else {
    // A GDI pen has no alpha, so a translucent frame is blended as four strips. The pixel is
    // opaque here and the alpha goes in as the constant of the blend.
    TOnePixel px(c | 0xFF000000u);
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = Byte(c >> 24);
    const Integer p = RoundEvenGDI(Pen->Width());
    if (p > 0) {
      const Integer Xi = RoundEvenGDI(X), Yi = RoundEvenGDI(Y), W = RoundEvenGDI(w), H = RoundEvenGDI(h);
      auto strip = [&](Integer x, Integer y, Integer sw, Integer sh) {
        CheckCanvasGdi(::AlphaBlend(dc, x, y, sw, sh, px.DC(), 0, 0, 1, 1, bf));
      };
      strip(Xi, Yi, W, p);
      if (h > 0) strip(RoundEvenGDI(X + w - p), Yi, p, H);
      if (W > 0) strip(Xi, RoundEvenGDI(Y + h - p), W, p);
      strip(Xi, Yi, p, H);
    }
  }
  RestorePen();
}

void THtCanvasGDI::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle,
                           Single SweepAngle) {
  HDC dc = DC();
  if (!dc || !Pen) return;
  SelectPen(Pen);
  const Integer cx = RoundEvenGDI(X + w / 2.0), cy = RoundEvenGDI(Y + h / 2.0);
  const double a0 = std::isfinite(StartAngle) ? StartAngle : 0, sw = std::isfinite(SweepAngle) ? SweepAngle : 0;
  BeginPath(dc);
  // AngleArc knows circles only; other boxes need ArcTo, which takes points on rays instead of
  // angles.
  if (GdiSameValue(w, h)) {
    const Integer r = RoundEvenGDI(w / 2.0);
    MoveToEx(dc, RoundEvenGDI(cx + r * std::cos(a0 * 0.017453292519943295)),
             RoundEvenGDI(cy + r * std::sin(a0 * 0.017453292519943295)), nullptr);
    // AngleArc counts counterclockwise, hence the negated angles. It also draws a line from the
    // current position to the start of the arc, so the move before it has to hit that start.
    CheckCanvasGdi(AngleArc(dc, cx, cy, Cardinal(std::max(r, 0)), Single(-a0), Single(-sw)));
  } else {
    // The ray points lie at the larger extent from the centre, where rounding to integers turns
    // the ray less than it would close in.
    const double r = RoundEvenGDI(std::max(w, h));
    const double t1 = a0 * 0.017453292519943295, t2 = (a0 + sw) * 0.017453292519943295;
    const Integer l = RoundEvenGDI(X), t = RoundEvenGDI(Y), rr = RoundEvenGDI(X + w), b = RoundEvenGDI(Y + h);
    const Integer x1 = RoundEvenGDI(cx + r * std::cos(t1)), y1 = RoundEvenGDI(cy + r * std::sin(t1));
    // The arc starts where the ray to the first radial point meets the ellipse.
    const double ex = (double(l) + rr) / 2, ey = (double(t) + b) / 2, rx = std::abs(double(rr) - l) / 2,
                 ry = std::abs(double(b) - t) / 2;
    // Turns the ray's angle into the ellipse's parameter. A 40 by 20 box at 0, 0 and 45 degrees
    // has its ray point at 48, 38; atan2(28 * 20, 28 * 10) is about 63.4 degrees, which starts the
    // arc at 29, 19, on the ray.
    const double a = std::atan2((y1 - ey) * rx, (x1 - ex) * ry);
    MoveToEx(dc, RoundEvenGDI(ex + rx * std::cos(a)), RoundEvenGDI(ey + ry * std::sin(a)), nullptr);
    ArcTo(dc, l, t, rr, b, x1, y1, RoundEvenGDI(cx + r * std::cos(t2)), RoundEvenGDI(cy + r * std::sin(t2)));
  }
  EndPath(dc);
  StrokePath(dc);
  RestorePen();
}

void THtCanvasGDI::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  HDC dc = DC();
  if (!dc || !Pen) return;
  // GDI+ takes the unrounded coordinates; the GDI way below rounds position and size to whole
  // units.
  if (AllowGDIP) {
    GPBracket([&](GpGraphics& g) {
      std::unique_ptr<THtPenGP> tmp;
      g.DrawEllipse(THtCanvasGP::PenGP(Pen, tmp)->Pen, X, Y, w, h);
    });
    return;
  }
  SelectPen(Pen);
  const Integer l = RoundEvenGDI(X), t = RoundEvenGDI(Y), W = RoundEvenGDI(w), H = RoundEvenGDI(h);
  // A round rectangle whose corner ellipse is as large as itself is an ellipse.
  BeginPath(dc);
  ::RoundRect(dc, l, t, l + W, t + H, W, H);
  EndPath(dc);
  StrokePath(dc);
  RestorePen();
}

void THtCanvasGDI::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  HDC dc = DC();
  if (!dc || !Brush) return;
  if (Brush->Kind == hbGradient || Brush->Kind == hbRadial) {
    // Gradients fill as a path (a brush's colour would be the gradient's nothing).
    THtPathGDI p;
    p.MoveTo(X, Y);
    p.AddArc(X, Y, w, h, 0, 360, 1);
    p.CloseFigure();
    FillPath(Brush, &p);
    return;
  }
  if (AllowGDIP) {
    GPBracket([&](GpGraphics& g) { g.FillEllipse(GpSolidBrush(Brush->Color()), X, Y, w, h); });
    return;
  }
  SelectBrushOf(Brush);
  const Integer l = RoundEvenGDI(X), t = RoundEvenGDI(Y), W = RoundEvenGDI(w), H = RoundEvenGDI(h);
  // Filled by way of a path, because RoundRect called directly would also draw an outline with the
  // context's pen.
  BeginPath(dc);
  ::RoundRect(dc, l, t, l + W, t + H, W, H);
  EndPath(dc);
  ::FillPath(dc);
  RestoreBrush();
}

void THtCanvasGDI::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  HDC dc = DC();
  if (!dc || !Pen) return;
  const double half = Pen->Width() / 2.0;
  if (FPaged || !AllowGDIP) {
    SelectPen(Pen);
    BeginPath(dc);
    // The 0.01 tips halves outward: a pen 1 wide on edges 10 and 20 gives 10.49 and 19.51, so 10
    // and 20. The radii are doubled because GDI takes the corner ellipse's full width and height.
    const bool ok = ::RoundRect(dc, RoundEvenGDI(R.Left + half - 0.01), RoundEvenGDI(R.Top + half - 0.01),
                                RoundEvenGDI(R.Right - half + 0.01), RoundEvenGDI(R.Bottom - half + 0.01),
                                RoundEvenGDI(2.0 * RadiusX), RoundEvenGDI(2.0 * RadiusY));
    EndPath(dc);
    StrokePath(dc);
    RestorePen();
    // Checked only now, so that an error does not leave the pen selected.
    CheckCanvasGdi(ok);
    return;
  }
  THtPathGDI p;
  p.AddRoundRect(Single(R.Left + half), Single(R.Top + half), Single(R.Right - R.Left - 2 * half),
                 Single(R.Bottom - R.Top - 2 * half), RadiusX, RadiusY);
  DrawPath(Pen, &p);
}

void THtCanvasGDI::DrawPath(THtPen* Pen, THtPath* Path) {
  HDC dc = DC();
  if (!dc || !Pen || !Path) return;
  std::unique_ptr<THtPathGDI> tmp;
  THtPathGDI* p = PathGDI(Path, tmp);
  // Paths of straight lines stay with GDI even where GDI+ is allowed, and so does everything on a
  // paged canvas.
  if (!FPaged && p->fHasCurves && AllowGDIP) {
    // Through the GDI+-role pen: its dash style, pattern, caps and join too.
    GPBracket([&](GpGraphics& g) {
      std::unique_ptr<THtPenGP> tmp;
      g.DrawPath(THtCanvasGP::PenGP(Pen, tmp)->Pen, p->GdiPlusPath());
    });
    return;
  }
  SelectPen(Pen);
  if (p->PointCount == 2 && p->PointTypes[1] == PT_LINETO) {
    MoveToEx(dc, p->Points[0].X, p->Points[0].Y, nullptr);
    ::LineTo(dc, p->Points[1].X, p->Points[1].Y);
  } else if (p->PointCount > 0) {
    // Drawn as one stroke, so that the joins of a figure meet.
    p->ReplayPath(dc, true);
    CheckCanvasGdi(StrokePath(dc));
  }
  RestorePen();
}

void THtCanvasGDI::FillPath(THtBrush* Brush, THtPath* Path) {
  HDC dc = DC();
  if (!dc || !Brush || !Path) return;
  std::unique_ptr<THtPathGDI> tmp;
  THtPathGDI* p = PathGDI(Path, tmp);
  // GDI's bands run over the path's bounds: a gradient that repeats or has its
  // own matrix (an SVG gradient's bounding-box units) needs GDI+ where allowed.
  const bool ownLine = Brush->Kind == hbGradient && (Brush->Spread != gsPad || Brush->Matrix);
  if (!FPaged && (p->fHasCurves || ownLine) && AllowGDIP)
    FillPathGP(Brush, p);
  else
    FillPathGDI(Brush, p);
}

void THtCanvasGDI::GPBracket(const std::function<void(GpGraphics&)>& Draw) {
  // Made while the context carries the world transform, which the graphics
  // keeps; the context's own is reset so that it does not apply twice.
  std::unique_ptr<GpGraphics> g = GpGraphics::FromHDC(DC());
  g->SetSmoothingMode(FSmoothing ? SmoothingModeAntiAlias : SmoothingModeNone);
  // Saves the base class's state together with the context, so whatever Draw changes is undone on
  // both exits.
  SaveState();
  try {
    ModifyWorldTransform(DC(), nullptr, MWT_IDENTITY);
    Draw(*g);
  } catch (...) {
    // The graphics must let go of the context before its state is restored, here as on the normal
    // way out.
    g.reset();
    RestoreState();
    throw;
  }
  g.reset();
  RestoreState();
}

void THtCanvasGDI::FillPathGP(THtBrush* Brush, THtPathGDI* Path) {
  GPBracket([&](GpGraphics& gr) {
    GpGraphics* g = &gr;
    std::unique_ptr<GpBrush> b;
    switch (Brush->Kind) {
      case hbSolid:
        b = std::make_unique<GpSolidBrush>(Brush->Color());
        break;
      case hbGradient:
      case hbRadial: {
        // As the GDI+-role canvas fills them: the brush's own line, spread and
        // matrix; a radial one over the outer colour.
        if (Brush->GradientColors.empty()) break;
        std::unique_ptr<THtBrushGP> tmp;
        // tmp may own the converted brush, so it has to live until the fill below.
        THtBrushGP* gb = THtCanvasGP::BrushGP(Brush, tmp);
        if (Brush->Kind == hbRadial) {
          // Laid down first over the whole path, so that parts the radial brush does not reach
          // still show the outer colour.
          g->FillPath(GpSolidBrush(Brush->GradientColors.back()), Path->GdiPlusPath());
          THtCanvasGP::MakeRadialBrush(gb, Brush->OffsetX + Brush->CX, Brush->OffsetY + Brush->CY,
                                       {Brush->OffsetX + Brush->FX, Brush->OffsetY + Brush->FY},
                                       Path->GdiPlusPath().GetBounds());
        }
        if (gb->Brush) g->FillPath(*gb->Brush, Path->GdiPlusPath());
        break;
      }
      default:
        break;
    }
    if (b) g->FillPath(*b, Path->GdiPlusPath());
  });
}

void THtCanvasGDI::FillPathGDI(THtBrush* Brush, THtPathGDI* Path) {
  HDC dc = DC();
  if (Path->PointCount < 3) return;
  const Cardinal c = Brush->Color();
  // Gradients and opaque colours need no blending. A device that cannot blend gets a translucent
  // colour as a solid one.
  if (Brush->Kind == hbGradient || (c >> 24) == 0xFF || GetDeviceCaps(dc, SHADEBLENDCAPS) <= 0) {
    FillPathPlain(Brush, Path);
    return;
  }
  if ((c >> 24) == 0) return;
  TRectF b;
  Path->GetBounds(b, nullptr);
  if (b.Right - b.Left == 0 || b.Bottom - b.Top == 0) return;
  TOnePixel px(c | 0xFF000000u);
  // The path becomes a clip for the blend; this save is what takes the clip away again.
  CheckCanvasGdi(SaveDC(dc) != 0);
  bool ok = true;
  try {
    Path->ReplayPath(dc, true);
    CheckCanvasGdi(SelectClipPath(dc, RGN_AND));
    BLENDFUNCTION bf;
    bf.SourceConstantAlpha = Byte(c >> 24);
    const Integer l = RoundEvenGDI(b.Left), t = RoundEvenGDI(b.Top);
    // The 2 extra units make up for rounding, and the clip cuts off the surplus. The result is
    // kept in ok so that the context is restored before an error is raised.
    ok = ::AlphaBlend(dc, l, t, RoundEvenGDI(b.Right - b.Left) + 2, RoundEvenGDI(b.Bottom - b.Top) + 2, px.DC(), 0, 0,
                      1, 1, bf);
  } catch (...) {
    RestoreDC(dc, -1);
    throw;
  }
  CheckCanvasGdi(RestoreDC(dc, -1));
  CheckCanvasGdi(ok);
}

void THtCanvasGDI::FillPathPlain(THtBrush* Brush, THtPathGDI* Path) {
  HDC dc = DC();
  if (Brush->Kind == hbGradient) {
    TRectF bf;
    Path->GetBounds(bf, nullptr);
    TRect B{RoundEvenGDI(bf.Left), RoundEvenGDI(bf.Top), RoundEvenGDI(bf.Right) + 2, RoundEvenGDI(bf.Bottom) + 2};
    CheckCanvasGdi(SaveDC(dc) != 0);
    try {
      Path->ReplayPath(dc, true);
      CheckCanvasGdi(SelectClipPath(dc, RGN_AND));
      // Bands along the axis nearer to the gradient's direction (0 degrees up, 90
      // right, 180 down), the stops turned round when it points up or left.
      const double th = double(Brush->Angle) * 0.017453292519943295, dx = std::sin(th), dy = -std::cos(th);
      const bool vertical = std::fabs(dy) > std::fabs(dx);
      const bool back = vertical ? dy < 0 : dx < 0;
      // Stops count only as pairs of colour and position; with fewer than two nothing is drawn.
      const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
      for (size_t i = 0; i + 1 < n; ++i) {
        TRIVERTEX v[2];
        const Single q0 = Brush->GradientPositions[i], q1 = Brush->GradientPositions[i + 1];
        // Angle 0 points up, so back is set: the stops 0 to 0.25 become the band 0.75 to 1 at the
        // bottom, and the colours of the pair are swapped below to match.
        const Single p0 = back ? 1 - q1 : q0, p1 = back ? 1 - q0 : q1;
        if (vertical) {
          // Both ends come from stop positions measured from the same top, so neighbouring bands
          // share their edge exactly.
          v[0].x = B.Left, v[0].y = B.Top + RoundEvenGDI(p0 * (B.Bottom - B.Top));
          v[1].x = B.Right, v[1].y = B.Top + RoundEvenGDI(p1 * (B.Bottom - B.Top));
        } else {
          v[0].x = B.Left + RoundEvenGDI(p0 * (B.Right - B.Left)), v[0].y = B.Top;
          v[1].x = B.Left + RoundEvenGDI(p1 * (B.Right - B.Left)), v[1].y = B.Bottom;
        }
        for (int k = 0; k < 2; ++k) {
          const Cardinal col = Brush->GradientColors[i + (back ? 1 - k : k)];
          // GradientFill takes 16-bit channels, so 0xFF becomes 0xFF00. The colour's alpha is not
          // passed on.
          v[k].Red = uint16_t(((col >> 16) & 0xFF) * 256);
          v[k].Green = uint16_t(((col >> 8) & 0xFF) * 256);
          v[k].Blue = uint16_t((col & 0xFF) * 256);
        }
        const GRADIENT_RECT gr{0, 1};
        CheckCanvasGdi(
            GradientFill(dc, v, 2, &gr, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H));
      }
    } catch (...) {
      RestoreDC(dc, -1);
      throw;
    }
    CheckCanvasGdi(RestoreDC(dc, -1));
    return;
  }
  SelectBrushOf(Brush);
  // Decides whether inner figures leave holes, and has to be set before FillPath runs.
  SetPolyFillMode(dc, Path->FModeWinding ? WINDING : ALTERNATE);
  try {
    Path->ReplayPath(dc, true);
    CheckCanvasGdi(::FillPath(dc));
  } catch (...) {
    // Replaying or filling may raise, and the made brush must still be deselected and deleted.
    RestoreBrush();
    throw;
  }
  RestoreBrush();
}
