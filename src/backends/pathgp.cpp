/*
 * Pairs the device-independent pens, brushes and paths with GDI+ objects: setters update the base
 * class first and then pass the value on. THtPathGP sends its figures both to Path and to the
 * record list FCustomPath. GDI+ has no move operation, so MoveTo only notes its point in
 * LastMoveTo, and the next LineTo starts there while LastIsMoveTo is set. GPPathOfRecords turns a
 * record list into a GDI+ path when a path of another kind is added.
 */
#include "backends/pathgp.h"

#include <algorithm>
#include <cmath>

#include "draw/matrix.h"

VM_IMPLEMENT_CLASS(THtPenGP)
VM_IMPLEMENT_CLASS(THtBrushGP)
VM_IMPLEMENT_CLASS(THtPathGP)

GpRectF GPRect(const TRectF& R) { return {R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top}; }

GpMatrix GPMatrix(const THtMatrixData& M) { return GpMatrix(M.m11, M.m12, M.m21, M.m22, M.dx, M.dy); }

// ---- Pens -----------------------------------------------------------------------------

THtPenGP::THtPenGP(Cardinal AColor, Single AWidth) : THtPen(AColor, AWidth), Pen(AColor, AWidth) {
  // GDI+ itself would start with a limit of 10.
  Pen.SetMiterLimit(5);
}

void THtPenGP::SetColor(Cardinal Value) {
  THtPen::SetColor(Value);
  Pen.SetColor(Value);
}

void THtPenGP::SetWidth(Single Value) {
  THtPen::SetWidth(Value);
  Pen.SetWidth(Value);
}

bool THtPenGP::AlignInset() const { return Pen.Alignment() == PenAlignmentInset; }

void THtPenGP::SetAlignInset(bool Value) { Pen.SetAlignment(Value ? PenAlignmentInset : PenAlignmentCenter); }

void THtPenGP::SetStyle(THtPenStyle Value) {
  THtPen::SetStyle(Value);
  // The cast relies on the styles up to hpsDashDotDot having the same numbers as the GDI+ ones;
  // whatever comes after them is drawn as a custom dash.
  Pen.SetDashStyle(Value <= hpsDashDotDot ? GpDashStyle(Value) : DashStyleCustom);
}

void THtPenGP::SetLineJoin(THtLineJoin Value) {
  THtPen::SetLineJoin(Value);
  Pen.SetLineJoin(GpLineJoin(Value));
}

void THtPenGP::SetDashes(const TSingleArray& ADashes) {
  THtPen::SetDashes(ADashes);
  Pen.SetDashPattern(Dashes);
  // With no dashes left, the pen returns to the dash style that belongs to its current Style.
  if (Dashes.empty()) SetStyle(Style());
}

void THtPenGP::SetDashOffset(Single Value) {
  THtPen::SetDashOffset(Value);
  Pen.SetDashOffset(Value);
}

void THtPenGP::SetLineCap(THtLineCap Value) {
  THtPen::SetLineCap(Value);
  // Any cap other than square or round becomes flat. Both line ends get the same cap, while the
  // dashes inside the line keep flat ends.
  const GpLineCap c = Value == lcSquare ? LineCapSquare : Value == lcRound ? LineCapRound : LineCapFlat;
  Pen.SetLineCap(c, c, DashCapFlat);
}

// ---- Brushes --------------------------------------------------------------------------

THtBrushGP::THtBrushGP(Cardinal AColor) : THtBrush(AColor), Brush(std::make_unique<GpSolidBrush>(AColor)) {}

THtBrushGP::THtBrushGP(THtGradientTag, const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle,
                       const TRectF& AFillRect)
    : THtBrush(THtGradientTag{}, R, StartColor, EndColor, AAngle, AFillRect) {
  // GDI+ refuses a gradient rectangle without width or height, so each side is at least 1.
  const GpRectF r{R.Left, R.Top, std::max(1.0f, R.Right - R.Left), std::max(1.0f, R.Bottom - R.Top)};
  // Angle 0 points up here, while GDI+ counts clockwise from left to right: 90 becomes 0 (to the
  // right) and 180 becomes 90 (downwards).
  Brush = std::make_unique<GpLinearGradientBrush>(r, StartColor, EndColor, Angle - 90, false);
}

void THtBrushGP::SetColor(Cardinal Value) {
  THtBrush::SetColor(Value);
  // The kind is checked before the cast; a gradient brush keeps its own colours.
  if (Brush && Brush->Kind() == gbkSolid) static_cast<GpSolidBrush*>(Brush.get())->SetColor(Value);
}

void THtBrushGP::SetGradientColors(const TSingleArray& APositions, const TCardinalArray& AColors) {
  THtBrush::SetGradientColors(APositions, AColors);
  if (Brush && Brush->Kind() == gbkLinear) {
    // The shorter list sets the count, so neither is read past its end.
    const size_t n = std::min(GradientColors.size(), GradientPositions.size());
    static_cast<GpLinearGradientBrush*>(Brush.get())
        ->SetInterpolationColors(GradientColors.data(), GradientPositions.data(), Integer(n));
  }
}

// ---- Paths ----------------------------------------------------------------------------

THtPathGP::THtPathGP(bool AForClip) : THtPath(AForClip) { FCustomPath = new THtCustomPath(AForClip); }

void THtPathGP::SetFillModeWinding(bool Value) {
  THtPath::SetFillModeWinding(Value);
  Path.SetFillMode(Value ? ::FillModeWinding : FillModeAlternate);
  Changed();
}

void THtPathGP::Clear() {
  Path.Reset();
  InFigure = false;
  FCustomPath->Clear();
  Changed();
}

THtPath* THtPathGP::Clone() const {
  // The copy is never a clip path, whatever this one is.
  auto* p = new THtPathGP(false);
  p->Path = Path;
  p->FFillModeWindings = FFillModeWindings;
  // The constructor has already made a record list, which would leak when the cloned one takes its
  // place.
  delete p->FCustomPath;
  p->FCustomPath = static_cast<THtCustomPath*>(FCustomPath->Clone());
  return p;
}

void THtPathGP::StartFigure() {
  Path.StartFigure();
  // Drops a noted move, so a following LineTo asks GDI+ for the last point instead.
  LastIsMoveTo = false;
  InFigure = false;
  FCustomPath->StartFigure();
}

void THtPathGP::CloseFigure() {
  Path.CloseFigure();
  InFigure = false;
  FCustomPath->CloseFigure();
  Changed();
}

void THtPathGP::MoveTo(Single CX, Single CY) {
  LastMoveTo = {CX, CY};
  // Without a new figure GDI+ would join the next segment to the old one. MoveTo(0, 0), LineTo(10,
  // 0), MoveTo(20, 0), LineTo(30, 0) gives two separate lines.
  if (InFigure) Path.StartFigure();
  LastIsMoveTo = true;
  FCustomPath->MoveTo(CX, CY);
}

void THtPathGP::LineTo(Single X, Single Y) {
  GpPointF from{LastMoveTo.X, LastMoveTo.Y};
  // With no move waiting, the line goes on from where the GDI+ path ended.
  if (!LastIsMoveTo) Path.GetLastPoint(from);
  Path.AddLine(from.X, from.Y, X, Y);
  LastIsMoveTo = false;
  InFigure = true;
  FCustomPath->LineTo(X, Y);
  Changed();
}

void THtPathGP::AddLine(Single x1, Single y1, Single x2, Single y2) {
  // A line of no length adds no segment and counts as a move, in the record list as well.
  if (x1 == x2 && y1 == y2) return MoveTo(x2, y2);
  Path.AddLine(x1, y1, x2, y2);
  FCustomPath->AddLine(x1, y1, x2, y2);
  LastIsMoveTo = false;
  InFigure = true;
  Changed();
}

void THtPathGP::AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) {
  Path.AddArc(X, Y, w, h, StartAngle, SweepAngle);
  FCustomPath->AddArc(X, Y, w, h, StartAngle, SweepAngle, 1);
  LastIsMoveTo = false;
  InFigure = true;
  Changed();
}

void THtPathGP::AddRectangle(Single X, Single Y, Single w, Single h) {
  // Only the GDI+ copy moves half a unit up and left (X = 10 becomes 9.5); the record keeps the
  // given position.
  Path.AddRectangle({X - 0.5f, Y - 0.5f, w, h});
  FCustomPath->AddRectangle(X, Y, w, h);
  LastIsMoveTo = false;
  InFigure = true;
  Changed();
}

void THtPathGP::AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) {
  THtPath::AddRoundRect(X, Y, w, h, RadiusX, RadiusY);
  // Closes the GDI+ figure alone; calling this class's CloseFigure would add a close to the record
  // list too.
  Path.CloseFigure();
  Changed();
}

void THtPathGP::AddBeziers(const TPointFArray& Points) {
  if (!Points.empty()) {
    std::vector<GpPointF> pts;
    pts.reserve(Points.size());
    for (const TPointF& p : Points) pts.push_back({p.X, p.Y});
    Path.AddBeziers(pts.data(), Integer(pts.size()));
    FCustomPath->AddBeziers(Points);
  }
  LastIsMoveTo = false;
  InFigure = true;
  Changed();
}

// The records of a device-independent path as a GDI+ path (quadratic segments
// as cubic ones).
GpPath GPPathOfRecords(const THtCustomPath& Source) {
  GpPath out;
  // Line and quadratic records hold no start point, so the end of the previous element is carried
  // along here.
  TPointF last{0, 0};
  for (const THtPathRec& r : Source.Recs) {
    const TPathPoints& p = r.Points;
    switch (r.Kind) {
      case prMoveTo:
        if (p.empty()) break;
        // A move starts a new figure without adding a point; the position waits in last for the
        // next element.
        out.StartFigure();
        last = p[0];
        break;
      case prLineTo:
        if (p.empty()) break;
        out.AddLine(last.X, last.Y, p[0].X, p[0].Y);
        last = p[0];
        break;
      case prCurveTo: {
        if (p.empty()) break;
        std::vector<GpPointF> pts;
        for (const TPointF& q : p) pts.push_back({q.X, q.Y});
        out.AddBeziers(pts.data(), Integer(pts.size()));
        last = p.back();
        break;
      }
      case prQCurveto: {
        if (p.size() < 2) break;
        const TPointF q = p[0], e = p[1];
        // Both cubic control points lie two thirds of the way from an end to the quadratic one:
        // from (0, 0) through (3, 6) to (6, 0) they are (2, 4) and (4, 4).
        const GpPointF c[4] = {{last.X, last.Y},
                               {Single((last.X + 2.0 * q.X) / 3), Single((last.Y + 2.0 * q.Y) / 3)},
                               {Single((e.X + 2.0 * q.X) / 3), Single((e.Y + 2.0 * q.Y) / 3)},
                               {e.X, e.Y}};
        out.AddBeziers(c, 4);
        last = e;
        break;
      }
      case prArc: {
        if (p.size() < 3) break;
        out.AddArc(p[0].X, p[0].Y, p[1].X, p[1].Y, p[2].X, p[2].Y);
        GpPointF e;
        // An arc record gives angles and no end point, so GDI+ is asked where the arc ended.
        if (out.GetLastPoint(e) == GpOk) last = {e.X, e.Y};
        break;
      }
      case prStartFigure:
        out.StartFigure();
        break;
      case prCloseFigure:
        out.CloseFigure();
        break;
      case prEllipse:
        if (p.size() < 2) break;
        out.AddEllipse(p[0].X, p[0].Y, p[1].X, p[1].Y);
        break;
    }
  }
  return out;
}

void THtPathGP::AddPath(const THtPath& APath) {
  if (auto* other = dynamic_cast<const THtPathGP*>(&APath)) {
    // The true asks GDI+ to join the first added figure to the one still open here.
    Path.AddPath(other->Path, true);
  } else if (const THtCustomPath* cp =
                 APath.CustomPath() ? APath.CustomPath() : dynamic_cast<const THtCustomPath*>(&APath)) {
    Path.AddPath(GPPathOfRecords(*cp), true);
  }
  FCustomPath->AddPath(APath);
  LastIsMoveTo = false;
  InFigure = true;
  Changed();
}

void THtPathGP::GetBounds(TRectF& R, const THtMatrixData* M) const {
  GpMatrix m;
  if (M) m = GPMatrix(*M);
  const GpRectF b = Path.GetBounds(M ? &m : nullptr);
  // GDI+ returns a corner with a size, while TRectF holds edges.
  R = {b.X, b.Y, b.X + b.Width, b.Y + b.Height};
}

void THtPathGP::Transform(const THtMatrixData& M) {
  Path.Transform(GPMatrix(M));
  FCustomPath->Transform(M);
  Changed();
}

const GpRegion& THtPathGP::VisRegion() {
  // Made on the first request and kept for later ones; the reference belongs to this path.
  if (!fVisRegion) fVisRegion = std::make_unique<GpRegion>(Path);
  return *fVisRegion;
}
