// The Direct2D back end's path: a path geometry fed through its sink while the
// device-independent record list (CustomPath) receives the same elements.
//
// Every figure reaches the geometry: a rectangle and a rounded rectangle are
// closed figures among the others, and figures added after the geometry was
// finished (EndPath, bounds, a transform) rebuild it from the record list, so
// drawing, bounds and the SVG text always describe the same outline.
#pragma once

#include "d2d/d2d1.h"
#include "draw/paths.h"

class THtPathDX : public THtPath {
  VM_CLASS(THtPathDX, THtPath)
 public:
  explicit THtPathDX(bool AForClip = false);

  void SetFillModeWinding(bool Value) override;
  void EndPath() override;
  void Clear() override;
  // Final (closed) and sharing this path's geometry.
  THtPath* Clone() const override;
  void CloseFigure() override;
  void AddLine(Single x1, Single y1, Single x2, Single y2) override;
  // Angles are polar (the direction from the centre); one arc segment, clockwise
  // for a positive sweep, large from 180 degrees. Width has no effect.
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle, Single Width) override;
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  using THtPath::AddRectangle;
  // One closed figure of the exact box; radii beyond half a side are cut to it.
  void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY) override;
  using THtPath::AddRoundRect;
  void AddBeziers(const TPointFArray& Points) override;
  // Replays the other path's records through this path's operations (quadratic
  // segments as cubic ones).
  void AddPath(const THtPath& APath) override;
  // (0, 0, 0, 0) for an empty path; ends the path first.
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  void MoveTo(Single CX, Single CY) override;
  void LineTo(Single X, Single Y) override;
  // An arc of 359.9 degrees from 0: the figure is left open.
  void AddEllipse(Single X, Single Y, Single w, Single h) override;
  bool Empty() const override { return fEmpty; }

  // The geometry the canvas fills, strokes and clips with (call EndPath first).
  ID2D1Geometry* Geometry() const { return FGeometry.get(); }
  bool Closed() const { return fClosed; }

  // The point of an ellipse (centre, radii) in the direction Angle (degrees).
  static TPointF EllipsePoint(Single Angle, Single CX, Single CY, Single RX, Single RY);

 private:
  void NewGeometry();
  // Reopens a finished geometry by replaying the record list into a new one.
  void Reopen();
  bool NoFigure() const { return fEmpty || fEnded; }
  void Begin(const TPointF& P);
  // The geometry side of each operation.
  void SinkMoveTo(Single X, Single Y);
  void SinkLineTo(Single X, Single Y);
  void SinkBeziers(const TPointFArray& Points);
  void SinkArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle);
  void SinkClose();
  void Replay(const THtCustomPath& Source, bool Records);

  IPtr<ID2D1PathGeometry> FGeometry;
  IPtr<ID2D1GeometrySink> Sink;
  bool fEmpty = true;
  bool fClosed = false;
  bool fEnded = true;
};
