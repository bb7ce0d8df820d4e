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
  // Horizontal and vertical lines are drawn unsmoothed to keep their edges sharp; slanted ones
  // keep the mode in force.
  if (straight) G->SetSmoothingMode(SmoothingModeNone);
  p->SetWidth(SnapWidth(p->Width()));
  // Set after SetLineCap, which would otherwise reset it. A square cap reaches half the pen width
  // beyond the start point: one unit for a width of 2.
  p->Pen.SetStartCap(LineCapSquare);
  G->DrawLine(p->Pen, x1, y1, x2, y2);
  if (straight) G->SetSmoothingMode(smoothing);
}

void THtCanvasGP::DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) {
  if (!G || !Pen) return;
  std::unique_ptr<THtPenGP> tmp;
  THtPenGP* p = PenGP(Pen, tmp);
  // The pen has to be centred on its line, because the box is inset by half the width below; an
  // inset pen would count that half twice.
  p->SetAlignInset(false);
  const Single width = p->Width(), c = width / 2;
  // Large boxes lose their dash pattern: a dotted frame 1200 wide is drawn solid, one of 1000 by
  // 1000 stays dotted. The style is put back afterwards.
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
  // With a pen of width 2, a box from 0 to 100 is stroked along 1 to 99, so the outer edge of the
  // line meets the box.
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
  // Only the position moves by half the pen width, not the size. For a stroke that stays within
  // 100 units with a pen of 4, the caller passes w = 96.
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
  // Measured on the inset box: when that is 98 wide, a horizontal radius of 49 or more leaves no
  // straight top, and one ellipse fills the box.
  if (2 * RadiusX >= Rt - L && RadiusY >= 0) {
    p.Path.AddEllipse(L, T, Rt - L, B - T);
  } else {
    // Diameters, held to the inset box so that neighbouring corners cannot overlap. The arcs then
    // run clockwise from the left end of the top left corner, and closing the figure adds the left
    // side.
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

void THtCanvasGP::MakeRadialBrush(THtBrushGP* Brush, Single CX, Single CY, const GpPointF& Focus,
                                  const GpRectF& Bounds) {
  const Single r = Brush->Radius;
  const GpMatrix m = Brush->Matrix ? GPMatrix(Brush->Matrix->Matrix) : GpMatrix();
  // One period is enough for a padded gradient. The repeating and reflecting ones need an ellipse
  // large enough to cover the whole area, with the stops laid out once per period.
  Integer periods = 1;
  if (Brush->Spread != gsPad && r > 0) {
    // The farthest corner of the area, in periods from the centre.
    TRasterMatrix inv;
    double far = 1;
    // The corners are taken back through the brush's matrix, so their distances compare with the
    // untransformed radius. A matrix without an inverse leaves a single period.
    if (m.M.Invert(inv))
      for (const GpPointF c : {GpPointF{Bounds.X, Bounds.Y}, GpPointF{Bounds.X + Bounds.Width, Bounds.Y},
                               GpPointF{Bounds.X, Bounds.Y + Bounds.Height},
                               GpPointF{Bounds.X + Bounds.Width, Bounds.Y + Bounds.Height}}) {
        const double x = c.X * inv.m11 + c.Y * inv.m21 + inv.dx, y = c.X * inv.m12 + c.Y * inv.m22 + inv.dy;
        far = std::max(far, std::hypot(x - CX, y - CY) / r);
      }
    // With a radius of 50 and the farthest corner 130 away, 2.6 rounds up to 3 periods and the
    // ellipse gets a radius of 150. The upper limit bounds the number of stops built below.
    periods = Integer(std::clamp(std::ceil(far), 1.0, 256.0));
  }
  GpPath e;
  e.AddEllipse(CX - r * periods, CY - r * periods, 2 * r * periods, 2 * r * periods);
  GpPointF focus = Focus;
  // Ellipse and focus are both built in the brush's own space, so both need the same transform to
  // stay together.
  if (Brush->Matrix) {
    e.Transform(m);
    focus = m.TransformPoint(focus);
  }
  auto b = std::make_unique<GpPathGradientBrush>(e);
  b->SetCenterColor(Brush->GradientColors.front());
  b->SetCenterPoint(focus);
  // The shorter list decides, so a colour without a position, or the reverse, is never read.
  const size_t n = std::min(Brush->GradientColors.size(), Brush->GradientPositions.size());
  if (periods == 1) {
    b->SetInterpolationColors(Brush->GradientColors.data(), Brush->GradientPositions.data(), Integer(n));
  } else {
    // Each period holds the stops, every other one mirrored when reflected.
    std::vector<Cardinal> colors;
    std::vector<Single> positions;
    for (Integer k = 0; k < periods; ++k)
      for (size_t i = 0; i < n; ++i) {
        // Odd periods of a reflected gradient run backwards: the stop at 0.25 lands at 0.75 and
        // the order is reversed, which keeps the positions ascending and makes the colours meet at
        // the period's border.
        const bool back = Brush->Spread == gsReflect && k % 2 == 1;
        const size_t j = back ? n - 1 - i : i;
        const Single p = back ? 1 - Brush->GradientPositions[j] : Brush->GradientPositions[j];
        colors.push_back(Brush->GradientColors[j]);
        // Squeezes period k into its share of the enlarged ellipse: 0.25 in the second of 3
        // periods becomes 1.25 / 3, about 0.417.
        positions.push_back(std::clamp((Single(k) + p) / Single(periods), 0.f, 1.f));
      }
    b->SetInterpolationColors(colors.data(), positions.data(), Integer(colors.size()));
  }
  // Kept in the brush object, where FillRectangle and FillPath pick it up right after this call.
  Brush->Brush = std::move(b);
}

void THtCanvasGP::FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  // Written as negated comparisons so that NaN sizes are refused along with zero and negative
  // ones.
  if (!G || !Brush || !(w > 0) || !(h > 0)) return;
  std::unique_ptr<THtBrushGP> tmp;
  THtBrushGP* b = BrushGP(Brush, tmp);
  if (b->Kind == hbRadial) {
    if (b->GradientColors.empty()) return;
    // The path gradient paints only inside its ellipse, so the last colour is laid down first for
    // the corners beyond it.
    G->FillRectangle(GpSolidBrush(b->GradientColors.back()), X, Y, w, h);
    // The brush's matrix makes an ellipse of the circle (CSS radial gradients of
    // two radii).
    MakeRadialBrush(b, b->OffsetX + b->CX, b->OffsetY + b->CY, {b->OffsetX + b->FX, b->OffsetY + b->FY},
                    GpRectF{X, Y, w, h});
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
    // The path's bounds serve as the area to cover when the periods are counted.
    MakeRadialBrush(b, b->CX, b->CY, {b->FX, b->FY}, p->Path.GetBounds());
  }
  if (b->Brush) G->FillPath(*b->Brush, p->Path);
}

void THtCanvasGP::FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) {
  if (!G || !Brush) return;
  // A radial brush has to be built for the area it fills, which FillPath does, so the ellipse is
  // handed over as a full 360 degree arc.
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
  // The test asks the region made from the path, so it answers for the filled area, not for the
  // outline. A converted path stays alive in tmp until the answer is there.
  return PathGP(Path, tmp)->VisRegion().IsVisible(X, Y);
}
