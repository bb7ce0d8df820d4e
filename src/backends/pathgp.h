// The GDI+-role canvas's pens, brushes and paths: the drawing layer's primitives
// mirrored into the GDI+ objects the canvas draws with.
#pragma once

#include <memory>

#include "draw/paths.h"
#include "draw/pen.h"
#include "gdiplus/gdiplus.h"

class THtPenGP : public THtPen {
  VM_CLASS(THtPenGP, THtPen)
 public:
  THtPenGP(Cardinal AColor, Single AWidth);
  void SetColor(Cardinal Value) override;
  void SetWidth(Single Value) override;
  // Read from and written to the GDI+ pen only.
  bool AlignInset() const override;
  void SetAlignInset(bool Value) override;
  // The clear style passes the custom dash style, which strokes nothing here.
  void SetStyle(THtPenStyle Value) override;
  void SetLineJoin(THtLineJoin Value) override;
  void SetDashOffset(Single Value) override;
  // The pattern goes to the GDI+ pen as its custom dash pattern.
  void SetDashes(const TSingleArray& ADashes) override;
  // Both ends get the cap; dashes stay flat.
  void SetLineCap(THtLineCap Value) override;

  GpPen Pen;
};

class THtBrushGP : public THtBrush {
  VM_CLASS(THtBrushGP, THtBrush)
 public:
  explicit THtBrushGP(Cardinal AColor);
  // At Angle - 90 degrees, not scaled with the rectangle, sides at least 1.
  THtBrushGP(THtGradientTag, const TRectF& R, Cardinal StartColor, Cardinal EndColor, Single AAngle,
             const TRectF& AFillRect);
  // Geometry only: the canvas makes the GDI+ brush when it fills.
  THtBrushGP(THtRadialTag, Single AOffsetX, Single AOffsetY, Single ACx, Single ACy, Single AFX, Single AFY,
             Single ARadius, THtCustomMatrix* AMatrix)
      : THtBrush(THtRadialTag{}, AOffsetX, AOffsetY, ACx, ACy, AFX, AFY, ARadius, AMatrix) {}
  void SetColor(Cardinal Value) override;
  void SetGradientColors(const TSingleArray& APositions, const TCardinalArray& AColors) override;

  // Nil for a radial brush before its first fill.
  std::unique_ptr<GpBrush> Brush;
};

class THtPathGP : public THtPath {
  VM_CLASS(THtPathGP, THtPath)
 public:
  explicit THtPathGP(bool AForClip = false);

  bool FillModeWinding() const override { return Path.FillMode() == ::FillModeWinding; }
  void SetFillModeWinding(bool Value) override;
  void Clear() override;
  // Not for clipping; the figure flags start cleared.
  THtPath* Clone() const override;
  void StartFigure() override;
  void CloseFigure() override;
  // Equal ends make a move.
  void AddLine(Single x1, Single y1, Single x2, Single y2) override;
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  // Half a pixel up and left in the GDI+ path only.
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  using THtPath::AddRectangle;
  // Closes its GDI+ figure.
  void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) override;
  using THtPath::AddRoundRect;
  void AddBeziers(const TPointFArray& Points) override;
  // Connected to the current figure.
  void AddPath(const THtPath& APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(Single CX, Single CY) override;
  void LineTo(Single X, Single Y) override;
  bool Empty() const override { return Path.Raster().Empty(); }

  // The region of the fill area hit tests read; made on first use and dropped
  // whenever the geometry changes (a kept one would answer for the old outline).
  const GpRegion& VisRegion();

  GpPath Path;
  TPointF LastMoveTo{0, 0};
  bool LastIsMoveTo = false;
  bool InFigure = false;

 private:
  void Changed() { fVisRegion.reset(); }
  std::unique_ptr<GpRegion> fVisRegion;
};

GpRectF GPRect(const TRectF& R);
GpMatrix GPMatrix(const THtMatrixData& M);
// The records of a device-independent path as a GDI+ path (quadratic segments
// as cubic ones).
GpPath GPPathOfRecords(const THtCustomPath& Source);
