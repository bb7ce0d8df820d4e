// The raster core: surfaces, drawing state, paths, paint and strokes over Cairo.
//
// The Direct2D-, GDI+- and GDI-role facades all stand on this one piece, so the
// pixels of the three canvases come from the same code and can be diffed; the
// rules that differ between them (dash styles, pixel snapping, colour order) stay
// in the facades and canvases. Nothing here knows a Windows type.
//
// Coordinates are doubles. A path is kept in user space; drawing maps it through
// the context's matrix to device pixels, where coordinates are clamped to a range
// the rasteriser handles, so hostile geometry draws clamped and never breaks a
// context. Colours are straight (not premultiplied) RGBA in 0..1; image surfaces
// hold premultiplied ARGB32 (B, G, R, A in memory).
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "rtl/intf.h"
#include "rtl/sysutils.h"

VM_EXCEPTION(ERasterError, Exception)

struct TRasterPoint {
  double X = 0, Y = 0;
};

struct TRasterRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A 3 x 2 matrix with row vectors: (x, y) maps to (x m11 + y m21 + dx, x m12 + y m22 + dy).
struct TRasterMatrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  static TRasterMatrix Translation(double X, double Y) { return {1, 0, 0, 1, X, Y}; }
  static TRasterMatrix Scaling(double SX, double SY, double X = 0, double Y = 0) { return {SX, 0, 0, SY, X, Y}; }
  // Rotation by Angle degrees (clockwise on a y-down surface) about (CX, CY).
  static TRasterMatrix Rotation(double Angle, double CX, double CY);
  // A applied first, then B.
  static TRasterMatrix Multiply(const TRasterMatrix& A, const TRasterMatrix& B);
  TRasterPoint Apply(double X, double Y) const { return {X * m11 + Y * m21 + dx, X * m12 + Y * m22 + dy}; }
  double Determinant() const { return m11 * m22 - m12 * m21; }
  // False (and Result untouched) for a singular or non-finite matrix.
  bool Invert(TRasterMatrix& Result) const;
  bool Finite() const;
  bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
};

struct TRasterColor {
  double R = 0, G = 0, B = 0, A = 0;
  // From 0xAARRGGBB.
  static TRasterColor FromARGB(Cardinal C);
};

enum TRasterFillRule : uint8_t { rfEvenOdd, rfWinding };
enum TRasterCap : uint8_t { rcFlat, rcSquare, rcRound };
enum TRasterJoin : uint8_t { rjMiter, rjBevel, rjRound };
enum TRasterOperator : uint8_t { roOver, roSource };
enum TRasterExtend : uint8_t { reNone, rePad, reRepeat, reReflect };

struct TRasterStroke {
  double Width = 1;
  TRasterCap StartCap = rcFlat, EndCap = rcFlat, DashCap = rcFlat;
  TRasterJoin Join = rjMiter;
  // Miter length over the stroke width beyond which a join is bevelled; at least 1.
  double MiterLimit = 10;
  // Dash and gap lengths in stroke widths, from the start; empty for a solid line.
  std::vector<double> Dashes;
  double DashOffset = 0;  // in stroke widths
};

class TRasterSurface;

// Straight to premultiplied alpha and back, rounding as the rasteriser does.
inline Byte RasterPremultiply(Byte C, Byte A) {
  const unsigned t = unsigned(C) * A + 128;
  return Byte((t + (t >> 8)) >> 8);
}
inline Byte RasterUnpremultiply(Byte C, Byte A) {
  return A ? Byte(std::min(255u, (unsigned(C) * 255 + A / 2) / A)) : 0;
}

struct TRasterStop {
  double Position = 0;
  TRasterColor Color;
};

enum TRasterPaintKind : uint8_t { rpSolid, rpLinear, rpRadial, rpPattern };

// What a fill or stroke paints with. Gradients interpolate the stored (sRGB)
// values. Geometry is in paint space, which Matrix maps to user space.
struct TRasterPaint {
  TRasterPaintKind Kind = rpSolid;
  TRasterColor Color;
  std::vector<TRasterStop> Stops;
  TRasterPoint Start, End;  // linear: the 0 and 1 points
  TRasterPoint Center;      // radial: the ellipse's centre,
  TRasterPoint Origin;      // the focus (where position 0 lies),
  double RadiusX = 0, RadiusY = 0;  // and its radii
  TRasterExtend Extend = rePad;
  IPtr<TRasterSurface> Pattern;  // rpPattern
  bool Smooth = true;             // rpPattern: linear rather than nearest sampling
  TRasterMatrix Matrix;
  double Opacity = 1;

  static TRasterPaint Solid(const TRasterColor& C) {
    TRasterPaint P;
    P.Color = C;
    return P;
  }
};

// A path in user space: figures of lines and cubic Beziers; arcs become Beziers.
// A segment with a non-finite coordinate is left out.
class TRasterPath {
 public:
  enum TOp : uint8_t { opMove, opLine, opCurve, opClose };

  void MoveTo(double X, double Y);
  // Starts a figure at (X, Y) when there is no current point.
  void LineTo(double X, double Y);
  void CurveTo(double X1, double Y1, double X2, double Y2, double X3, double Y3);
  // An elliptical arc from the current point to (X, Y) as in SVG path data: radii
  // grown when they cannot reach, a straight line for a zero radius. Clockwise
  // turns towards positive angles (clockwise on a y-down surface).
  void ArcTo(double RX, double RY, double Rotation, bool Large, bool Clockwise, double X, double Y);
  // An arc of the ellipse (centre, radii) from parametric angle A0 by Sweep
  // (radians); joined to the current point by a line.
  void Arc(double CX, double CY, double RX, double RY, double A0, double Sweep);
  void Close();
  // The next segment begins a new figure (no joining line, nothing closed).
  void NewFigure() { FHasCurrent = false; }
  // A closed figure around the rectangle, clockwise from its top left.
  void AddRect(const TRasterRect& R);
  void Clear();
  void Append(const TRasterPath& P);
  void Transform(const TRasterMatrix& M);

  bool Empty() const { return FOps.empty(); }
  bool HasCurrentPoint() const { return FHasCurrent; }
  TRasterPoint CurrentPoint() const { return FCurrent; }
  Integer FigureCount() const;
  Integer SegmentCount() const;
  const std::vector<TOp>& Ops() const { return FOps; }
  const std::vector<TRasterPoint>& Points() const { return FPts; }

  // Tight bounds of the outline under M (Bezier extrema, not control points);
  // false with (0, 0, 0, 0) when there is no point.
  bool Bounds(TRasterRect& R, const TRasterMatrix* M = nullptr) const;
  // Whether (X, Y) (in the space M maps to) is inside the filled path; Tolerance
  // is the flattening error allowed, in the same space.
  bool FillContains(double X, double Y, TRasterFillRule Rule, const TRasterMatrix* M, double Tolerance) const;
  bool StrokeContains(double X, double Y, const TRasterStroke& S, const TRasterMatrix* M, double Tolerance) const;
  // An upper bound of the outline's length under M (the control polygons).
  double Length(const TRasterMatrix* M = nullptr) const;

 private:
  friend class TRasterContext;
  void Ensure();
  std::vector<TOp> FOps;
  std::vector<TRasterPoint> FPts;
  TRasterPoint FCurrent, FStart;
  bool FHasCurrent = false;
};

enum TRasterSurfaceKind : uint8_t { rsImage, rsPdf, rsWindow, rsRecording };

// A drawing target. Image and window surfaces hold pixels; a PDF surface writes
// pages. Counted: contexts, device contexts and bitmaps share them.
class TRasterSurface : public TInterfacedObject {
  VM_CLASS(TRasterSurface, TInterfacedObject)
 public:
  ~TRasterSurface() override;
  // Sides up to 32767 and at most 2^28 pixels; raises ERasterError past that.
  static IPtr<TRasterSurface> CreateImage(Integer Width, Integer Height);
  // Pages of WidthPt x HeightPt points written to a file or handed to Write.
  static IPtr<TRasterSurface> CreatePdf(const String& FileName, double WidthPt, double HeightPt);
  static IPtr<TRasterSurface> CreatePdf(std::function<void(const Byte*, size_t)> Write, double WidthPt,
                                        double HeightPt);
  // Straight 32-bit rows (blue, green, red, alpha) as a new image surface.
  static IPtr<TRasterSurface> FromStraightRows(const Byte* Rows, size_t Stride, Integer Width, Integer Height);
  // Whether CreateImage takes the size.
  static bool SizeFits(Integer Width, Integer Height) {
    return Width > 0 && Height > 0 && Width <= 32767 && Height <= 32767 && Int64(Width) * Height <= (Int64(1) << 28);
  }
  // Records drawing within Width x Height for replaying later (no pixels of its own).
  static IPtr<TRasterSurface> CreateRecording(Integer Width, Integer Height);
  // Takes over one reference of a Cairo surface made elsewhere (a window's).
  static IPtr<TRasterSurface> Wrap(Pointer CairoSurface);

  TRasterSurfaceKind Kind() const { return FKind; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  // Pixel rows of an image or window surface (nil for PDF); call Flush before
  // reading and MarkDirty after writing.
  Byte* Data() const;
  Integer Stride() const;
  Byte* ScanLine(Integer Y) const;
  void Flush() const;
  void MarkDirty() const;
  // Premultiplied ARGB of a pixel; 0 outside the surface.
  Cardinal Pixel(Integer X, Integer Y) const;
  // Ends the current PDF page and begins another.
  void NextPage();
  // The size of the PDF page about to be drawn (before anything is drawn on it);
  // sides are held to 1 .. 14400 points.
  void SetPageSize(double WidthPt, double HeightPt);
  // Writes out what is pending (PDF); the surface draws nothing afterwards.
  void Finish();
  // Writes an image surface as PNG; raises ERasterError on failure.
  void SaveToPNG(const String& FileName) const;

  Pointer CairoSurface() const { return FSurface; }

 protected:
  TRasterSurface() = default;
  void Adopt(Pointer Surface, TRasterSurfaceKind Kind, Integer Width, Integer Height);
  Pointer FSurface = nullptr;
  TRasterSurfaceKind FKind = rsImage;
  Integer FWidth = 0, FHeight = 0;
  std::function<void(const Byte*, size_t)> FWrite;
};

// The image behind a GTK widget: drawn off-screen, kept between paints and
// painted by the widget's draw handler. Without a widget (headless) it is a
// plain image that remembers its window tag.
class TRasterWindow : public TRasterSurface {
  VM_CLASS(TRasterWindow, TRasterSurface)
 public:
  TRasterWindow(Pointer Widget, NativeUInt Tag, Integer Width, Integer Height);
  ~TRasterWindow() override;
  // New size; the old pixels stay at the top left, the rest is transparent.
  void Resize(Integer Width, Integer Height);
  // Asks the widget to repaint from the image.
  void Present();
  Pointer Widget() const { return FWidget; }
  NativeUInt Tag() const { return FTag; }

 private:
  static int OnDraw(Pointer Widget, Pointer Cairo, Pointer Self);
  static void OnDestroy(Pointer Widget, Pointer Self);
  Pointer FWidget;
  NativeUInt FTag;
  unsigned long FHandler = 0, FDestroyHandler = 0;
  bool FCopied = false;  // the draw handler has run
};

// The widget whose "draw" signal is running (the window layer marks it around
// its paint; nullptr outside). A window surface presented during that signal
// needs no new draw: its own handler copies it later in the same signal.
void SetWidgetInDraw(Pointer Widget);
Pointer WidgetInDraw();

// Drawing on a surface, or on a Cairo context lent by a window paint. The
// context keeps its own matrix (user to device, before Base) and a stack of
// saved states, clips and layers.
class TRasterContext {
 public:
  // Draws on Surface with its pixel (0, 0) at Origin of the context.
  explicit TRasterContext(TRasterSurface* Surface, TRasterPoint Origin = {});
  // Draws on a Cairo context that somebody else owns (its current matrix is the base).
  static TRasterContext* OnCairo(Pointer Cairo);
  ~TRasterContext();
  TRasterContext(const TRasterContext&) = delete;
  TRasterContext& operator=(const TRasterContext&) = delete;

  TRasterSurface* Surface() const { return FSurfaceRef.get(); }

  void SetMatrix(const TRasterMatrix& M) { FMatrix = M; }
  const TRasterMatrix& Matrix() const { return FMatrix; }
  // The matrix to device pixels: Matrix, then Base.
  TRasterMatrix DeviceMatrix() const { return TRasterMatrix::Multiply(FMatrix, FBase); }
  // Extra device offset and clip applied below the user matrix (a bound DC rectangle).
  void SetBase(const TRasterMatrix& M) { FBase = M; }

  void Save();
  // Undoes the last Save or PushLayer (and the clips made since).
  void Restore();
  Integer Depth() const { return Integer(FStack.size()); }

  // Clips to a rectangle given in device pixels (after Base).
  void ClipDeviceRect(const TRasterRect& R);
  // Clips to a rectangle or path under the current matrix.
  void ClipRect(const TRasterRect& R);
  void ClipPath(const TRasterPath& P, TRasterFillRule Rule);
  // Draws what follows into a layer that Restore composites through the mask
  // (nil for none, under the current matrix) with Opacity; with OpacityMask also
  // through that paint's alpha, placed under the current matrix.
  void PushLayer(const TRasterPath* Mask, TRasterFillRule Rule, double Opacity,
                 const TRasterPaint* OpacityMask = nullptr);

  void SetAntialias(bool Value);
  bool Antialias() const { return FAntialias; }
  void SetOperator(TRasterOperator Op);
  TRasterOperator Operator() const { return FOperator; }

  // Paints every pixel of the target with C, clips aside.
  void Clear(const TRasterColor& C);
  void Fill(const TRasterPath& P, TRasterFillRule Rule, const TRasterPaint& Paint);
  // Width zero, negative or not finite draws nothing; a dash period that is
  // invalid, far below a pixel or too fine for the outline's length strokes solid.
  void Stroke(const TRasterPath& P, const TRasterStroke& S, const TRasterPaint& Paint);
  void FillRect(const TRasterRect& R, const TRasterPaint& Paint);
  // Copies or blends the rectangle Src of a pixel surface into Dst (user space),
  // stretched, with a constant opacity; UseAlpha false takes the source as opaque.
  void DrawSurface(TRasterSurface* Source, const TRasterRect& Src, const TRasterRect& Dst, double Opacity,
                   bool UseAlpha, bool Smooth = true);

  // The target is gone (a finished surface) or the context broke.
  bool Broken() const;
  Pointer Cairo() const { return FCr; }

 private:
  friend class TRasterPath;
  friend class TRasterTextLayout;
  friend void DrawGlyphRun(TRasterContext& C, const struct TRasterGlyphRun& Run, double X, double Baseline,
                           const TRasterPaint& Paint);
  TRasterContext() = default;
  void BuildPath(const TRasterPath& P, const TRasterMatrix& M) const;
  // Paints the built path's fill or stroke by the pixel-centre rule; false when
  // it is too large for a mask (the caller draws it as it is).
  bool PaintAliased(bool Stroke, double Opacity, TRasterPaintKind Kind);
  bool SetSource(const TRasterPaint& Paint) const;
  enum TEntry : uint8_t { seSave, seLayer };
  struct TSaved {
    TEntry Kind;
    TRasterMatrix Matrix;
    bool Antialias;
    TRasterOperator Operator;
    double Opacity;
    Pointer OpacityMask = nullptr;  // a pattern of the layer's opacity paint
  };
  IPtr<TRasterSurface> FSurfaceRef;
  Pointer FCr = nullptr;
  bool FOwnsCr = true;
  TRasterMatrix FMatrix, FBase;
  bool FAntialias = true;
  TRasterOperator FOperator = roOver;
  std::vector<TSaved> FStack;
};

// Frees the rasteriser's and fontconfig's process-wide caches (at the very end).
void ReleaseRasterCaches();
