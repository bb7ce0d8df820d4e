/*
 * Keeps one path in two forms: a Direct2D geometry written through its sink, and a list of records
 * in FCustomPath. Drawing operations write to both. Reading the geometry requires closing the
 * sink, and a closed sink takes no more segments, so the next operation calls Reopen, which starts
 * a new geometry and replays the records into it. The flags fClosed, fEnded and fEmpty track where
 * the sink stands, and a change to one form must be matched in the other.
 */
#include "backends/pathdx.h"

#include <algorithm>
#include <cmath>

#include "backends/d2dhelper.h"

VM_IMPLEMENT_CLASS(THtPathDX)

namespace {
constexpr double kDegToRad = 3.14159265358979323846 / 180;
// The sign rule of the ellipse point: zero counts as negative.
double Signed(double Term, double Sign) { return Sign > 0 ? Term : -Term; }
D2D1_POINT_2F P2F(const TPointF& P) { return Point2F(P.X, P.Y); }
}  // namespace

THtPathDX::THtPathDX(bool AForClip) : THtPath(AForClip) {
  NewGeometry();
  FCustomPath = new THtCustomPath(AForClip);
}

// Finds where a ray at Angle from the centre meets the ellipse, which is not the usual RX cos, RY
// sin point. With radii 20 and 10 at 45 degrees, d is 2 and e is 2.236, so both offsets are 8.94.
// When the division breaks down, as with RY zero, the plain cosine and sine form is used.
TPointF THtPathDX::EllipsePoint(Single Angle, Single CX, Single CY, Single RX, Single RY) {
  const double a = Angle * kDegToRad, s = std::sin(a), c = std::cos(a);
  const double d = (s / c) * RX / RY, e = std::sqrt(d * d + 1);
  const double x = CX + Signed(RX / e, c), y = CY + Signed(std::fabs(RY * d / e), s);
  if (std::isfinite(x) && std::isfinite(y)) return {Single(x), Single(y)};
  return {Single(CX + RX * c), Single(CY + RY * s)};
}

void THtPathDX::NewGeometry() {
  IPtr<ID2D1PathGeometry> g;
  OleCheck(D2DHelper()->FD2DFactory->CreatePathGeometry(g));
  IPtr<ID2D1GeometrySink> s;
  OleCheck(g->Open(s));
  // The members change after both calls succeed, so a failure leaves the former geometry and sink
  // paired.
  FGeometry = g;
  Sink = s;
  fClosed = false;
}

void THtPathDX::Reopen() {
  // The rule is read from the old geometry before it is replaced, and not from FFillModeWindings,
  // because AddRectangle sets winding on the sink alone. A new geometry starts as alternate, so
  // just winding needs setting.
  const TRasterFillRule rule = FGeometry->FillRule();
  NewGeometry();
  if (rule == rfWinding) Sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  fEmpty = true;
  fEnded = true;
  // The flags must say empty and ended first, so that the replay begins its own figure. Passing
  // false keeps the records from being added a second time.
  Replay(*FCustomPath, false);
}

void THtPathDX::Begin(const TPointF& P) {
  Sink->BeginFigure(P2F(P), D2D1_FIGURE_BEGIN_FILLED);
  fEmpty = false;
  fEnded = false;
}

// ---- The geometry side -------------------------------------------------------------

void THtPathDX::SinkMoveTo(Single X, Single Y) {
  // Direct2D wants the running figure ended before another begins.
  if (!NoFigure()) Sink->EndFigure(D2D1_FIGURE_END_OPEN);
  Begin({X, Y});
}

void THtPathDX::SinkLineTo(Single X, Single Y) {
  // With no figure open the point becomes the start, and no segment is drawn.
  if (NoFigure())
    Begin({X, Y});
  else
    Sink->AddLine(Point2F(X, Y));
}

void THtPathDX::SinkBeziers(const TPointFArray& Points) {
  if (Points.empty()) return;
  if (NoFigure()) Begin(Points[0]);
  // Point 0 is the start and is used when no figure is open; then three points make a curve. Seven
  // points give two curves, six give one and leave the last two unused.
  for (size_t i = 1; i + 2 < Points.size(); i += 3)
    Sink->AddBezier(BezierSegment(P2F(Points[i]), P2F(Points[i + 1]), P2F(Points[i + 2])));
}

void THtPathDX::SinkArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  if (!(w > 0 && h > 0)) return SinkLineTo(X, Y);
  const Single rx = w / 2, ry = h / 2, cx = X + rx, cy = Y + ry;
  const TPointF start = EllipsePoint(StartAngle, cx, cy, rx, ry);
  // An open figure is joined to the arc's start by a straight line.
  if (NoFigure())
    Begin(start);
  else
    Sink->AddLine(P2F(start));
  if (!std::isfinite(SweepAngle)) return;
  D2D1_ARC_SEGMENT a;
  a.size = SizeF(rx, ry);
  // Y grows downwards, so a positive sweep runs clockwise on the screen.
  a.sweepDirection = SweepAngle > 0 ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE;
  if (std::fabs(SweepAngle) >= 360) {
    // A whole turn ends where it starts, which one endpoint arc cannot say: two halves.
    a.arcSize = D2D1_ARC_SIZE_SMALL;
    a.point = P2F(EllipsePoint(StartAngle + std::copysign(180.0f, SweepAngle), cx, cy, rx, ry));
    Sink->AddArc(a);
    a.point = P2F(start);
    Sink->AddArc(a);
    return;
  }
  a.point = P2F(EllipsePoint(StartAngle + SweepAngle, cx, cy, rx, ry));
  // An endpoint arc fits both the short and the long way round; a sweep of 270 needs the large
  // one, 90 the small.
  a.arcSize = std::fabs(SweepAngle) >= 180 ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL;
  Sink->AddArc(a);
}

void THtPathDX::SinkClose() {
  if (NoFigure()) return;
  Sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  fEnded = true;
}

// Records replayed either through the public operations (both sides) or into
// the geometry alone (reopening).
void THtPathDX::Replay(const THtCustomPath& Source, bool Records) {
  // The pen's position, needed because a quadratic record does not hold its own start.
  TPointF last;
  // By index, each element copied: the source may be this path, growing as it goes.
  const size_t n = Source.Recs.size();
  for (size_t i = 0; i < n; ++i) {
    const THtPathRec r = Source.Recs[i];
    const TPathPoints& p = r.Points;
    switch (r.Kind) {
      case prMoveTo:
        if (p.empty()) break;
        Records ? MoveTo(p[0].X, p[0].Y) : SinkMoveTo(p[0].X, p[0].Y);
        last = p[0];
        break;
      case prLineTo:
        if (p.empty()) break;
        Records ? LineTo(p[0].X, p[0].Y) : SinkLineTo(p[0].X, p[0].Y);
        last = p[0];
        break;
      case prCurveTo:
        if (p.empty()) break;
        Records ? AddBeziers(p) : SinkBeziers(p);
        last = p.back();
        break;
      case prQCurveto: {
        if (p.size() < 2) break;
        const TPointF q = p[0], e = p[1];
        // The quadratic is raised to an equal cubic, with controls two thirds of the way from
        // either end to q. From (0,0) through q (3,3) to (6,0) they are (2,2) and (4,2).
        const TPointFArray c{last,
                             {Single((last.X + 2.0 * q.X) / 3), Single((last.Y + 2.0 * q.Y) / 3)},
                             {Single((e.X + 2.0 * q.X) / 3), Single((e.Y + 2.0 * q.Y) / 3)},
                             e};
        Records ? AddBeziers(c) : SinkBeziers(c);
        last = e;
        break;
      }
      case prArc:
        // The three points hold the box's corner, its size, and the start and sweep angles.
        if (p.size() < 3) break;
        if (Records)
          AddArc(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y, 1);
        else
          SinkArc(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
        last = EllipsePoint(p[2].X + p[2].Y, p[0].X + p[1].X / 2, p[0].Y + p[1].Y / 2, p[1].X / 2, p[1].Y / 2);
        break;
      case prStartFigure:
        if (Records) StartFigure();
        break;
      case prCloseFigure:
        Records ? CloseFigure() : SinkClose();
        break;
      case prEllipse:
        if (p.size() < 2) break;
        if (Records)
          AddEllipse(p[0].X, p[0].Y, p[1].X, p[1].Y);
        else
          SinkArc(p[0].X, p[0].Y, p[1].X, p[1].Y, 0, 359.9f);
        last = EllipsePoint(359.9f, p[0].X + p[1].X / 2, p[0].Y + p[1].Y / 2, p[1].X / 2, p[1].Y / 2);
        break;
    }
  }
}

// ---- Operations ------------------------------------------------------------------------

void THtPathDX::SetFillModeWinding(bool Value) {
  if (Value == FFillModeWindings) return;
  // The mode is set on an open sink, so a closed path is rebuilt first; an unchanged value
  // returned above without that cost.
  if (fClosed) Reopen();
  Sink->SetFillMode(Value ? D2D1_FILL_MODE_WINDING : D2D1_FILL_MODE_ALTERNATE);
  FFillModeWindings = Value;
}

void THtPathDX::EndPath() {
  THtPath::EndPath();
  // The figure has to end before the sink closes. The flags make a second call leave the sink
  // alone.
  if (!fEnded) {
    Sink->EndFigure(D2D1_FIGURE_END_OPEN);
    fEnded = true;
  }
  if (!fClosed) {
    OleCheck(Sink->Close());
    fClosed = true;
  }
}

void THtPathDX::Clear() {
  if (fEmpty) return;
  if (!fEnded) EndPath();
  NewGeometry();
  FCustomPath->Clear();
  fEmpty = true;
  fEnded = true;
}

THtPath* THtPathDX::Clone() const {
  // Both paths end up closed on one shared geometry. A later drawing operation on either goes
  // through Reopen, which gives that path a new geometry and leaves the other's as it was.
  const_cast<THtPathDX*>(this)->EndPath();
  auto* p = new THtPathDX(FForClip);
  p->EndPath();
  p->FGeometry = FGeometry;
  p->Sink = Sink;
  p->FCustomPath->Recs = FCustomPath->Recs;
  p->FFillModeWindings = FFillModeWindings;
  p->fEmpty = fEmpty;
  return p;
}

void THtPathDX::MoveTo(Single CX, Single CY) {
  // Reopening comes before the record is added; the other way round, the replay would draw the new
  // move and the next line would draw it again. The other operations keep this order too.
  if (fClosed) Reopen();
  SinkMoveTo(CX, CY);
  FCustomPath->MoveTo(CX, CY);
}

void THtPathDX::LineTo(Single X, Single Y) {
  if (fClosed) Reopen();
  SinkLineTo(X, Y);
  FCustomPath->LineTo(X, Y);
}

void THtPathDX::AddLine(Single x1, Single y1, Single x2, Single y2) {
  if (fClosed) Reopen();
  if (NoFigure()) Begin({x1, y1});
  Sink->AddLine(Point2F(x2, y2));
  FCustomPath->AddLine(x1, y1, x2, y2);
}

void THtPathDX::AddBeziers(const TPointFArray& Points) {
  if (Points.empty()) return;
  if (fClosed) Reopen();
  SinkBeziers(Points);
  FCustomPath->AddBeziers(Points);
}

void THtPathDX::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single) {
  if (!(w > 0 && h > 0)) return LineTo(X, Y);
  if (fClosed) Reopen();
  SinkArc(X, Y, w, h, StartAngle, SweepAngle);
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
}

// The sweep stays under 360, so SinkArc draws one large arc, starting at the right end of the
// horizontal axis.
void THtPathDX::AddEllipse(Single X, Single Y, Single w, Single h) { AddArc(X, Y, w, h, 0, 359.9f, 1); }

void THtPathDX::CloseFigure() {
  if (fClosed) Reopen();
  SinkClose();
  THtPath::CloseFigure();
  FCustomPath->CloseFigure();
}

void THtPathDX::AddRectangle(Single X, Single Y, Single w, Single h) {
  if (fClosed) Reopen();
  Sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  // A figure already begun at the corner, as by AddRoundRect, is continued rather than begun
  // again.
  if (NoFigure()) Begin({X, Y});
  Sink->AddLine(Point2F(X + w, Y));
  Sink->AddLine(Point2F(X + w, Y + h));
  Sink->AddLine(Point2F(X, Y + h));
  Sink->AddLine(Point2F(X, Y));
  Sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  fEnded = true;
  FCustomPath->AddLine(X, Y, X + w, Y);
  FCustomPath->LineTo(X + w, Y + h);
  FCustomPath->LineTo(X, Y + h);
  FCustomPath->LineTo(X, Y);
  // The figure is closed in the geometry; the records say so too.
  FCustomPath->CloseFigure();
}

void THtPathDX::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  // Radii are held to half a side: a 100 x 40 box with radii of 30 gets 30 and 20.
  const Single rx = std::min(std::fabs(RadiusX), std::fabs(w) / 2), ry = std::min(std::fabs(RadiusY), std::fabs(h) / 2);
  if (!(rx > 0 && ry > 0)) {
    // The move ends a figure left open, so the rectangle starts at its own corner.
    MoveTo(X, Y);
    return AddRectangle(X, Y, w, h);
  }
  MoveTo(X + rx, Y);
  LineTo(X + w - rx, Y);
  // Angle 270 is the top of the corner's ellipse; the quarter turns clockwise to its right side.
  // The other corners follow in the same direction.
  AddArc(X + w - 2 * rx, Y, 2 * rx, 2 * ry, 270, 90, 1);
  LineTo(X + w, Y + h - ry);
  AddArc(X + w - 2 * rx, Y + h - 2 * ry, 2 * rx, 2 * ry, 0, 90, 1);
  LineTo(X + rx, Y + h);
  AddArc(X, Y + h - 2 * ry, 2 * rx, 2 * ry, 90, 90, 1);
  LineTo(X, Y + ry);
  AddArc(X, Y, 2 * rx, 2 * ry, 180, 90, 1);
  CloseFigure();
}

void THtPathDX::AddPath(const THtPath& APath) {
  const THtCustomPath* src =
      APath.Is<THtCustomPath>() ? static_cast<const THtCustomPath*>(&APath) : APath.CustomPath();
  // Passing true sends the records through the public operations, so this path's geometry and
  // records both grow. A source without records adds nothing.
  if (src) Replay(*src, true);
}

void THtPathDX::GetBounds(TRectF& R, const THtMatrixData* M) const {
  // Bounds can be read from a closed geometry only, so asking for them makes the next drawing
  // operation rebuild the path.
  const_cast<THtPathDX*>(this)->EndPath();
  if (fEmpty) {
    R = {};
    return;
  }
  D2D1_RECT_F b;
  const D2D1_MATRIX_3X2_F m = M ? MatrixF(*M) : IdentityMatrix3x2();
  OleCheck(FGeometry->GetBounds(&m, &b));
  // Direct2D reports empty bounds as left greater than right.
  if (b.left > b.right) {
    R = {};
    return;
  }
  R = {b.left, b.top, b.right, b.bottom};
}

void THtPathDX::Transform(const THtMatrixData& M) {
  // The geometry is rebuilt from the records, so they must be transformed first.
  FCustomPath->Transform(M);
  if (!fEmpty) Reopen();
}
