/*
 * Puts a GDI+ style drawing interface on top of the raster core. Brushes and pens become a
 * TRasterPaint or TRasterStroke at the moment of drawing, while fonts and images hold the raster
 * font or surface that drawing uses. GpGraphics keeps clip, world transform and modes in FState; a
 * drawing call either hands them to a metafile recorder through RecordState or puts them on the
 * raster context between Begin and End. Lines, rectangles, ellipses and arcs are built as paths
 * and end in StrokePath or FillPath. A brush or pen that cannot be used returns false from Paint
 * or Stroke, and the call then draws nothing.
 */
#include "gdiplus/gdiplus.h"
#include "gdiplus/gpmetafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/gifreader.h"
#include "imaging/stillpicture.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

constexpr double kGpPi = 3.14159265358979323846;

bool GpFinite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// The factor named first acts on a point first; Multiply on GpMatrix relies on this order for
// prepend and append.
TRasterMatrix GpApply(const TRasterMatrix& First, const TRasterMatrix& Then) {
  return TRasterMatrix::Multiply(First, Then);
}

// Parametric angle (radians) of the point of an ellipse seen at a polar angle.
double GpParametric(double Polar, double RX, double RY) {
  // Scaling sine and cosine by the opposite radius undoes the stretch of the ellipse. With RX 2,
  // RY 1 and a polar angle of 45 degrees the result is atan2(2, 1), about 63.4 degrees, and the
  // point (2 cos, 1 sin) = (0.89, 0.89) is indeed seen at 45. The result lies within half a turn
  // of 0, so callers taking differences have to put whole turns back.
  return std::atan2(RX * std::sin(Polar), RY * std::cos(Polar));
}

// The sort is stable so that two stops at one position keep the order they were given in, which
// decides the colour on each side of a hard edge.
void GpSortStops(std::vector<TRasterStop>& Stops) {
  std::stable_sort(Stops.begin(), Stops.end(),
                   [](const TRasterStop& a, const TRasterStop& b) { return a.Position < b.Position; });
}

// Builds the stops in a local list and moves them to Out as the last step, so a refused call
// leaves the brush with the stops it had. Positions outside 0 to 1 are pulled to the nearer end
// (1.2 becomes 1), but one that is not finite refuses the whole list.
GpStatus GpMakeStops(const Cardinal* Colors, const Single* Positions, Integer Count, std::vector<TRasterStop>& Out) {
  if (!Colors || !Positions || Count < 2) return GpInvalidParameter;
  std::vector<TRasterStop> s;
  for (Integer i = 0; i < Count; ++i) {
    const double p = Positions[i];
    if (!std::isfinite(p)) return GpInvalidParameter;
    s.push_back({std::clamp(p, 0.0, 1.0), TRasterColor::FromARGB(Colors[i])});
  }
  GpSortStops(s);
  Out = std::move(s);
  return GpOk;
}

}  // namespace

// ---- Matrices -------------------------------------------------------------------------

void GpMatrix::Multiply(const GpMatrix& Other, GpMatrixOrder Order) {
  // Prepending makes Other act on points before the present matrix, appending after it. Translate
  // and Scale come through here, so the order is decided in this one place.
  M = Order == MatrixOrderPrepend ? GpApply(Other.M, M) : GpApply(M, Other.M);
}

void GpMatrix::Translate(Single X, Single Y, GpMatrixOrder Order) {
  Multiply(GpMatrix(TRasterMatrix::Translation(X, Y)), Order);
}

void GpMatrix::Scale(Single X, Single Y, GpMatrixOrder Order) {
  Multiply(GpMatrix(TRasterMatrix::Scaling(X, Y)), Order);
}

GpPointF GpMatrix::TransformPoint(GpPointF P) const {
  const TRasterPoint r = M.Apply(P.X, P.Y);
  return {Single(r.X), Single(r.Y)};
}

// ---- Paths ----------------------------------------------------------------------------

void GpPath::Reset() { FPath.Clear(); }

void GpPath::StartFigure() { FPath.NewFigure(); }

void GpPath::CloseFigure() {
  // A figure without a current point has nothing to close, so Close is skipped; a new figure is
  // begun either way.
  if (FPath.HasCurrentPoint()) FPath.Close();
  FPath.NewFigure();
}

// Brings the path to (X, Y) before a segment is added: a move when no figure is open, else a
// joining line. The line is left out when the path already ends exactly there, so segments given
// end to end do not collect zero-length pieces.
void GpPath::Continue(Single X, Single Y) {
  if (!FPath.HasCurrentPoint()) return FPath.MoveTo(X, Y);
  const TRasterPoint c = FPath.CurrentPoint();
  if (c.X != X || c.Y != Y) FPath.LineTo(X, Y);
}

void GpPath::AddLine(Single x1, Single y1, Single x2, Single y2) {
  if (!GpFinite(x1, y1) || !GpFinite(x2, y2)) return;
  Continue(x1, y1);
  // Added even when both ends coincide, so a line of no length still leaves a segment in the path.
  FPath.LineTo(x2, y2);
}

// Adds part of the ellipse inscribed in the box. Angles arrive in degrees as seen from the centre,
// while the raster arc counts in the ellipse's own parameter, so both ends are converted and the
// difference is the sweep. A box without positive width and height adds nothing, not even the
// joining line.
void GpPath::AddArc(Single X, Single Y, Single W, Single H, Single StartAngle, Single SweepAngle) {
  if (!GpFinite(X, Y) || !GpFinite(W, H) || !GpFinite(StartAngle, SweepAngle) || W <= 0 || H <= 0) return;
  const double rx = W / 2.0, ry = H / 2.0, cx = X + rx, cy = Y + ry;
  double sweep = std::clamp(double(SweepAngle), -360.0, 360.0);
  const double a0 = std::fmod(double(StartAngle), 360.0) * kGpPi / 180;
  const double t0 = GpParametric(a0, rx, ry);
  double dt;
  // A full turn needs its own case: start and end convert to the same angle, so the difference
  // below would give an empty arc. copysign keeps the direction.
  if (std::fabs(sweep) >= 360) {
    dt = std::copysign(2 * kGpPi, sweep);
  } else {
    // The conversion wraps at half a turn, hence the correction that follows. On a circle, start
    // 170 and sweep 20 end at 190, which converts to -170; the difference is -340, and one added
    // turn gives the 20 wanted.
    dt = GpParametric(a0 + sweep * kGpPi / 180, rx, ry) - t0;
    // The parametric sweep turns the same way as the polar one, by less than a turn.
    if (sweep > 0)
      while (dt < 0) dt += 2 * kGpPi;
    else if (sweep < 0)
      while (dt > 0) dt -= 2 * kGpPi;
    else
      dt = 0;
  }
  // The arc's start is worked out here so that Continue can join it to the open figure by a line;
  // the arc itself then begins at that point.
  const TRasterPoint s{cx + rx * std::cos(t0), cy + ry * std::sin(t0)};
  Continue(Single(s.X), Single(s.Y));
  FPath.Arc(cx, cy, rx, ry, t0, dt);
}

// Takes a start point and then three points for each curve, each curve beginning where the last
// one ended. Points left over at the end are ignored: with 6 points the first 4 make one curve and
// the other 2 are not read.
void GpPath::AddBeziers(const GpPointF* Points, Integer Count) {
  if (!Points || Count < 4) return;
  Continue(Points[0].X, Points[0].Y);
  for (Integer i = 1; i + 2 < Count; i += 3)
    FPath.CurveTo(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y, Points[i + 2].X, Points[i + 2].Y);
}

void GpPath::AddRectangle(const GpRectF& R) {
  if (!GpFinite(R.X, R.Y) || !GpFinite(R.Width, R.Height)) return;
  // A new figure before and after keeps the rectangle from being joined to its neighbours. The far
  // edges are added in double, so they are not rounded to Single.
  FPath.NewFigure();
  FPath.AddRect({R.X, R.Y, double(R.X) + R.Width, double(R.Y) + R.Height});
  FPath.NewFigure();
}

void GpPath::AddEllipse(Single X, Single Y, Single W, Single H) {
  if (!GpFinite(X, Y) || !GpFinite(W, H)) return;
  FPath.NewFigure();
  // One full turn starting at angle 0. GpPathGradientBrush reads the ellipse's axes back from the
  // points this leaves, so start angle and direction have to stay as they are.
  FPath.Arc(X + W / 2.0, Y + H / 2.0, W / 2.0, H / 2.0, 0, 2 * kGpPi);
  FPath.Close();
  FPath.NewFigure();
}

// Replays the other path's operations one at a time. Ops and points are separate lists: k moves on
// by 1 for a move or line, by 3 for a curve and by 0 for a close, and has to stay in step with the
// operations.
void GpPath::AddPath(const GpPath& Other, bool Connect) {
  // Added to itself: read from a copy, as the storage moves while it grows.
  if (&Other == this) {
    // The copy is a different object, so the call below does not come back into this branch.
    const GpPath copy(Other);
    return AddPath(copy, Connect);
  }
  const auto& ops = Other.FPath.Ops();
  const auto& pts = Other.FPath.Points();
  if (!Connect) FPath.NewFigure();
  size_t k = 0;
  bool first = true;
  for (auto op : ops) {
    switch (op) {
      case TRasterPath::opMove:
        // With Connect the opening move turns into a line from the present end point, or stays a
        // move when there is none. Later moves are kept, so the other figures stay apart.
        if (first && Connect)
          Continue(Single(pts[k].X), Single(pts[k].Y));
        else
          FPath.MoveTo(pts[k].X, pts[k].Y);
        ++k;
        break;
      case TRasterPath::opLine:
        FPath.LineTo(pts[k].X, pts[k].Y);
        ++k;
        break;
      case TRasterPath::opCurve:
        FPath.CurveTo(pts[k].X, pts[k].Y, pts[k + 1].X, pts[k + 1].Y, pts[k + 2].X, pts[k + 2].Y);
        k += 3;
        break;
      case TRasterPath::opClose:
        FPath.Close();
        FPath.NewFigure();
        break;
    }
    first = false;
  }
}

GpStatus GpPath::GetLastPoint(GpPointF& P) const {
  if (FPath.Points().empty()) return GpInvalidParameter;
  // The last point stored. Closing a figure stores no point, so after a close this is still the
  // end of its last segment, not the figure's start.
  const TRasterPoint p = FPath.Points().back();
  P = {Single(p.X), Single(p.Y)};
  return GpOk;
}

GpRectF GpPath::GetBounds(const GpMatrix* M) const {
  TRasterRect r;
  // The matrix is used for the measurement alone and the path stays as it is; null measures it
  // untransformed. A path without bounds gives a default rectangle.
  if (!FPath.Bounds(r, M ? &M->M : nullptr)) return {};
  return {Single(r.Left), Single(r.Top), Single(r.Right - r.Left), Single(r.Bottom - r.Top)};
}

void GpPath::Transform(const GpMatrix& M) { FPath.Transform(M.M); }

bool GpPath::IsVisible(Single X, Single Y) const { return FPath.FillContains(X, Y, Rule(), nullptr, 0.01); }

// ---- Regions --------------------------------------------------------------------------

GpRegion::GpRegion(const GpRectF& R) {
  // A rectangle that is empty or not finite still adds a part, with an empty path. That part
  // matters: a region with no parts at all counts as infinite, while an empty part lets nothing
  // through.
  TPart p{{}, rfWinding};
  if (GpFinite(R.X, R.Y) && GpFinite(R.Width, R.Height) && R.Width > 0 && R.Height > 0)
    p.Path.AddRect({R.X, R.Y, double(R.X) + R.Width, double(R.Y) + R.Height});
  FParts.push_back(std::move(p));
}

// The path's fill rule is stored with its copy, since parts joined later by Intersect may each use
// a different one.
GpRegion::GpRegion(const GpPath& P) { FParts.push_back({P.Raster(), P.Rule()}); }

// No geometry is computed: a region is a list of parts and a point is inside when every part holds
// it, so intersecting means appending. An infinite Other has no parts and changes nothing.
void GpRegion::Intersect(const GpRegion& Other) {
  FParts.insert(FParts.end(), Other.FParts.begin(), Other.FParts.end());
}

void GpRegion::Transform(const GpMatrix& M) {
  for (TPart& p : FParts) p.Path.Transform(M.M);
}

// One part that misses the point decides; without parts the loop does not run and the point counts
// as inside, as suits the infinite region.
bool GpRegion::IsVisible(Single X, Single Y) const {
  for (const TPart& p : FParts)
    if (!p.Path.FillContains(X, Y, p.Rule, nullptr, 0.01)) return false;
  return true;
}

// Answers with the box of the part that has the smallest area. The intersection lies within each
// part, so it lies within that box, though it may be smaller. With parts of 100 by 100 and 50 by
// 300 the areas are 10000 and 15000, and the first box is returned.
GpRectF GpRegion::GetBounds() const {
  if (FParts.empty()) return {-4194304, -4194304, 8388608, 8388608};
  TRasterRect best{};
  bool have = false;
  for (const TPart& p : FParts) {
    TRasterRect r;
    // One part without bounds empties the whole intersection.
    if (!p.Path.Bounds(r)) return {};
    if (!have || (r.Right - r.Left) * (r.Bottom - r.Top) < (best.Right - best.Left) * (best.Bottom - best.Top)) best = r;
    have = true;
  }
  return {Single(best.Left), Single(best.Top), Single(best.Right - best.Left), Single(best.Bottom - best.Top)};
}

// ---- Brushes --------------------------------------------------------------------------

bool GpSolidBrush::Paint(TRasterPaint& P) const {
  P = TRasterPaint::Solid(TRasterColor::FromARGB(FColor));
  return true;
}

GpLinearGradientBrush::GpLinearGradientBrush(const GpRectF& R, Cardinal Color1, Cardinal Color2, Single Angle,
                                             bool AngleScalable)
    : GpBrush(gbkLinear), FRect(R), FAngle(Angle), FScalable(AngleScalable) {
  // Two stops at the ends until SetInterpolationColors replaces them.
  FStops = {{0, TRasterColor::FromARGB(Color1)}, {1, TRasterColor::FromARGB(Color2)}};
}

GpStatus GpLinearGradientBrush::SetInterpolationColors(const Cardinal* Colors, const Single* Positions,
                                                       Integer Count) {
  return GpMakeStops(Colors, Positions, Count, FStops);
}

// Works out the gradient line in the brush's own space and leaves FTransform to the paint's
// matrix. A 100 by 50 rectangle at (0, 0) with angle 0 gives half = 50 and a line from (0, 25) to
// (100, 25). At 45 degrees without scaling half is about 53 and the line runs from (12.5, -12.5)
// to (87.5, 62.5), so the corners (0, 0) and (100, 50) get exactly the end colours.
bool GpLinearGradientBrush::Paint(TRasterPaint& P) const {
  if (!GpFinite(FRect.X, FRect.Y) || !GpFinite(FRect.Width, FRect.Height) || !std::isfinite(FAngle)) return false;
  // The gradient runs through the rectangle's centre along the angle; its ends are
  // where the lines across it touch the rectangle's far corners.
  const double a = double(FAngle) * kGpPi / 180;
  double dx = std::cos(a), dy = std::sin(a);
  // A scalable angle is stretched with the rectangle: 45 degrees then follows the diagonal. For
  // 100 by 50 the direction becomes about (0.89, 0.45). It is brought back to length 1 because
  // half below is a distance along a unit direction; both sides must be positive so that the
  // length cannot be 0.
  if (FScalable && FRect.Width > 0 && FRect.Height > 0) {
    dx *= FRect.Width;
    dy *= FRect.Height;
    const double l = std::hypot(dx, dy);
    dx /= l;
    dy /= l;
  }
  const double cx = FRect.X + FRect.Width / 2.0, cy = FRect.Y + FRect.Height / 2.0;
  const double half = (std::fabs(dx) * FRect.Width + std::fabs(dy) * FRect.Height) / 2;
  P = TRasterPaint();
  P.Kind = rpLinear;
  P.Start = {cx - dx * half, cy - dy * half};
  P.End = {cx + dx * half, cy + dy * half};
  P.Stops = FStops;
  // Every wrap mode other than clamp and tile is drawn as a reflection.
  P.Extend = FWrap == WrapModeClamp ? rePad : FWrap == WrapModeTile ? reRepeat : reReflect;
  P.Matrix = FTransform.M;
  return true;
}

GpPathGradientBrush::GpPathGradientBrush(const GpPath& Path) : GpBrush(gbkPathGradient) {
  const GpRectF b = Path.GetBounds();
  // Written as !(x > 0) so that a NaN size is refused as well. After this the brush keeps its
  // failed status and Paint returns false.
  if (Path.Raster().Empty() || !(b.Width > 0) || !(b.Height > 0)) {
    FStatus = GpInvalidParameter;
    return;
  }
  // The ellipse through the path's outline: its bounds when the path is an
  // axis-aligned ellipse; a transformed one keeps the transform, read from three
  // of its points (the first figure starts at angle 0).
  const auto& pts = Path.Raster().Points();
  const double cx = b.X + b.Width / 2.0, cy = b.Y + b.Height / 2.0;
  // Four quarter curves store 1 + 4 * 3 = 13 points, so a path with at least that many is read as
  // an ellipse and a shorter one goes by its bounds.
  if (pts.size() >= 13) {
    // Quarter arcs from angle 0: points 0, 3, 6 are at 0, 90 and 180 degrees.
    const TRasterPoint p0 = pts[0], p1 = pts[3], p2 = pts[6];
    const double ox = (p0.X + p2.X) / 2, oy = (p0.Y + p2.Y) / 2;
    // Maps the unit circle to the ellipse: (1, 0) lands on p0 and (0, 1) on p1, with the middle of
    // p0 and p2 as the origin. An ellipse in the box (0, 0, 40, 20) has p0 (40, 10), p1 (20, 20)
    // and p2 (0, 10), which gives {20, 0, 0, 10, 20, 10}. A rotated or sheared ellipse fills the
    // two middle entries too.
    FEllipse = {p0.X - ox, p0.Y - oy, p1.X - ox, p1.Y - oy, ox, oy};
  } else {
    // The ellipse inscribed in the bounds, in the same form as above.
    FEllipse = {b.Width / 2.0, 0, 0, b.Height / 2.0, cx, cy};
  }
  FCenter = {Single(FEllipse.dx), Single(FEllipse.dy)};
}

GpStatus GpPathGradientBrush::SetInterpolationColors(const Cardinal* Colors, const Single* Positions,
                                                     Integer Count) {
  return GpMakeStops(Colors, Positions, Count, FStops);
}

// Describes the gradient as a unit circle about (0, 0) and lets FEllipse, as the paint's matrix,
// shape it into the real ellipse. A matrix that cannot be inverted has no area to paint, so the
// brush is refused.
bool GpPathGradientBrush::Paint(TRasterPaint& P) const {
  if (FStatus != GpOk || !FEllipse.Finite() || FEllipse.Determinant() == 0) return false;
  TRasterMatrix inv;
  if (!FEllipse.Invert(inv)) return false;
  P = TRasterPaint();
  P.Kind = rpRadial;
  P.Center = {0, 0};
  // FCenter is in user coordinates while the paint's origin is in the unit circle, hence the
  // inverse. With {20, 0, 0, 10, 20, 10} a centre at (30, 10) becomes (0.5, 0), halfway to the
  // edge.
  const TRasterPoint f = inv.Apply(FCenter.X, FCenter.Y);
  P.Origin = GpFinite(f.X, f.Y) ? f : TRasterPoint{0, 0};
  P.RadiusX = P.RadiusY = 1;
  P.Matrix = FEllipse;
  P.Stops = FStops;
  // Until interpolation colours are set, both stops carry the centre colour and the brush paints
  // one flat colour.
  if (P.Stops.empty()) P.Stops = {{0, TRasterColor::FromARGB(FCenterColor)}, {1, TRasterColor::FromARGB(FCenterColor)}};
  P.Extend = rePad;
  return true;
}

GpTextureBrush::GpTextureBrush(const GpImage* Image, GpWrapMode Wrap, const GpRectF* Src,
                               const GpImageAttributes* Attributes)
    : GpBrush(gbkTexture), FWrap(Wrap) {
  // Without a surface FTile stays null, and Paint then reports that there is nothing to paint
  // with. A source rectangle of unusable size ends the same way.
  if (!Image || !Image->Surface()) return;
  TRasterSurface* s = Image->Surface();
  IPtr<TRasterSurface> tile(s);
  if (Src) {
    // The tile has whole pixels: the corner is rounded down and the size up. A source of {0.5,
    // 0.5, 10.2, 10.2} is cut from (0, 0) at 11 by 11.
    const Integer x = Integer(std::floor(Src->X)), y = Integer(std::floor(Src->Y));
    const Integer w = Integer(std::ceil(Src->Width)), h = Integer(std::ceil(Src->Height));
    if (!TRasterSurface::SizeFits(w, h)) return;
    tile = TRasterSurface::CreateImage(w, h);
    TRasterContext c(tile.get());
    // Replaces the new tile's pixels, alpha included, instead of blending over them.
    c.SetOperator(roSource);
    c.DrawSurface(s, {double(x), double(y), double(x) + w, double(y) + h}, {0, 0, double(w), double(h)}, 1, true,
                  false);
  }
  // A colour matrix is applied once, here, and gives the brush a surface of its own. With neither
  // a matrix nor a source rectangle the tile is the image's own surface, so later changes to the
  // image show in the brush.
  FTile = Attributes && Attributes->HasMatrix() ? Attributes->Apply(tile.get()) : tile;
}

bool GpTextureBrush::Paint(TRasterPaint& P) const {
  if (!FTile) return false;
  P = TRasterPaint();
  P.Kind = rpPattern;
  P.Pattern = FTile;
  // Clamp extends a texture by nothing, unlike the linear gradient, which carries on its end
  // colours.
  P.Extend = FWrap == WrapModeClamp ? reNone : FWrap == WrapModeTile ? reRepeat : reReflect;
  P.Smooth = false;
  P.Matrix = FMatrix.M;
  return true;
}

// ---- Pens -----------------------------------------------------------------------------

void GpPen::SetDashPattern(const std::vector<Single>& Pattern) {
  // Replaces the pattern and picks the dash style to match. Lengths are held to 0 to 1e6 and
  // values that are not finite count as 0, so {2, NaN} becomes {2, 0}. A pattern that adds up to 0
  // has no length to step along and makes the pen solid.
  FDashPattern.clear();
  double sum = 0;
  for (Single d : Pattern) {
    const Single v = std::isfinite(d) ? std::clamp(d, 0.f, 1e6f) : 0.f;
    FDashPattern.push_back(v);
    sum += v;
  }
  if (!(sum > 0)) FDashPattern.clear();
  FDashStyle = FDashPattern.empty() ? DashStyleSolid : DashStyleCustom;
}

// Translates the pen for the raster core. False means the pen draws nothing: a width that is
// negative or not finite, or a custom dash style without a pattern.
bool GpPen::Stroke(TRasterStroke& S) const {
  if (!(FWidth > 0) || !std::isfinite(FWidth)) {
    // A pen of width 0 draws one device pixel wide.
    if (FWidth != 0) return false;
  }
  S = TRasterStroke();
  S.Width = FWidth > 0 ? FWidth : 1;
  // The anchor caps reach only closed rectangles, where caps draw nothing.
  auto cap = [](GpLineCap c) { return c == LineCapSquare ? rcSquare : c == LineCapRound ? rcRound : rcFlat; };
  S.StartCap = cap(FStartCap);
  S.EndCap = cap(FEndCap);
  S.DashCap = FDashCap == DashCapRound ? rcRound : rcFlat;
  S.Join = FJoin == LineJoinBevel ? rjBevel : FJoin == LineJoinRound ? rjRound : rjMiter;
  // A miter limit below 1 is raised to 1, the least a miter join can have; one that is not finite
  // becomes 10.
  S.MiterLimit = std::isfinite(FMiterLimit) ? std::max(1.0, double(FMiterLimit)) : 10;
  switch (FDashStyle) {
    // Lengths alternate between dash and gap, so {3, 1, 1, 1} is a dash of 3, a gap of 1, a dot of
    // 1 and a gap of 1.
    case DashStyleDash: S.Dashes = {3, 1}; break;
    case DashStyleDot: S.Dashes = {1, 1}; break;
    case DashStyleDashDot: S.Dashes = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: S.Dashes = {3, 1, 1, 1, 1, 1}; break;
    case DashStyleCustom:
      if (FDashPattern.empty()) return false;
      S.Dashes.assign(FDashPattern.begin(), FDashPattern.end());
      break;
    default: break;
  }
  S.DashOffset = std::isfinite(FDashOffset) ? FDashOffset : 0;
  return true;
}

// ---- Fonts ----------------------------------------------------------------------------

namespace {
// Made at the first request and shared by the families created without a collection of their own.
GpFontCollection* GInstalledFonts = nullptr;
}

GpFontCollection* GpFontCollection::Installed() {
  if (!GInstalledFonts) GInstalledFonts = new GpFontCollection(true);
  return GInstalledFonts;
}

GpFontCollection::GpFontCollection() = default;
GpFontCollection::~GpFontCollection() = default;

// Reads the file whole and passes the bytes on, so the file is not needed afterwards. Failure to
// open or read it is reported as not found; an empty file gets through the reading and is refused
// by AddMemoryFont as an invalid parameter.
GpStatus GpFontCollection::AddFontFile(const String& FileName) {
  TBytes b;
  try {
    TFileStream f(FileName, fmOpenRead);
    b.resize(size_t(f.Size()));
    if (!b.empty()) f.ReadBuffer(b.data(), Integer(b.size()));
  } catch (const Exception&) {
    return GpFileNotFound;
  }
  return AddMemoryFont(b.data(), b.size());
}

GpStatus GpFontCollection::AddMemoryFont(const Byte* Data, size_t Size) {
  // The installed collection takes no additions.
  if (FSystem || !Data || Size == 0) return GpInvalidParameter;
  // The caller's bytes are copied. Each font sits in its own allocation, so the pointers Rebuild
  // passes on do not depend on how the list grows.
  FFonts.push_back(std::make_unique<TBytes>(Data, Data + Size));
  // Dropping the set marks it and FFamilies as out of date; the next call of Set rebuilds both.
  // Success here means the bytes were stored, since they are not parsed until then.
  FSet = nullptr;
  return GpOk;
}

// Makes the private set from all the fonts added so far, and does nothing while the present set is
// current. Adding several fonts in a row therefore costs one rebuild.
void GpFontCollection::Rebuild() {
  if (FSystem || FSet) return;
  std::vector<const TBytes*> fonts;
  for (const auto& f : FFonts) fonts.push_back(f.get());
  std::vector<std::vector<String>> families;
  FSet = TRasterFontSet::CreatePrivate(fonts, &families);
  FFamilies.clear();
  for (const auto& l : families)
    for (const String& n : l)
      if (std::none_of(FFamilies.begin(), FFamilies.end(), [&](const String& e) { return SameText(e, n); }))
        FFamilies.push_back(n);
}

TRasterFontSet* GpFontCollection::Set() const {
  if (FSystem) return TRasterFontSet::System();
  // The set is a cache filled on demand, which is why a const method may build it. The pointer
  // returned belongs to the collection, which lets go of it when another font is added; fonts made
  // earlier hold their own reference and keep the set they were matched in.
  const_cast<GpFontCollection*>(this)->Rebuild();
  return FSet.get();
}

std::vector<String> GpFontCollection::Families() const {
  std::vector<String> r;
  if (FSystem) {
    TRasterFontSet::System()->Families(r);
    return r;
  }
  // Called for its effect: FFamilies is valid only once the set has been brought up to date.
  Set();
  return FFamilies;
}

bool GpFontCollection::HasFamily(const String& Name) const {
  if (FSystem) return TRasterFontSet::System()->HasFamily(Name);
  Set();
  return std::any_of(FFamilies.begin(), FFamilies.end(), [&](const String& e) { return SameText(e, Name); });
}

// A name that is blank or not in the collection fails here, so no other family silently stands in
// for it. Without a collection the installed fonts are used.
GpFontFamily::GpFontFamily(const String& Name, const GpFontCollection* Collection)
    : FName(Name), FCollection(Collection ? Collection : GpFontCollection::Installed()) {
  if (Trim(Name).empty() || !FCollection->HasFamily(Name)) FStatus = GpFontFamilyNotFound;
}

// Makes a raster font on each call, so several values are better taken from one result than
// through the single getters. The request's size stays at its default because the metrics are in
// font units and do not depend on it.
TRasterFaceMetrics GpFontFamily::Metrics(Integer Style) const {
  if (FStatus != GpOk) return {};
  TRasterFontRequest r;
  r.Family = FName;
  r.Weight = Style & FontStyleBold ? 700 : 400;
  r.Italic = Style & FontStyleItalic;
  IPtr<TRasterFont> f(new TRasterFont(FCollection->Set(), r));
  return f->Metrics();
}

// Tests the status itself: the default metrics of a failed family have an em of 1000, where 0 is
// wanted. Ascent and descent are 0 by default and need no such test.
Integer GpFontFamily::EmHeight(Integer Style) const { return FStatus == GpOk ? Metrics(Style).UnitsPerEm : 0; }
Integer GpFontFamily::CellAscent(Integer Style) const { return Metrics(Style).Ascent; }
Integer GpFontFamily::CellDescent(Integer Style) const { return Metrics(Style).Descent; }
Integer GpFontFamily::LineSpacing(Integer Style) const {
  const TRasterFaceMetrics m = Metrics(Style);
  return m.Ascent + m.Descent + m.LineGap;
}

// Points become pixels at 96 to the inch, so 12 points are 12 * 96 / 72 = 16; sizes in other units
// are taken as pixels. When the family or size is refused FRaster stays null, which Height,
// DrawString and MeasureCharacterRanges test for. The family's own failure is reported ahead of a
// bad size.
GpFont::GpFont(const GpFontFamily& Family, Single EmSize, Integer Style, GpUnit Unit)
    : FFamily(Family), FSize(EmSize), FPixels(Unit == UnitPoint ? EmSize * 96 / 72 : EmSize), FStyle(Style) {
  if (Family.Status() != GpOk) {
    FStatus = Family.Status();
    return;
  }
  if (!(FPixels > 0) || !std::isfinite(FPixels)) {
    FStatus = GpInvalidParameter;
    return;
  }
  TRasterFontRequest r;
  r.Family = Family.Name();
  r.Weight = Style & FontStyleBold ? 700 : 400;
  r.Italic = Style & FontStyleItalic;
  r.Size = FPixels;
  FRaster = IPtr<TRasterFont>(new TRasterFont(Family.Collection()->Set(), r));
}

// Line spacing scaled from font units to pixels: ascent 900, descent 200 and gap 50 in an em of
// 1000 give 1150 * 20 / 1000 = 23 at 20 pixels. An em of 0 is replaced by 1000 to keep the
// division valid.
Single GpFont::Height() const {
  if (!FRaster) return 0;
  const TRasterFaceMetrics m = FRaster->Metrics();
  return Single(double(m.Ascent + m.Descent + m.LineGap) * FPixels / (m.UnitsPerEm ? m.UnitsPerEm : 1000));
}

// Measures an installed font directly, without the family check GpFontFamily makes, so an unknown
// name goes to the font matching as it is. A height that is not positive and finite returns the
// default metrics.
GpTextMetrics FontTextMetrics(const String& Family, Single CharHeight, bool Bold, bool Italic) {
  GpTextMetrics t;
  if (!(CharHeight > 0) || !std::isfinite(CharHeight)) return t;
  TRasterFontRequest r;
  r.Family = Family;
  r.Weight = Bold ? 700 : 400;
  r.Italic = Italic;
  // The cap equals the largest size TRasterFont keeps, so the scaling below and the widths
  // measured from the font use the same size.
  r.Size = std::min(CharHeight, 16384.0f);
  IPtr<TRasterFont> f(new TRasterFont(TRasterFontSet::System(), r));
  const TRasterFaceMetrics m = f->Metrics();
  const double e = m.UnitsPerEm ? m.UnitsPerEm : 1000;
  t.Ascent = Integer(std::round(m.Ascent / e * r.Size));
  t.Descent = Integer(std::round(m.Descent / e * r.Size));
  // The sum of the rounded parts, so the three values agree. Ascent 905 and descent 212 in an em
  // of 1000 at size 15 give 13.575 and 3.18, hence 14, 3 and a height of 17.
  t.Height = t.Ascent + t.Descent;
  // The pitch: a narrow and a wide letter of the same advance.
  const String i = u"i", w = u"W";
  TRasterTextLayout li(f.get(), i.data(), 1), lw(f.get(), w.data(), 1);
  t.FixedPitch = std::fabs(li.Width() - lw.Width()) < 1e-3;
  t.AveCharWidth = Integer(std::round(lw.Width()));
  return t;
}

GpStringFormat GpStringFormat::GenericTypographic() { return GpStringFormat(); }

// ---- Images ---------------------------------------------------------------------------

struct GpImage::TGif {
  // Compose reads each frame's pixels, rectangle and disposal from here as it needs them, so the
  // reader stays with the image.
  THtGifReader Reader;
  std::vector<Cardinal> Delays;
  Integer Composed = -1;        // the frame the surface shows
  IPtr<TRasterSurface> Before;  // the screen before the composed frame (disposal 3)
};

GpImage::~GpImage() = default;

// Returns an object even on failure. The status starts as unknown format and becomes GpOk on the
// two paths that produced a surface, so each early return reports failure without further work.
std::unique_ptr<GpImage> GpImage::FromBytes(const Byte* Data, size_t Size) {
  std::unique_ptr<GpImage> img(new GpImage);
  img->FStatus = GpUnknownImageFormat;
  if (!Data || Size == 0) return img;
  if (IsGIFData(Data, Size)) {
    auto g = std::make_unique<TGif>();
    if (!g->Reader.Load(Data, Size) || g->Reader.Frames().empty() ||
        !TRasterSurface::SizeFits(g->Reader.Width(), g->Reader.Height()))
      return img;
    img->FWidth = g->Reader.Width();
    img->FHeight = g->Reader.Height();
    img->FFrameCount = Integer(g->Reader.Frames().size());
    // Negative delays are stored as 0, as the list is unsigned.
    for (const THtGifFrame& f : g->Reader.Frames()) g->Delays.push_back(Cardinal(std::max(0, f.Delay)));
    img->FGif = std::move(g);
    img->FSurface = TRasterSurface::CreateImage(img->FWidth, img->FHeight);
    // Needs FGif, the size and the surface set above; it draws the first frame so that the image
    // can be used before any frame is selected.
    img->Compose(0);
    img->FStatus = GpOk;
    return img;
  }
  TImagePixels px;
  if (ReadStillPicture(Data, Size, px) == spNone || px.Bits != 32 || !TRasterSurface::SizeFits(px.Width, px.Height))
    return img;
  img->FSurface = TRasterSurface::FromStraightRows(px.Data.data(), size_t(px.Stride), px.Width, px.Height);
  img->FWidth = px.Width;
  img->FHeight = px.Height;
  img->FStatus = GpOk;
  return img;
}

std::unique_ptr<GpImage> GpImage::FromMemory(Integer Width, Integer Height, Integer Stride, Integer Format,
                                             const Byte* Scan0) {
  std::unique_ptr<GpImage> img(new GpImage);
  const Integer bpp = Format == PixelFormat24bppRGB ? 3 : 4;
  // The stride may be negative, so its absolute value has to cover a row. Ten pixels of 24 bits
  // need 30 bytes, so 32 and -32 pass and 28 does not. The 64-bit arithmetic keeps large widths
  // and strides from overflowing.
  if (!Scan0 || !TRasterSurface::SizeFits(Width, Height) || std::abs(Int64(Stride)) < Int64(Width) * bpp ||
      (Format != PixelFormat24bppRGB && Format != PixelFormat32bppARGB && Format != PixelFormat32bppPARGB)) {
    img->FStatus = GpInvalidParameter;
    return img;
  }
  img->FWidth = Width;
  img->FHeight = Height;
  img->FSurface = TRasterSurface::CreateImage(Width, Height);
  TRasterSurface* s = img->FSurface.get();
  // Pixels are written directly below: Flush first completes drawing still pending on the surface,
  // and MarkDirty afterwards tells it that its memory has changed.
  s->Flush();
  for (Integer y = 0; y < Height; ++y) {
    // With a negative stride Scan0 is still the top row, and the following rows lie before it in
    // memory.
    const Byte* p = Scan0 + Int64(y) * Stride;
    Byte* d = s->ScanLine(y);
    for (Integer x = 0; x < Width; ++x, p += bpp, d += 4) {
      if (Format == PixelFormat24bppRGB) {
        d[0] = p[0], d[1] = p[1], d[2] = p[2], d[3] = 255;
      } else if (Format == PixelFormat32bppARGB) {
        // The surface keeps premultiplied colour, so straight channels are scaled by their alpha:
        // 200 at alpha 128 is stored as about 100.
        d[0] = RasterPremultiply(p[0], p[3]), d[1] = RasterPremultiply(p[1], p[3]);
        d[2] = RasterPremultiply(p[2], p[3]), d[3] = p[3];
      } else {
        // Premultiplied: a channel above its alpha is not a colour; held to it.
        d[3] = p[3];
        d[0] = std::min(p[0], p[3]), d[1] = std::min(p[1], p[3]), d[2] = std::min(p[2], p[3]);
      }
    }
  }
  s->MarkDirty();
  return img;
}

std::unique_ptr<GpImage> GpImage::Create(Integer Width, Integer Height) {
  std::unique_ptr<GpImage> img(new GpImage);
  if (!TRasterSurface::SizeFits(Width, Height)) {
    img->FStatus = GpInvalidParameter;
    return img;
  }
  img->FWidth = Width;
  img->FHeight = Height;
  img->FSurface = TRasterSurface::CreateImage(Width, Height);
  return img;
}

// Swaps rows from the outside inwards through one spare row. Of 5 rows, 0 and 4 then 1 and 3
// change places and the middle one stays.
void GpImage::RotateFlipY() {
  if (!FSurface) return;
  FSurface->Flush();
  std::vector<Byte> tmp(size_t(FWidth) * 4);
  for (Integer y = 0; y < FHeight / 2; ++y) {
    Byte* a = FSurface->ScanLine(y);
    Byte* b = FSurface->ScanLine(FHeight - 1 - y);
    std::memcpy(tmp.data(), a, tmp.size());
    std::memcpy(a, b, tmp.size());
    std::memcpy(b, tmp.data(), tmp.size());
  }
  FSurface->MarkDirty();
}

// Frames are laid over the screen in order: a frame's disposal (2 clears its
// rectangle, 3 brings back what was under it) applies before the next one.
void GpImage::Compose(Integer Index) {
  TGif& g = *FGif;
  const auto& frames = g.Reader.Frames();
  // Frames build on one another, so the screen can only move forwards. Going from frame 5 to 2
  // clears it and draws 0, 1 and 2 again; going from 5 to 7 draws 6 and 7; asking for the frame
  // already shown does nothing.
  if (g.Composed > Index || g.Composed < 0) {
    TRasterContext c(FSurface.get());
    c.Clear({});
    g.Composed = -1;
    g.Before = nullptr;
  }
  while (g.Composed < Index) {
    TRasterContext c(FSurface.get());
    // The last frame's disposal waits until now so that the surface showed that frame complete in
    // the meantime.
    if (g.Composed >= 0) {
      const THtGifFrame& prev = frames[size_t(g.Composed)];
      const TRasterRect pr{double(prev.R.Left), double(prev.R.Top), double(prev.R.Right), double(prev.R.Bottom)};
      if (prev.Disposal == 2) {
        c.Save();
        // The source operator replaces pixels instead of blending, so old ones are really removed.
        // Save and Restore keep it from reaching the drawing of the next frame.
        c.SetOperator(roSource);
        c.FillRect(pr, TRasterPaint::Solid({}));
        c.Restore();
      } else if (prev.Disposal == 3 && g.Before) {
        c.Save();
        // The source operator again: transparent pixels of the saved screen have to overwrite what
        // the frame drew.
        c.SetOperator(roSource);
        c.DrawSurface(g.Before.get(), {0, 0, double(FWidth), double(FHeight)}, {0, 0, double(FWidth), double(FHeight)},
                      1, true, false);
        c.Restore();
      }
    }
    const THtGifFrame& f = frames[size_t(++g.Composed)];
    // Saved after the previous frame's disposal and before this frame is drawn, which is the state
    // to return to. It costs a second surface of the full screen size, made for frames that ask
    // for it.
    if (f.Disposal == 3) {
      g.Before = TRasterSurface::CreateImage(FWidth, FHeight);
      TRasterContext b(g.Before.get());
      b.SetOperator(roSource);
      b.DrawSurface(FSurface.get(), {0, 0, double(FWidth), double(FHeight)}, {0, 0, double(FWidth), double(FHeight)},
                    1, true, false);
    }
    const Integer w = f.R.Width(), h = f.R.Height();
    // A frame with an unusable size or too few pixel bytes is passed over, but Composed has
    // already moved on, so frame numbers still match the delays.
    if (TRasterSurface::SizeFits(w, h) && f.Pixels.size() >= size_t(w) * h * 4) {
      IPtr<TRasterSurface> fs = TRasterSurface::FromStraightRows(f.Pixels.data(), size_t(w) * 4, w, h);
      c.DrawSurface(fs.get(), {0, 0, double(w), double(h)},
                    {double(f.R.Left), double(f.R.Top), double(f.R.Right), double(f.R.Bottom)}, 1, true, false);
    }
  }
}

GpStatus GpImage::SelectActiveFrame(Integer Index) {
  if (Index < 0 || Index >= FFrameCount) return GpInvalidParameter;
  // Redraws the image's surface in place, so whoever shares that surface sees the new frame.
  if (FGif) Compose(Index);
  FActive = Index;
  return GpOk;
}

GpStatus GpImage::GetFrameDelays(std::vector<Cardinal>& Delays) const {
  if (!FGif) return GpPropertyNotFound;
  Delays = FGif->Delays;
  return GpOk;
}

// Returns a recoloured copy and leaves Src untouched. It does not test HasMatrix itself; the
// callers do that to spare the copy.
IPtr<TRasterSurface> GpImageAttributes::Apply(TRasterSurface* Src) const {
  if (!Src) return nullptr;
  IPtr<TRasterSurface> d = TRasterSurface::CreateImage(Src->Width(), Src->Height());
  Src->Flush();
  d->Flush();
  const GpColorMatrix& m = FMatrix;
  for (Integer y = 0; y < Src->Height(); ++y) {
    const Byte* p = Src->ScanLine(y);
    Byte* q = d->ScanLine(y);
    for (Integer x = 0; x < Src->Width(); ++x, p += 4, q += 4) {
      const Byte a0 = p[3];
      // The matrix works on straight colour from 0 to 1 in the order red, green, blue, alpha,
      // while the surface holds premultiplied bytes with blue first. Hence the division by alpha
      // and the reversed indices here and when storing.
      const double in[4] = {RasterUnpremultiply(p[2], a0) / 255.0, RasterUnpremultiply(p[1], a0) / 255.0,
                            RasterUnpremultiply(p[0], a0) / 255.0, a0 / 255.0};
      double out[4];
      for (int c = 0; c < 4; ++c) {
        // Each row of five is one input channel and each column one output; entries 20 to 23 are
        // constants added to the outputs. With an identity matrix but 0.5 at entry 18, an opaque
        // pixel gets alpha 1 * 0.5, stored as 128.
        double v = m[size_t(20 + c)];
        for (int r = 0; r < 4; ++r) v += in[r] * m[size_t(r * 5 + c)];
        out[c] = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0;
      }
      // The new alpha comes first because the colours are premultiplied with it, not with the old
      // one.
      const Byte a = Byte(std::lround(out[3] * 255));
      q[2] = RasterPremultiply(Byte(std::lround(out[0] * 255)), a);
      q[1] = RasterPremultiply(Byte(std::lround(out[1] * 255)), a);
      q[0] = RasterPremultiply(Byte(std::lround(out[2] * 255)), a);
      q[3] = a;
    }
  }
  d->MarkDirty();
  return d;
}

// ---- Graphics -------------------------------------------------------------------------

std::unique_ptr<GpGraphics> GpGraphics::FromHDC(HDC DC) {
  if (!DC) return nullptr;
  std::unique_ptr<GpGraphics> g(new GpGraphics);
  g->FContext.reset(TRasterContext::OnCairo(CairoFromDC(DC)));
  // Set when the DC is recording a metafile. The drawing methods test it and send their work there
  // instead of to the context.
  g->FRecorder = GpMetafileRecorder::OfDC(DC);
  return g;
}

std::unique_ptr<GpGraphics> GpGraphics::FromSurface(TRasterSurface* Surface) {
  if (!Surface) return nullptr;
  std::unique_ptr<GpGraphics> g(new GpGraphics);
  g->FContext = std::make_unique<TRasterContext>(Surface);
  return g;
}

std::unique_ptr<GpGraphics> GpGraphics::FromImage(GpImage* Image) {
  // An image that failed to load has no surface, and FromSurface turns that into null as well.
  return Image ? FromSurface(Image->Surface()) : nullptr;
}

GpGraphics::~GpGraphics() = default;

// Copies the whole of FState under a new number. The raster context needs no saving, as Begin sets
// it up afresh for each drawing.
GpGraphicsState GpGraphics::Save() {
  const GpGraphicsState id = FNextState++;
  FSaved.emplace_back(id, FState);
  return id;
}

// Looks from the newest save backwards and drops the one found together with all made after it.
// After saves 1, 2 and 3, restoring 2 leaves just 1, and 3 can no longer be restored. An unknown
// number changes nothing.
GpStatus GpGraphics::Restore(GpGraphicsState State) {
  for (size_t i = FSaved.size(); i-- > 0;)
    if (FSaved[i].first == State) {
      FState = FSaved[i].second;
      FSaved.resize(i);
      return GpOk;
    }
  return GpWrongState;
}

void GpGraphics::SetClip(const GpRectF& R, GpCombineMode Mode) { SetClip(GpRegion(R), Mode); }

void GpGraphics::SetClip(const GpRegion& R, GpCombineMode Mode) {
  GpRegion d = R;
  // The region is carried through the world transform in force now, so later changes of that
  // transform do not move the clip. Begin counts on its parts being in those coordinates.
  d.Transform(FState.World);
  // Any mode other than replace narrows the present clip.
  if (Mode == CombineModeReplace)
    FState.Clip = d;
  else
    FState.Clip.Intersect(d);
}

// Puts FState on the raster context; each call needs its End, which takes everything off again.
// The clip goes first under a default matrix because its parts are already transformed, and the
// world matrix follows for the drawing itself.
void GpGraphics::Begin() {
  TRasterContext& c = *FContext;
  c.Save();
  if (!FState.Clip.IsInfinite()) {
    c.SetMatrix({});
    for (const GpRegion::TPart& p : FState.Clip.Parts()) {
      // An empty part lets nothing through, so the clip becomes a rectangle without area and the
      // remaining parts cannot change that.
      if (p.Path.Empty()) {
        c.ClipRect({0, 0, 0, 0});
        break;
      }
      c.ClipPath(p.Path, p.Rule);
    }
  }
  c.SetMatrix(FState.World.M);
  c.SetAntialias(FState.Smoothing == SmoothingModeAntiAlias || FState.Smoothing == SmoothingModeHighQuality);
  c.SetOperator(FState.Compositing == CompositingModeSourceCopy ? roSource : roOver);
}

void GpGraphics::End() { FContext->Restore(); }

// The recorder's counterpart of Begin: a mode added to one has to be added to the other. The clip
// entries point into FState, so the result has to be used before the state changes.
GpRecordState GpGraphics::RecordState() const {
  GpRecordState s;
  if (!FState.Clip.IsInfinite())
    for (const GpRegion::TPart& p : FState.Clip.Parts()) s.Clip.emplace_back(&p.Path, p.Rule);
  s.World = FState.World.M;
  s.Antialias = FState.Smoothing == SmoothingModeAntiAlias || FState.Smoothing == SmoothingModeHighQuality;
  s.Operator = FState.Compositing == CompositingModeSourceCopy ? roSource : roOver;
  return s;
}

void GpGraphics::Clear(Cardinal Color) {
  if (FRecorder) return FRecorder->Clear(RecordState(), TRasterColor::FromARGB(Color));
  Begin();
  FContext->Clear(TRasterColor::FromARGB(Color));
  End();
}

// Pen drawing ends here, from DrawLine to DrawPath. The pen is tested before Begin, so a refused
// one leaves the context untouched.
void GpGraphics::StrokePath(const GpPen& Pen, const TRasterPath& P) {
  TRasterStroke s;
  if (!FState.World.M.Finite() || !Pen.Stroke(s)) return;
  if (FRecorder)
    return FRecorder->Stroke(RecordState(), P, s, TRasterPaint::Solid(TRasterColor::FromARGB(Pen.Color())));
  Begin();
  FContext->Stroke(P, s, TRasterPaint::Solid(TRasterColor::FromARGB(Pen.Color())));
  End();
}

void GpGraphics::DrawLine(const GpPen& Pen, Single x1, Single y1, Single x2, Single y2) {
  GpPath p;
  p.AddLine(x1, y1, x2, y2);
  StrokePath(Pen, p.Raster());
}

// An inset pen strokes a closed box inside it: the box shrinks by half the width.
static GpRectF GpStrokeBox(const GpPen& Pen, Single X, Single Y, Single W, Single H) {
  if (Pen.Alignment() != PenAlignmentInset) return {X, Y, W, H};
  // For a pen 4 wide the box (0, 0, 100, 50) becomes (2, 2, 96, 46), and the stroke's outer edge
  // then lies on the original box.
  const Single c = Pen.Width() / 2;
  return {X + c, Y + c, W - 2 * c, H - 2 * c};
}

void GpGraphics::DrawRectangle(const GpPen& Pen, Single X, Single Y, Single W, Single H) {
  GpPath p;
  p.AddRectangle(GpStrokeBox(Pen, X, Y, W, H));
  StrokePath(Pen, p.Raster());
}

void GpGraphics::DrawEllipse(const GpPen& Pen, Single X, Single Y, Single W, Single H) {
  const GpRectF r = GpStrokeBox(Pen, X, Y, W, H);
  GpPath p;
  p.AddEllipse(r.X, r.Y, r.Width, r.Height);
  StrokePath(Pen, p.Raster());
}

void GpGraphics::DrawArc(const GpPen& Pen, Single X, Single Y, Single W, Single H, Single Start, Single Sweep) {
  GpPath p;
  p.AddArc(X, Y, W, H, Start, Sweep);
  StrokePath(Pen, p.Raster());
}

void GpGraphics::DrawPath(const GpPen& Pen, const GpPath& Path) { StrokePath(Pen, Path.Raster()); }

// Brush fills of paths, rectangles and ellipses end here, and so do the underline and strike-out
// of DrawString. The brush is asked for its paint first; when it has none, neither the recorder
// nor the context is touched.
void GpGraphics::FillPath(const GpBrush& Brush, const GpPath& Path) {
  TRasterPaint paint;
  if (!FState.World.M.Finite() || !Brush.Paint(paint)) return;
  if (FRecorder) return FRecorder->Fill(RecordState(), Path.Raster(), Path.Rule(), paint);
  Begin();
  FContext->Fill(Path.Raster(), Path.Rule(), paint);
  End();
}

void GpGraphics::FillRectangle(const GpBrush& Brush, Single X, Single Y, Single W, Single H) {
  // The comparison is written so that NaN sizes are dropped together with zero and negative ones.
  if (!(W > 0) || !(H > 0)) return;
  GpPath p;
  p.AddRectangle({X, Y, W, H});
  FillPath(Brush, p);
}

void GpGraphics::FillEllipse(const GpBrush& Brush, Single X, Single Y, Single W, Single H) {
  GpPath p;
  p.AddEllipse(X, Y, W, H);
  FillPath(Brush, p);
}

void GpGraphics::DrawImage(const GpImage& Image, Single X, Single Y, Single W, Single H) {
  DrawImage(Image, {X, Y, W, H}, 0, 0, Single(Image.Width()), Single(Image.Height()), nullptr);
}

void GpGraphics::DrawImage(const GpImage& Image, const GpRectF& Dst, Single SX, Single SY, Single SW, Single SH,
                           const GpImageAttributes* Attributes) {
  TRasterSurface* s = Image.Surface();
  if (!s || !GpFinite(Dst.X, Dst.Y) || !GpFinite(Dst.Width, Dst.Height) || !GpFinite(SX, SY) || !GpFinite(SW, SH) ||
      !FState.World.M.Finite())
    return;
  IPtr<TRasterSurface> src(s);
  // The whole image is recoloured on each call, even when a small part of it is drawn, so repeated
  // drawing is cheaper from an image recoloured beforehand.
  if (Attributes && Attributes->HasMatrix()) src = Attributes->Apply(s);
  if (FRecorder)
    return FRecorder->Image(RecordState(), src.get(), {SX, SY, double(SX) + SW, double(SY) + SH},
                            {Dst.X, Dst.Y, double(Dst.X) + Dst.Width, double(Dst.Y) + Dst.Height},
                            FState.Interpolation != InterpolationModeNearestNeighbor);
  Begin();
  FContext->DrawSurface(src.get(), {SX, SY, double(SX) + SW, double(SY) + SH},
                        {Dst.X, Dst.Y, double(Dst.X) + Dst.Width, double(Dst.Y) + Dst.Height}, 1, true,
                        FState.Interpolation != InterpolationModeNearestNeighbor);
  End();
}

void GpGraphics::DrawString(const Char* Text, Integer Length, const GpFont& Font, const GpRectF& Layout,
                            const GpStringFormat& Format, const GpBrush& Brush) {
  TRasterPaint paint;
  // Only the layout's corner has to be finite; a width that is not is treated further down as no
  // box at all.
  if (!Text || Length <= 0 || !Font.Raster() || !Brush.Paint(paint) || !GpFinite(Layout.X, Layout.Y) ||
      !FState.World.M.Finite())
    return;
  const bool rtl = Format.RTL();
  const bool ellipsis = Format.Trimming == StringTrimmingEllipsisCharacter;
  const bool noClip = Format.Flags & StringFormatFlagsNoClip;
  if (FRecorder) {
    // A recording gets the text with the font request and its set, not shaped glyphs, along with
    // the layout box and the flags.
    GpRecordText t;
    t.Text = Text;
    t.Length = Length;
    t.Font = Font.Raster()->Request();
    t.Set = Font.Raster()->Set();
    t.EmSize = Font.PixelSize();
    t.X = Layout.X, t.Y = Layout.Y, t.Width = Layout.Width, t.Height = Layout.Height;
    t.RTL = rtl, t.Ellipsis = ellipsis, t.NoClip = noClip;
    FRecorder->Text(RecordState(), t, paint);
  }
  // Neither branch returns, because the lines below are wanted in both cases; FillRectangle finds
  // its own way to the recorder or the context.
  if (!FRecorder) {
    Begin();
    GpDrawTextLine(*FContext, Font.Raster(), Text, Length, Font.PixelSize(), Layout.X, Layout.Y, Layout.Width,
                   Layout.Height, rtl, ellipsis, noClip, paint);
    End();
  }
  // An underlined or struck-out font draws its lines with the text, as filled
  // rectangles (so a recording keeps them too), whole pixels thick.
  if (!(Font.Style() & (FontStyleUnderline | FontStyleStrikeout))) return;
  const TRasterFaceMetrics m = Font.Raster()->Metrics();
  // The pad of a sixth of the em has to match the one in GpDrawTextLine, or the lines would not
  // sit under the text.
  const double em = Font.PixelSize(), k = em / (m.UnitsPerEm > 0 ? m.UnitsPerEm : 1000), pad = em / 6;
  TRasterTextLayout l(Font.Raster(), Text, Length);
  double width = l.Width(), left = Layout.X + pad;
  if (Layout.Width > 0 && std::isfinite(Layout.Width)) {
    // Text that may be cut or is aligned to the right has the box less one pad to fill, so its
    // lines go no further. In a box 200 wide at X 0, with an em of 24 and right-to-left text 60
    // wide, the pad is 4 and the line runs from 136 to 196.
    if (ellipsis || rtl) width = std::min(width, std::max(0.0, double(Layout.Width) - pad));
    if (rtl) left = Layout.X + Layout.Width - pad - width;
  }
  const double baseline = Layout.Y + m.Ascent * k;
  const auto line = [&](Integer Position, Integer Thickness) {
    const double t = std::max(1.0, std::round(Thickness * k));
    // Centres the line on its position, which is positive above the baseline. With baseline 20, em
    // 20, position -100 and thickness 50 in an em of 1000, the thickness is 1 and the top is 20 +
    // 2 - 0.5, rounded to 22.
    FillRectangle(Brush, Single(left), Single(std::round(baseline - Position * k - t / 2)), Single(width), Single(t));
  };
  if (Font.Style() & FontStyleUnderline) line(m.UnderlinePosition, m.UnderlineThickness);
  if (Font.Style() & FontStyleStrikeout) line(m.StrikeoutPosition, m.StrikeoutThickness);
}

// Leaves its clip on the context, so the caller has to save before and restore after, as
// DrawString does with Begin and End.
void GpDrawTextLine(TRasterContext& C, TRasterFont* Font, const Char* Text, Integer Length, double EmSize, double X,
                    double Y, double Width, double Height, bool RTL, bool Ellipsis, bool NoClip,
                    const TRasterPaint& Paint) {
  TRasterTextLayout l(Font, Text, Length);
  const TRasterFaceMetrics m = Font->Metrics();
  const double em = EmSize, pad = em / 6;
  // Ties the baseline to this face's ascent, the same value DrawString uses to place underline and
  // strike-out.
  l.SetFirstBaseline(double(m.Ascent) * em / (m.UnitsPerEm ? m.UnitsPerEm : 1000));
  double w = Width;
  // From here on 0 means there is no box: no ellipsis, no alignment to a right edge and no clip.
  if (!(w > 0) || !std::isfinite(w)) w = 0;
  l.SetRTL(RTL);
  if (Ellipsis && w > 0) {
    // One pad is taken off the width. In a box 200 wide with an em of 24 that leaves 196:
    // left-to-right text starts at 4 and may reach 200, right-to-left text starts from 0 and ends
    // at 196.
    l.SetMaxWidth(std::max(0.0, w - pad));
    l.SetEllipsis(true);
  } else if (RTL && w > 0) {
    l.SetMaxWidth(std::max(0.0, w - pad));
  }
  if (!NoClip && w > 0 && Height > 0) C.ClipRect({X, Y, X + w, Y + Height});
  l.Draw(C, RTL ? X : X + pad, Y, Paint);
}

// Gives one region for each range, in the order of Format.Ranges, so a caller can match them by
// index. A bad range stops the call with an error, and Regions then holds the results of the
// ranges before it.
GpStatus GpGraphics::MeasureCharacterRanges(const Char* Text, Integer Length, const GpFont& Font,
                                            const GpRectF& Layout, const GpStringFormat& Format,
                                            std::vector<GpRegion>& Regions) const {
  Regions.clear();
  if (!Font.Raster()) return GpInvalidParameter;
  if (!Text || Length <= 0) return GpInvalidParameter;
  TRasterTextLayout l(Font.Raster(), Text, Length);
  l.SetRTL(Format.RTL());
  const double h = Font.Height();
  const bool trailing = Format.Flags & StringFormatFlagsMeasureTrailingSpaces;
  for (const GpCharacterRange& r : Format.Ranges) {
    // Compared by subtraction so that a large First and Length cannot overflow when added. In a
    // text of 10, First 8 with Length 3 fails because 3 is more than the 2 units left.
    if (r.First < 0 || r.Length < 0 || r.First > Length || r.Length > Length - r.First) return GpInvalidParameter;
    double left = 0, right = 0;
    // A range over the whole text is measured as a line, where the format decides whether trailing
    // spaces count; partial ranges take the boxes of their characters.
    if (r.Length > 0 && r.First == 0 && r.Length == Length) {
      right = l.Width(trailing);
    } else if (r.Length > 0) {
      bool any = false;
      for (const TRasterRect& b : l.RangeRects(r.First, r.Length)) {
        // Text of mixed direction may split a range into several pieces. They are merged into one
        // extent, gaps included: 10 to 30 and 50 to 70 give 10 to 70.
        left = any ? std::min(left, b.Left) : b.Left;
        right = any ? std::max(right, b.Right) : b.Right;
        any = true;
      }
    }
    // A range without width still adds an empty region, which keeps the indices in step.
    if (right > left)
      Regions.emplace_back(GpRectF{Single(Layout.X + left), Layout.Y, Single(right - left), Single(h)});
    else
      Regions.emplace_back(GpRectF{});
  }
  return GpOk;
}
