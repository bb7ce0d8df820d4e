// Paths of the raster core: building, arcs as Beziers, tight bounds, hit tests.
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "gdi/raster.h"
#include "gdi/rastercairo.h"

namespace {

constexpr double kPathPi = 3.14159265358979323846;

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Roots in (0, 1) of the derivative of one coordinate of a cubic Bezier.
int CubicExtrema(double p0, double p1, double p2, double p3, double t[2]) {
  // These are the coefficients of a third of the derivative, a t² + b t + c. For 0, 1, 1, 0 they
  // are 0, -2 and 1, so the linear branch gives t = 0.5, where CubicAt returns 0.75.
  const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
  int n = 0;
  auto keep = [&](double r) {
    if (r > 0 && r < 1) t[n++] = r;
  };
  // Dividing by a vanishing a would blow up, so the equation is solved as linear. If b vanishes
  // too, the derivative is constant and there is no inner extremum.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return n;
  }
  const double d = b * b - 4 * a * c;
  // Without a real root the coordinate runs one way only, and its end points already bound it.
  if (d < 0) return 0;
  const double s = std::sqrt(d);
  keep((-b + s) / (2 * a));
  keep((-b - s) / (2 * a));
  return n;
}

double CubicAt(double p0, double p1, double p2, double p3, double t) {
  const double u = 1 - t;
  return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

}  // namespace

// Starts a figure at the remembered point: the closed figure's start after Close, the last point
// after NewFigure, the origin after Clear. ArcTo needs this because its geometry depends on where
// it begins.
void TRasterPath::Ensure() {
  if (!FHasCurrent) MoveTo(FCurrent.X, FCurrent.Y);
}

void TRasterPath::MoveTo(double X, double Y) {
  if (!Finite(X, Y)) return;
  // A move after a move only changes where the figure starts.
  if (!FOps.empty() && FOps.back() == opMove) {
    FPts.back() = {X, Y};
  } else {
    // FOps and FPts advance together: a move or a line owns one point, a curve three, a close
    // none. Code that walks a path counts its point index by this rule, so an op must not be added
    // without its points.
    FOps.push_back(opMove);
    FPts.push_back({X, Y});
  }
  FCurrent = FStart = {X, Y};
  FHasCurrent = true;
}

void TRasterPath::LineTo(double X, double Y) {
  if (!Finite(X, Y)) return;
  // With no current point the line turns into a move to its own end, so the first LineTo after
  // Close or NewFigure draws nothing by itself.
  if (!FHasCurrent) return MoveTo(X, Y);
  FOps.push_back(opLine);
  FPts.push_back({X, Y});
  FCurrent = {X, Y};
}

void TRasterPath::CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
  if (!Finite(X1, Y1) || !Finite(X2, Y2) || !Finite(X3, Y3)) return;
  // Without a current point the curve starts at its first control point, so the figure still opens
  // with a move.
  if (!FHasCurrent) MoveTo(X1, Y1);
  FOps.push_back(opCurve);
  FPts.push_back({X1, Y1});
  FPts.push_back({X2, Y2});
  FPts.push_back({X3, Y3});
  FCurrent = {X3, Y3};
}

void TRasterPath::Close() {
  if (!FHasCurrent || FOps.empty() || FOps.back() == opClose) return;
  FOps.push_back(opClose);
  FCurrent = FStart;
  // The next segment starts a new figure at the closed one's start.
  FHasCurrent = false;
}

void TRasterPath::AddRect(const TRasterRect& R) {
  MoveTo(R.Left, R.Top);
  LineTo(R.Right, R.Top);
  LineTo(R.Right, R.Bottom);
  LineTo(R.Left, R.Bottom);
  Close();
}

void TRasterPath::Clear() {
  FOps.clear();
  FPts.clear();
  FHasCurrent = false;
  // Resetting the remembered point matters, since Ensure would otherwise start the next figure at
  // a point of the erased path.
  FCurrent = FStart = {};
}

void TRasterPath::Arc(double CX, double CY, double RX, double RY, double A0, double Sweep) {
  if (!Finite(CX, CY) || !Finite(RX, RY) || !Finite(A0, Sweep)) return;
  const TRasterPoint s{CX + RX * std::cos(A0), CY + RY * std::sin(A0)};
  if (FHasCurrent)
    LineTo(s.X, s.Y);
  else
    MoveTo(s.X, s.Y);
  if (Sweep == 0) return;
  // Past one turn an arc only retraces its ellipse.
  if (std::fabs(Sweep) > 4 * kPathPi) Sweep = std::copysign(2 * kPathPi + std::fmod(std::fabs(Sweep), 2 * kPathPi), Sweep);
  // One Bezier covers at most a quarter turn, which keeps its error small. The 1e-9 stops rounding
  // from adding a piece, so a half turn gives 2 and not 3.
  const int n = std::max(1, int(std::ceil(std::fabs(Sweep) / (kPathPi / 2) - 1e-9)));
  // k is the control arm's length relative to the radius, about 0.5523 for a quarter turn. It
  // takes the sign of the sweep, so the same formulas serve both directions.
  const double d = Sweep / n, k = 4.0 / 3.0 * std::tan(d / 4);
  double a = A0;
  for (int i = 0; i < n; ++i) {
    const double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(a + d), s1 = std::sin(a + d);
    CurveTo(CX + RX * (c0 - k * s0), CY + RY * (s0 + k * c0), CX + RX * (c1 + k * s1), CY + RY * (s1 - k * c1),
            CX + RX * c1, CY + RY * s1);
    a += d;
  }
}

void TRasterPath::ArcTo(double RX, double RY, double Rotation, bool Large, bool Clockwise, double X, double Y) {
  if (!Finite(X, Y) || !Finite(RX, RY) || !std::isfinite(Rotation)) return;
  if (!FHasCurrent) Ensure();
  const double x0 = FCurrent.X, y0 = FCurrent.Y;
  RX = std::fabs(RX);
  RY = std::fabs(RY);
  if ((x0 == X && y0 == Y)) return;
  if (RX == 0 || RY == 0) return LineTo(X, Y);
  const double phi = Rotation * kPathPi / 180, c = std::cos(phi), s = std::sin(phi);
  // Half the chord is turned into the ellipse's own axes, where the centre can be solved for as if
  // there were no rotation.
  const double hx = (x0 - X) / 2, hy = (y0 - Y) / 2;
  const double x1 = c * hx + s * hy, y1 = -s * hx + c * hy;
  // Above 1 the ellipse cannot span both points, and growing both radii by the root of l makes it
  // just fit. From (0, 0) to (10, 0) with radii 3, l is 25/9, the radii become 5 and the centre
  // falls on the chord's middle.
  const double l = x1 * x1 / (RX * RX) + y1 * y1 / (RY * RY);
  if (l > 1) {
    RX *= std::sqrt(l);
    RY *= std::sqrt(l);
  }
  const double rx2 = RX * RX, ry2 = RY * RY;
  const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
  double q = den > 0 ? (rx2 * ry2 - den) / den : 0;
  // Rounding can leave q slightly negative when the radii only just reach, and the root below
  // would then be NaN.
  if (q < 0) q = 0;
  // Two ellipses pass through both points; the sign picks the centre that agrees with both flags.
  const double k = (Large == Clockwise ? -1 : 1) * std::sqrt(q);
  const double cxp = k * RX * y1 / RY, cyp = -k * RY * x1 / RX;
  const double cx = c * cxp - s * cyp + (x0 + X) / 2, cy = s * cxp + c * cyp + (y0 + Y) / 2;
  const double a0 = std::atan2((y1 - cyp) / RY, (x1 - cxp) / RX);
  double da = std::atan2((-y1 - cyp) / RY, (-x1 - cxp) / RX) - a0;
  // The difference of two atan2 results may point the wrong way round, so a full turn is added or
  // taken off. Clockwise from 170 to -170 degrees gives -340, which becomes 20.
  if (Clockwise && da < 0) da += 2 * kPathPi;
  if (!Clockwise && da > 0) da -= 2 * kPathPi;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(da)) return LineTo(X, Y);
  // The arc of the unrotated ellipse, turned about its centre.
  TRasterPath arc;
  arc.Arc(0, 0, RX, RY, a0, da);
  const TRasterMatrix m{c, s, -s, c, cx, cy};
  // p starts at 1 to pass over the temporary arc's move, because this path already stands at the
  // arc's start.
  for (size_t i = 0, p = 1; i < arc.FOps.size(); ++i) {
    if (arc.FOps[i] != opCurve) continue;
    const TRasterPoint a = m.Apply(arc.FPts[p].X, arc.FPts[p].Y), b = m.Apply(arc.FPts[p + 1].X, arc.FPts[p + 1].Y);
    // The last piece ends on exactly (X, Y) rather than on a computed point, so rounding leaves no
    // gap before the next segment.
    const bool last = p + 3 >= arc.FPts.size();
    const TRasterPoint e = last ? TRasterPoint{X, Y} : m.Apply(arc.FPts[p + 2].X, arc.FPts[p + 2].Y);
    CurveTo(a.X, a.Y, b.X, b.Y, e.X, e.Y);
    p += 3;
  }
}

void TRasterPath::Append(const TRasterPath& P) {
  // The counts are read before anything is pushed, so appending a path to itself copies it once
  // and ends.
  const size_t n = P.FOps.size();
  FOps.reserve(FOps.size() + n);
  FPts.reserve(FPts.size() + P.FPts.size());
  for (size_t i = 0; i < n; ++i) FOps.push_back(P.FOps[i]);
  for (size_t i = 0, m = P.FPts.size(); i < m; ++i) FPts.push_back(P.FPts[i]);
  // An empty P leaves the pen state alone; otherwise drawing goes on from where P stopped.
  if (n) {
    FHasCurrent = P.FHasCurrent;
    FCurrent = P.FCurrent;
    FStart = P.FStart;
  }
}

void TRasterPath::Transform(const TRasterMatrix& M) {
  for (TRasterPoint& p : FPts) p = M.Apply(p.X, p.Y);
  // The pen and the figure's start move along with the points, so later segments and Close
  // continue in the new space.
  FCurrent = M.Apply(FCurrent.X, FCurrent.Y);
  FStart = M.Apply(FStart.X, FStart.Y);
}

Integer TRasterPath::FigureCount() const {
  // Counts moves, so a figure that has a start but no segments is included.
  return Integer(std::count(FOps.begin(), FOps.end(), opMove));
}

Integer TRasterPath::SegmentCount() const {
  return Integer(std::count_if(FOps.begin(), FOps.end(), [](TOp o) { return o == opLine || o == opCurve; }));
}

bool TRasterPath::Bounds(TRasterRect& R, const TRasterMatrix* M) const {
  R = {};
  if (FPts.empty()) return false;
  const TRasterMatrix m = M ? *M : TRasterMatrix{};
  double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
  auto widen = [&](const TRasterPoint& p) {
    l = std::min(l, p.X), t = std::min(t, p.Y), r = std::max(r, p.X), b = std::max(b, p.Y);
  };
  TRasterPoint cur;
  size_t p = 0;
  for (TOp op : FOps) {
    switch (op) {
      case opMove:
      case opLine:
        cur = m.Apply(FPts[p].X, FPts[p].Y);
        widen(cur);
        ++p;
        break;
      case opCurve: {
        // The image of a Bezier is the Bezier of the mapped points.
        const TRasterPoint c1 = m.Apply(FPts[p].X, FPts[p].Y), c2 = m.Apply(FPts[p + 1].X, FPts[p + 1].Y),
                           e = m.Apply(FPts[p + 2].X, FPts[p + 2].Y);
        // The curve's start was widened by the op before it, so only its end and the inner extrema
        // remain.
        widen(e);
        double ts[2];
        for (int k = 0, n = CubicExtrema(cur.X, c1.X, c2.X, e.X, ts); k < n; ++k)
          widen({CubicAt(cur.X, c1.X, c2.X, e.X, ts[k]), CubicAt(cur.Y, c1.Y, c2.Y, e.Y, ts[k])});
        for (int k = 0, n = CubicExtrema(cur.Y, c1.Y, c2.Y, e.Y, ts); k < n; ++k)
          widen({CubicAt(cur.X, c1.X, c2.X, e.X, ts[k]), CubicAt(cur.Y, c1.Y, c2.Y, e.Y, ts[k])});
        cur = e;
        p += 3;
        break;
      }
      // cur needs no reset here: Close clears FHasCurrent, so the next segment added writes a move
      // first.
      case opClose:
        break;
    }
  }
  R = {l, t, r, b};
  return true;
}

double TRasterPath::Length(const TRasterMatrix* M) const {
  const TRasterMatrix m = M ? *M : TRasterMatrix{};
  double len = 0;
  TRasterPoint cur, start;
  auto to = [&](const TRasterPoint& q) {
    len += std::hypot(q.X - cur.X, q.Y - cur.Y);
    cur = q;
  };
  size_t p = 0;
  for (TOp op : FOps) {
    switch (op) {
      case opMove:
        cur = start = m.Apply(FPts[p].X, FPts[p].Y);
        ++p;
        break;
      case opLine:
        to(m.Apply(FPts[p].X, FPts[p].Y));
        ++p;
        break;
      case opCurve:
        // The control polygon is never shorter than its curve, hence the upper bound. For (0, 0),
        // (0, 1), (1, 1), (1, 0) it adds 3 where the curve measures 2.
        for (int k = 0; k < 3; ++k) to(m.Apply(FPts[p + k].X, FPts[p + k].Y));
        p += 3;
        break;
      case opClose:
        to(start);
        break;
    }
  }
  return len;
}

namespace {

// A scratch context for the hit tests.
struct TScratch {
  // One pixel is enough, since Cairo's in-fill and in-stroke queries ignore the surface size.
  // Surface must stay declared before Cr, which is created from it.
  cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* Cr = cairo_create(Surface);
  ~TScratch() {
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
  }
};

void SetTolerance(cairo_t* cr, double Tolerance) {
  // Values that are not finite or lie below 0.001 fall back to 0.1, Cairo's default, and large
  // ones stop at 100. So 0.0005 gives 0.1 and 250 gives 100.
  cairo_set_tolerance(cr, std::isfinite(Tolerance) && Tolerance >= 0.001 ? std::min(Tolerance, 100.0) : 0.1);
}

}  // namespace

bool TRasterPath::FillContains(double X, double Y, TRasterFillRule Rule, const TRasterMatrix* M,
                               double Tolerance) const {
  if (FOps.empty() || !Finite(X, Y)) return false;
  TScratch s;
  TRasterContext* ctx = TRasterContext::OnCairo(s.Cr);
  ctx->BuildPath(*this, M ? *M : TRasterMatrix{});
  // The wrapper only borrows s.Cr, and the path built through it stays there for the query below.
  delete ctx;
  SetTolerance(s.Cr, Tolerance);
  cairo_set_fill_rule(s.Cr, Rule == rfWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  return cairo_in_fill(s.Cr, X, Y);
}

bool TRasterPath::StrokeContains(double X, double Y, const TRasterStroke& S, const TRasterMatrix* M,
                                 double Tolerance) const {
  // Writing the test as !(Width > 0) also turns away NaN.
  if (FOps.empty() || !Finite(X, Y) || !(S.Width > 0) || !std::isfinite(S.Width)) return false;
  TScratch s;
  TRasterContext* ctx = TRasterContext::OnCairo(s.Cr);
  ctx->BuildPath(*this, M ? *M : TRasterMatrix{});
  delete ctx;
  SetTolerance(s.Cr, Tolerance);
  // Cairo has a single cap setting for both ends of a line, so StartCap serves for both here.
  ApplyStrokeShape(s.Cr, S, S.Width, S.StartCap);
  return cairo_in_stroke(s.Cr, X, Y);
}
