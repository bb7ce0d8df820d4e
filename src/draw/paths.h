// Paths: figures of lines, elliptical arcs, cubic and quadratic Beziers,
// rectangles, rounded rectangles and ellipses, in CSS pixels as singles.
//
// THtPath is the abstract path a canvas class makes (each back end derives its own
// that feeds the platform's path object); it reads SVG path data. THtCustomPath is
// the device-independent path: every call is kept as a THtPathRec, so the path can
// be measured, moved, transformed, written as SVG path data and replayed on any
// canvas by walking Recs in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "draw/matrix.h"
#include "rtl/object.h"

using TPointFArray = std::vector<TPointF>;

enum THtPathRecKind : uint8_t {
  prMoveTo,        // 1 point: the new current point
  prLineTo,        // 1 point: the end (the start is the previous element's end)
  prCurveTo,       // 1 + 3n points: the start, then control 1, control 2, end per segment
  prArc,           // 3 pairs: (X, Y) box corner, (w, h) box size, (StartAngle, SweepAngle)
  prStartFigure,   // no points
  prCloseFigure,   // no points
  prEllipse,       // 2 pairs: (X, Y) box corner, (w, h) box size
  prQCurveto       // 2 points: control, end (the start is the previous element's end)
};

// The points of one path element, read like a vector. Moves, lines, quadratic
// segments, arcs, ellipses and single cubic segments (four points) are held in
// place: a glyph outline of hundreds of elements allocates nothing per element.
class TPathPoints {
 public:
  using value_type = TPointF;
  using iterator = TPointF*;
  using const_iterator = const TPointF*;

  TPathPoints() = default;
  TPathPoints(std::initializer_list<TPointF> L) { Assign(L.begin(), L.size()); }
  TPathPoints(const TPointFArray& V) { Assign(V.data(), V.size()); }
  TPathPoints(const TPathPoints& O) { Assign(O.data(), O.size()); }
  TPathPoints(TPathPoints&& O) noexcept { Take(O); }
  ~TPathPoints() { Release(); }
  TPathPoints& operator=(const TPathPoints& O) {
    if (this != &O) Assign(O.data(), O.size());
    return *this;
  }
  TPathPoints& operator=(TPathPoints&& O) noexcept {
    if (this != &O) {
      Release();
      Take(O);
    }
    return *this;
  }
  TPathPoints& operator=(std::initializer_list<TPointF> L) {
    Assign(L.begin(), L.size());
    return *this;
  }
  operator TPointFArray() const { return TPointFArray(begin(), end()); }

  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  TPointF* data() { return FCapacity > kInPlace ? FHeap : reinterpret_cast<TPointF*>(FInPlace); }
  const TPointF* data() const { return FCapacity > kInPlace ? FHeap : reinterpret_cast<const TPointF*>(FInPlace); }
  TPointF* begin() { return data(); }
  TPointF* end() { return data() + FCount; }
  const TPointF* begin() const { return data(); }
  const TPointF* end() const { return data() + FCount; }
  TPointF& operator[](size_t I) { return data()[I]; }
  const TPointF& operator[](size_t I) const { return data()[I]; }
  TPointF& front() { return data()[0]; }
  const TPointF& front() const { return data()[0]; }
  TPointF& back() { return data()[FCount - 1]; }
  const TPointF& back() const { return data()[FCount - 1]; }
  void clear() { FCount = 0; }
  void reserve(size_t N) { Grow(N); }
  void push_back(const TPointF& P) {
    if (FCount == FCapacity) {
      const TPointF keep = P;  // P may be one of ours
      Grow(size_t(FCapacity) * 2);
      data()[FCount++] = keep;
      return;
    }
    data()[FCount++] = P;
  }

 private:
  static constexpr uint32_t kInPlace = 4;
  void Assign(const TPointF* P, size_t N);
  void Grow(size_t N);
  void Release() {
    if (FCapacity > kInPlace) delete[] FHeap;
    FCapacity = kInPlace;
    FCount = 0;
  }
  void Take(TPathPoints& O) {
    FCount = O.FCount;
    FCapacity = O.FCapacity;
    if (O.FCapacity > kInPlace)
      FHeap = O.FHeap;
    else
      std::copy(O.FInPlace, O.FInPlace + sizeof(FInPlace), FInPlace);
    O.FCapacity = kInPlace;
    O.FCount = 0;
  }

  uint32_t FCount = 0;
  uint32_t FCapacity = kInPlace;
  union {
    alignas(TPointF) unsigned char FInPlace[kInPlace * sizeof(TPointF)];
    TPointF* FHeap;
  };
};

// Arc angles are polar angles in degrees, from the positive x axis towards
// positive y (clockwise on a y-down surface); a positive sweep turns the same way.
struct THtPathRec {
  THtPathRecKind Kind = prMoveTo;
  TPathPoints Points;
};

class THtPath;
class THtCustomPath;

// The path family's class reference: its virtual constructor.
class THtPathMeta : public TClass {
 public:
  using TClass::TClass;
  virtual THtPath* Create(bool AForClip) const;
  template <class T>
  struct Impl;
};
template <class T>
struct THtPathMeta::Impl : TClassImpl<T, THtPathMeta> {
  using TClassImpl<T, THtPathMeta>::TClassImpl;
  THtPath* Create(bool AForClip) const override {
    if constexpr (!std::is_abstract_v<T>)
      return new T(AForClip);
    else
      return THtPathMeta::Create(AForClip);
  }
};
using THtPathClass = const THtPathMeta*;

class THtPath : public TObject {
  VM_CLASS(THtPath, TObject, THtPathMeta)
 public:
  explicit THtPath(bool AForClip = false) : FForClip(AForClip) {}
  ~THtPath() override;
  THtPath(const THtPath&) = delete;
  THtPath& operator=(const THtPath&) = delete;

  // True selects the nonzero winding rule, false the even-odd rule (the default).
  virtual bool FillModeWinding() const { return FFillModeWindings; }
  virtual void SetFillModeWinding(bool Value) { FFillModeWindings = Value; }
  bool ForClip() const { return FForClip; }
  // The device-independent copy a back-end path keeps in step with every call;
  // owned by the path. Nil in THtPath and THtCustomPath.
  THtCustomPath* CustomPath() const { return FCustomPath; }

  // ---- Class-level operations ----
  // SVG endpoint arc to centre form; the angles come out in degrees (polar).
  static void CalcArc(Single X0, Single Y0, Single X, Single Y, Single Rx, Single Ry, Single Phi,
                      bool LargeFlag, bool SweepFlag, Single& CX, Single& CY, Single& AStart,
                      Single& ASweep);
  // Parametric angle (radians) of an ellipse to the polar angle of the same point,
  // in [0, 2 pi).
  static Single XEllipse(Single Angle, Single Rx, Single Ry);
  // Polar angle to parametric angle (radians), in [0, 2 pi).
  static Single XCircle(Single Angle, Single Rx, Single Ry);
  // Elliptical arc (parametric start and sweep in radians) to 3n + 1 cubic Bezier
  // points; a sweep of exactly 0 leaves Pts as it was.
  static void ArctoBezier(double CX, double CY, double RX, double RY, double StartAngle,
                          double SweepAngle, TPointFArray& Pts);
  // (Center.X + RadiusX cos a, Center.Y + RadiusY sin a), Angle in degrees.
  static TPointF GetPositionForAngle(Single Angle, const TPointF& Center, Single RadiusX, Single RadiusY);

  // ---- Figures ----
  virtual void BeginPath() {}
  virtual void EndPath() {}
  virtual void Clear() = 0;
  // A new path of the caller's class with the same figures; the caller owns it.
  virtual THtPath* Clone() const = 0;
  virtual void StartFigure() {}
  virtual void CloseFigure() {}
  virtual void AddLine(Single x1, Single y1, Single x2, Single y2);
  virtual void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle,
                      Single Width) = 0;
  // Four lines from the corner around the box (not closed).
  virtual void AddRectangle(Single X, Single Y, Single w, Single h);
  // The box grows by half a pixel on every side; lines and quarter arcs, not closed.
  virtual void AddRoundRect(Single X, Single Y, Single w, Single h, Single RadiusX, Single RadiusY);
  virtual void AddBeziers(const TPointFArray& Points) {}
  // A start point and (control, end) pairs, converted to cubic segments; two
  // points (control, end) start at the last point of CustomPath (nothing
  // without one: there is no known start).
  virtual void AddQBeziers(const TPointFArray& Points);
  virtual void AddPath(const THtPath& APath) = 0;
  // The bounds, mapped through M when given.
  virtual void GetBounds(TRectF& R, const THtMatrixData* M) const = 0;
  virtual void Transform(const THtMatrixData& M) = 0;
  virtual void MoveTo(Single CX, Single CY) = 0;
  virtual void LineTo(Single X, Single Y) = 0;
  virtual void AddEllipse(Single X, Single Y, Single w, Single h);
  // Appends the figures of SVG path data; raises Exception "Unknown path command X"
  // for a letter that is not a command (what came before it stays). AsWritten
  // reads data that AsString wrote: every move and line is kept as it stands, so
  // that a short segment whose ends the writer rounded into the merging tolerance
  // is not lost and the data writes back as it was read.
  void Parse(const String& s, bool AsWritten = false);
  virtual bool Empty() const { return false; }
  // SVG path data text of the path.
  virtual String AsString() const;

  void AddRectangle(const TRectF& R) { AddRectangle(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }
  void AddRoundRect(const TRectF& R, Single RadiusX, Single RadiusY) {
    AddRoundRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, RadiusX, RadiusY);
  }

 protected:
  bool FForClip = false;
  bool FFillModeWindings = false;
  THtCustomPath* FCustomPath = nullptr;
};

// Replaying Recs in order on a canvas: a move starts a figure; lines, curves and
// arcs continue it from the previous element's end (a curve's first point or an
// arc's start that lies elsewhere is joined by a line); a close mark closes the
// figure and a start mark begins a new one without closing; an ellipse is a
// closed figure of its own.
class THtCustomPath : public THtPath {
  VM_CLASS(THtCustomPath, THtPath)
 public:
  explicit THtCustomPath(bool AForClip = false) : THtPath(AForClip) {}

  std::vector<THtPathRec> Recs;

  // Appends an empty element and returns it (valid until the next append).
  THtPathRec& Add();

  void Clear() override { Recs.clear(); }
  THtPath* Clone() const override;
  void StartFigure() override;
  void CloseFigure() override;
  void AddArc(Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle,
              Single Width) override;
  // Move, three lines and a close (the first corner is not repeated).
  void AddRectangle(Single X, Single Y, Single w, Single h) override;
  using THtPath::AddRectangle;
  void AddBeziers(const TPointFArray& Points) override;
  void AddQBeziers(const TPointFArray& Points) override;
  // Appends copies of the elements of a device-independent path (or of the
  // CustomPath of a back-end path).
  void AddPath(const THtPath& APath) override;
  void GetBounds(TRectF& R, const THtMatrixData* M) const override;
  void Transform(const THtMatrixData& M) override;
  // Nothing when the path is not empty and already ends at (CX, CY) (not after
  // a figure mark).
  void MoveTo(Single CX, Single CY) override;
  // Nothing when the path ends at (X, Y) (an empty path ends at (0, 0)); after a
  // closed figure the line becomes a move (it starts a new figure).
  void LineTo(Single X, Single Y) override;
  void AddEllipse(Single X, Single Y, Single w, Single h) override;
  bool Empty() const override { return Recs.empty(); }
  String AsString() const override;

  // Arcs and ellipses move only their box corner.
  void Translate(Single dx, Single dy);
  // End point of the last drawing element; (0, 0) when there is none.
  TPointF LastPoint() const;
  // Three or four horizontal or vertical lines.
  bool IsRect() const;
  bool HasCurves() const;

 private:
  friend class THtPath;
  bool EndsAt(const TPointF& p) const;
  // While set, MoveTo and LineTo merge no points (see THtPath::Parse).
  bool FKeepPoints = false;
};
