// THtCanvasGP: lines, outlines, fills and hit tests.
#include <algorithm>
#include <cmath>

#include "backends/canvasgp.h"
#include "backends/pathgp.h"

// ---- Lines and outlines -------------------------------------------------------------------

void THtCanvasGP::DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  THtPenGP* p = PenGP(Pen, tmp);
  p->SetLineCap(lcFlat);
  const bool straight = x1 == x2 || y1 == y2;
  const GpSmoothingMode smoothing = G->SmoothingMode();
  if (straight) G->SetSmoothingMode(SmoothingModeNone);
  p->SetWidth(SnapWidth(p->Width()));
  p->Pen.SetStartCap(LineCapSquare);
  G->DrawLine(p->Pen, x1, y1, x2, y2);
  if (straight) G->SetSmoothingMode(smoothing);
}

void THtCanvasGP::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  THtPenGP* p = PenGP(Pen, tmp);
  p->SetAlignInset(false);
  const Single width = p->Width(), c = width / 2;
  if ((w > 1000 || h > 1000) && p->Style() != hpsSolid) {
    const THtPenStyle style = p->Style();
    p->SetStyle(hpsSolid);
    G->DrawRectangle(p->Pen, SnapCoord(X) + c, SnapCoord(Y) + c, SnapCoord(w) - width, SnapCoord(h) - SnapWidth(width));
    p->SetStyle(style);
    return;
  }
  p->Pen.SetStartCap(LineCapSquareAnchor);
  p->Pen.SetWidth(SnapWidth(width));
  G->SetSmoothingMode(SmoothingModeNone);
  G->DrawRectangle(p->Pen, X + c, Y + c, w - 2 * c, h - 2 * c);
  p->Pen.SetStartCap(LineCapFlat);
  G->SetSmoothingMode(SmoothingModeAntiAlias);
  p->Pen.SetWidth(width);
}

void THtCanvasGP::DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  G->DrawEllipse(PenGP(Pen, tmp)->Pen, X, Y, w, h);
}

void THtCanvasGP::DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  THtPenGP* p = PenGP(Pen, tmp);
  const Single c = p->Width() / 2;
  G->DrawArc(p->Pen, X + c, Y + c, w, h, StartAngle, SweepAngle);
}

// One closed figure inset by half the pen width: the drawing layer's four arcs
// and lines would each go through DrawArc, whose box moves by half the width
// again, and the corners would part from the sides. The box goes on device
// pixels and the width on whole pixels, so that the straight sides stay sharp
// as box borders do.
void THtCanvasGP::RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  THtPenGP* pen = PenGP(Pen, tmp);
  const Single width = pen->Width(), w = SnapWidth(width), h2 = w / 2;
  const Single L = SnapCoord(R.Left) + h2, T = SnapCoord(R.Top) + h2, Rt = SnapCoord(R.Right) - h2,
               B = SnapCoord(R.Bottom) - h2;
  pen->SetWidth(w);
  THtPathGP p;
  if (2 * RadiusX >= Rt - L && RadiusY >= 0) {
    p.Path.AddEllipse(L, T, Rt - L, B - T);
  } else {
    const Single dx = std::min(2 * RadiusX, Rt - L), dy = std::min(2 * RadiusY, B - T);
    p.AddArc(L, T, dx, dy, 180, 90, 1);
    p.AddArc(Rt - dx, T, dx, dy, 270, 90, 1);
    p.AddArc(Rt - dx, B - dy, dx, dy, 0, 90, 1);
    p.AddArc(L, B - dy, dx, dy, 90, 90, 1);
    p.CloseFigure();
  }
  G->DrawPath(pen->Pen, p.Path);
  pen->SetWidth(width);
}

void THtCanvasGP::DrawPath(THtPen* Pen, THtPath* Path) {
  if (!G || !Pen || !Path) return;
  std::unique_ptr<THtPenGP> tp;
  std::unique_ptr<THtPathGP> tpath;
  G->DrawPath(PenGP(Pen, tp)->Pen, PathGP(Path, tpath)->Path);
}

// ---- Fills --------------------------------------------------------------------------------

void THtCanvasGP::MakeRadialBrush(THtBrushGP* Brush, GpPath Ellipse, const GpPointF& Focus) {
  auto b = std::make_unique<GpPathGradientBrush>(Ellipse);
  b->SetCenterColor(Brush->GradientColors.front());
  b->SetCenterPoint(Focus);
  const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
  b->SetInterpolationColors(Brush->GradientColors.data(), Brush->GradientPositions.data(), Integer(n));
  Brush->Brush = std::move(b);
}

void THtCanvasGP::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!G || !Brush || !(w > 0) || !(h > 0)) return;
  std::unique_ptr<THtBrushGP> tmp;
  THtBrushGP* b = BrushGP(Brush, tmp);
  if (b->Kind == hbRadial) {
    if (b->GradientColors.empty()) return;
    G->FillRectangle(GpSolidBrush(b->GradientColors.back()), X, Y, w, h);
    const Single cx = b->OffsetX + b->CX, cy = b->OffsetY + b->CY, r = b->Radius;
    GpPath e;
    e.AddEllipse(cx - r, cy - r, 2 * r, 2 * r);
    MakeRadialBrush(b, e, {cx, cy});
  }
  if (b->Brush) G->FillRectangle(*b->Brush, SnapCoord(X), SnapCoord(Y), w, h);
}

void THtCanvasGP::FillPath(THtBrush* Brush, THtPath* Path) {
  if (!G || !Brush || !Path) return;
  std::unique_ptr<THtBrushGP> tmp;
  THtBrushGP* b = BrushGP(Brush, tmp);
  std::unique_ptr<THtPathGP> tpath;
  THtPathGP* p = PathGP(Path, tpath);
  if (b->Kind == hbRadial) {
    if (b->GradientColors.empty()) return;
    G->FillPath(GpSolidBrush(b->GradientColors.front()), p->Path);
    const Single r = b->Radius;
    GpPath e;
    e.AddEllipse(b->CX - r, b->CY - r, 2 * r, 2 * r);
    GpPointF focus{b->FX, b->FY};
    if (b->Matrix) {
      const GpMatrix m = GPMatrix(b->Matrix->Matrix);
      e.Transform(m);
      focus = m.TransformPoint(focus);
    }
    MakeRadialBrush(b, e, focus);
  }
  if (b->Brush) G->FillPath(*b->Brush, p->Path);
}

void THtCanvasGP::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!G || !Brush) return;
  if (Brush->Kind == hbRadial) {
    THtPathGP p;
    p.MoveTo(X, Y);
    p.AddArc(X, Y, w, h, 0, 360, 1);
    p.CloseFigure();
    return FillPath(Brush, &p);
  }
  std::unique_ptr<THtBrushGP> tmp;
  THtBrushGP* b = BrushGP(Brush, tmp);
  if (b->Brush) G->FillEllipse(*b->Brush, X, Y, w, h);
}

bool THtCanvasGP::PointInPath(Single X, Single Y, THtPath* Path) {
  if (!Path) return false;
  std::unique_ptr<THtPathGP> tmp;
  return PathGP(Path, tmp)->VisRegion().IsVisible(X, Y);
}
