// The Direct2D role over the raster core: a factory, render targets for device
// contexts and windows, geometries with their sinks, stroke styles, brushes,
// bitmaps and layers, with the record types and result codes callers use.
//
// No COM: the objects are counted (IPtr) and their methods answer HRESULTs where
// the callers check them. Only what the back end calls is here; text is in
// dwrite.h; images and command lists join later.
#pragma once

#include <cfloat>
#include <memory>
#include <vector>

#include "gdi/devicecontext.h"
#include "gdi/raster.h"
#include "rtl/intf.h"

using HRESULT = Integer;
using FLOAT = Single;
using UINT32 = Cardinal;
using BOOL = Integer;
using D2D1_TAG = UInt64;

// HRESULT is a signed 32-bit integer here, so each failure code, written with its top bit set,
// turns negative in the conversion: 0x80004005 becomes -2147467259. The sign test in SUCCEEDED and
// FAILED depends on that.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT D2DERR_WRONG_STATE = HRESULT(0x88990001);
inline constexpr HRESULT D2DERR_NOT_INITIALIZED = HRESULT(0x88990002);
inline constexpr HRESULT D2DERR_RECREATE_TARGET = HRESULT(0x8899000C);
// S_OK is zero and counts as success, so test a result with these helpers and not as a truth
// value: a plain if (hr) would take the failure codes for true and S_OK for false.
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct D2D1_POINT_2F { FLOAT x = 0, y = 0; };
struct D2D1_SIZE_F { FLOAT width = 0, height = 0; };
struct D2D1_SIZE_U { UINT32 width = 0, height = 0; };
struct D2D1_RECT_F { FLOAT left = 0, top = 0, right = 0, bottom = 0; };
struct D2D1_COLOR_F { FLOAT r = 0, g = 0, b = 0, a = 0; };
// The defaults make the identity, so a matrix that is declared and never filled leaves points
// where they are. By Direct2D's row vector convention x' = x * _11 + y * _21 + _31, and _31 and
// _32 hold the translation: with _31 = 10 the point (2, 3) goes to (12, 3).
struct D2D1_MATRIX_3X2_F { FLOAT _11 = 1, _12 = 0, _21 = 0, _22 = 1, _31 = 0, _32 = 0; };
struct D2D1_ELLIPSE { D2D1_POINT_2F point; FLOAT radiusX = 0, radiusY = 0; };
struct D2D1_ROUNDED_RECT { D2D1_RECT_F rect; FLOAT radiusX = 0, radiusY = 0; };
struct D2D1_BEZIER_SEGMENT { D2D1_POINT_2F point1, point2, point3; };

enum D2D1_FIGURE_BEGIN : uint8_t { D2D1_FIGURE_BEGIN_FILLED, D2D1_FIGURE_BEGIN_HOLLOW };
enum D2D1_FIGURE_END : uint8_t { D2D1_FIGURE_END_OPEN, D2D1_FIGURE_END_CLOSED };
enum D2D1_FILL_MODE : uint8_t { D2D1_FILL_MODE_ALTERNATE, D2D1_FILL_MODE_WINDING };
enum D2D1_SWEEP_DIRECTION : uint8_t { D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE, D2D1_SWEEP_DIRECTION_CLOCKWISE };
enum D2D1_ARC_SIZE : uint8_t { D2D1_ARC_SIZE_SMALL, D2D1_ARC_SIZE_LARGE };

// Holds the end of the arc and no start, since the arc goes on from the point the open figure has
// reached. The same two end points and radii fit up to four arcs, and sweepDirection and arcSize
// pick one of them.
struct D2D1_ARC_SEGMENT {
  D2D1_POINT_2F point;
  D2D1_SIZE_F size;
  FLOAT rotationAngle = 0;
  D2D1_SWEEP_DIRECTION sweepDirection = D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE;
  D2D1_ARC_SIZE arcSize = D2D1_ARC_SIZE_SMALL;
};

enum D2D1_CAP_STYLE : uint8_t { D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_SQUARE, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_TRIANGLE };
enum D2D1_LINE_JOIN : uint8_t { D2D1_LINE_JOIN_MITER, D2D1_LINE_JOIN_BEVEL, D2D1_LINE_JOIN_ROUND, D2D1_LINE_JOIN_MITER_OR_BEVEL };
enum D2D1_DASH_STYLE : uint8_t {
  D2D1_DASH_STYLE_SOLID, D2D1_DASH_STYLE_DASH, D2D1_DASH_STYLE_DOT, D2D1_DASH_STYLE_DASH_DOT,
  D2D1_DASH_STYLE_DASH_DOT_DOT, D2D1_DASH_STYLE_CUSTOM
};

// The defaults describe a plain solid line with flat caps. In Direct2D the dash array passed
// beside this record counts when dashStyle is CUSTOM, and dash lengths are in units of the stroke
// width.
struct D2D1_STROKE_STYLE_PROPERTIES {
  D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT;
  D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT;
  D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT;
  D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER;
  FLOAT miterLimit = 0;
  D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID;
  FLOAT dashOffset = 0;
};

enum D2D1_EXTEND_MODE : uint8_t { D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_MIRROR };
enum D2D1_GAMMA : uint8_t { D2D1_GAMMA_2_2, D2D1_GAMMA_1_0 };
enum D2D1_BITMAP_INTERPOLATION_MODE : uint8_t {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR
};
enum D2D1_ANTIALIAS_MODE : uint8_t { D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, D2D1_ANTIALIAS_MODE_ALIASED };
enum D2D1_TEXT_ANTIALIAS_MODE : uint8_t {
  D2D1_TEXT_ANTIALIAS_MODE_DEFAULT, D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE, D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE,
  D2D1_TEXT_ANTIALIAS_MODE_ALIASED
};
enum D2D1_LAYER_OPTIONS : uint8_t { D2D1_LAYER_OPTIONS_NONE, D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE };
enum D2D1_PRIMITIVE_BLEND : uint8_t { D2D1_PRIMITIVE_BLEND_SOURCE_OVER, D2D1_PRIMITIVE_BLEND_COPY };
enum D2D1_ALPHA_MODE : uint8_t {
  D2D1_ALPHA_MODE_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED, D2D1_ALPHA_MODE_STRAIGHT, D2D1_ALPHA_MODE_IGNORE
};
enum D2D1_RENDER_TARGET_TYPE : uint8_t {
  D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1_RENDER_TARGET_TYPE_HARDWARE
};
enum D2D1_FACTORY_TYPE : uint8_t { D2D1_FACTORY_TYPE_SINGLE_THREADED, D2D1_FACTORY_TYPE_MULTI_THREADED };
enum D2D1_WINDOW_STATE : uint8_t { D2D1_WINDOW_STATE_NONE, D2D1_WINDOW_STATE_OCCLUDED };

inline constexpr UINT32 DXGI_FORMAT_UNKNOWN = 0;
inline constexpr UINT32 DXGI_FORMAT_B8G8R8A8_UNORM = 87;
inline constexpr UINT32 D2D1_RENDER_TARGET_USAGE_NONE = 0;
inline constexpr UINT32 D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2;
inline constexpr UINT32 D2D1_PRESENT_OPTIONS_NONE = 0;
inline constexpr UINT32 D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS = 1;
inline constexpr UINT32 D2D1_PRESENT_OPTIONS_IMMEDIATELY = 2;

struct D2D1_PIXEL_FORMAT {
  UINT32 format = DXGI_FORMAT_UNKNOWN;
  D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_UNKNOWN;
};
// Plain data that a target copies when it is built, so changing the record afterwards does not
// alter a target that exists.
struct D2D1_RENDER_TARGET_PROPERTIES {
  D2D1_RENDER_TARGET_TYPE type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX = 0, dpiY = 0;
  UINT32 usage = D2D1_RENDER_TARGET_USAGE_NONE;
  UINT32 minLevel = 0;
};
struct D2D1_HWND_RENDER_TARGET_PROPERTIES {
  HWND hwnd = 0;
  D2D1_SIZE_U pixelSize;
  UINT32 presentOptions = D2D1_PRESENT_OPTIONS_NONE;
};
struct D2D1_BITMAP_PROPERTIES {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX = 96, dpiY = 96;
};
struct D2D1_GRADIENT_STOP {
  FLOAT position = 0;
  D2D1_COLOR_F color;
};
// The defaults, full opacity and the identity transform, are the same as the starting values in
// ID2D1Brush.
struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity = 1;
  D2D1_MATRIX_3X2_F transform;
};
struct D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES { D2D1_POINT_2F startPoint, endPoint; };
// By Direct2D's rule gradientOriginOffset is measured from center and is not a point of its own:
// center (50, 50) with offset (10, 0) puts the origin at (60, 50).
struct D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F center, gradientOriginOffset;
  FLOAT radiusX = 0, radiusY = 0;
};
struct D2D1_BITMAP_BRUSH_PROPERTIES {
  D2D1_EXTEND_MODE extendModeX = D2D1_EXTEND_MODE_CLAMP;
  D2D1_EXTEND_MODE extendModeY = D2D1_EXTEND_MODE_CLAMP;
  D2D1_BITMAP_INTERPOLATION_MODE interpolationMode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
};

// Names alone are enough here, because this header uses these types through pointers. The text
// types stay in dwrite.h, and the drawing calls that need their full definitions are implemented
// in dwrite.cpp.
class ID2D1Geometry;
class ID2D1Brush;
class IDWriteTextLayout;
struct DWRITE_GLYPH_RUN;
struct DWRITE_GLYPH_RUN_DESCRIPTION;

// The default contentBounds span the whole float range, so a layer has no limit of its own until
// the caller sets one. The mask and the opacity brush are plain pointers that take no count: the
// caller must keep both objects alive for as long as the record is in use.
struct D2D1_LAYER_PARAMETERS {
  D2D1_RECT_F contentBounds{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX};
  ID2D1Geometry* geometricMask = nullptr;
  D2D1_ANTIALIAS_MODE maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_MATRIX_3X2_F maskTransform;
  FLOAT opacity = 1;
  ID2D1Brush* opacityBrush = nullptr;
  D2D1_LAYER_OPTIONS layerOptions = D2D1_LAYER_OPTIONS_NONE;
};

// ---- Record helpers ----------------------------------------------------------------

inline D2D1_POINT_2F Point2F(FLOAT x, FLOAT y) { return {x, y}; }
inline D2D1_SIZE_F SizeF(FLOAT w, FLOAT h) { return {w, h}; }
inline D2D1_SIZE_U SizeU(UINT32 w, UINT32 h) { return {w, h}; }
inline D2D1_RECT_F RectF(FLOAT l, FLOAT t, FLOAT r, FLOAT b) { return {l, t, r, b}; }
inline D2D1_ELLIPSE Ellipse(D2D1_POINT_2F c, FLOAT rx, FLOAT ry) { return {c, rx, ry}; }
inline D2D1_ROUNDED_RECT RoundedRect(D2D1_RECT_F r, FLOAT rx, FLOAT ry) { return {r, rx, ry}; }
inline D2D1_BEZIER_SEGMENT BezierSegment(D2D1_POINT_2F a, D2D1_POINT_2F b, D2D1_POINT_2F c) { return {a, b, c}; }
inline D2D1_PIXEL_FORMAT PixelFormat(UINT32 f, D2D1_ALPHA_MODE a) { return {f, a}; }
D2D1_MATRIX_3X2_F IdentityMatrix3x2();
// Rotation by Angle degrees (clockwise on a y-down surface) about Center.
void D2D1MakeRotateMatrix(FLOAT Angle, D2D1_POINT_2F Center, D2D1_MATRIX_3X2_F* Matrix);
// This pair is the border between the caller's float matrix and the core's own matrix type, so a
// change to the layout of either type has to be made in both functions.
TRasterMatrix ToRaster(const D2D1_MATRIX_3X2_F& M);
D2D1_MATRIX_3X2_F FromRaster(const TRasterMatrix& M);

// ---- Resources ------------------------------------------------------------------------

class ID2D1Resource : public TInterfacedObject {
  VM_CLASS(ID2D1Resource, TInterfacedObject)
};

// Has no setters: a style stays as it was built, and one object can serve many draws and targets
// without one user disturbing another.
class ID2D1StrokeStyle : public ID2D1Resource {
  VM_CLASS(ID2D1StrokeStyle, ID2D1Resource)
 public:
  ID2D1StrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& P, const FLOAT* Dashes, UINT32 Count);
  D2D1_CAP_STYLE GetStartCap() const { return FProps.startCap; }
  D2D1_CAP_STYLE GetEndCap() const { return FProps.endCap; }
  D2D1_CAP_STYLE GetDashCap() const { return FProps.dashCap; }
  FLOAT GetMiterLimit() const { return FProps.miterLimit; }
  D2D1_LINE_JOIN GetLineJoin() const { return FProps.lineJoin; }
  FLOAT GetDashOffset() const { return FProps.dashOffset; }
  D2D1_DASH_STYLE GetDashStyle() const { return FProps.dashStyle; }
  // Counts the stored dash entries, so a style built without a dash array answers 0.
  UINT32 GetDashesCount() const { return UINT32(FDashes.size()); }
  // The stroke the core draws for a width; Style may be nil (solid, flat, miter).
  static TRasterStroke Stroke(const ID2D1StrokeStyle* Style, FLOAT Width);

 private:
  D2D1_STROKE_STYLE_PROPERTIES FProps;
  // The style's own storage for the dash array, so that stroking does not depend on the caller's
  // array after construction.
  std::vector<FLOAT> FDashes;
};

// Base of the shapes: a derived class fills FPath and sets FRule, and the bounds, the hit tests
// and the drawing work from those two without knowing which shape it is.
class ID2D1Geometry : public ID2D1Resource {
  VM_CLASS(ID2D1Geometry, ID2D1Resource)
 public:
  // Under the transform (nil: identity). An empty geometry gives left and top
  // FLT_MAX, right and bottom -FLT_MAX.
  HRESULT GetBounds(const D2D1_MATRIX_3X2_F* WorldTransform, D2D1_RECT_F* Bounds) const;
  // The answer comes back in Contains, while the HRESULT tells whether the test could be made;
  // check both, since a miss is not a failure.
  HRESULT FillContainsPoint(D2D1_POINT_2F Point, const D2D1_MATRIX_3X2_F* WorldTransform, FLOAT FlatteningTolerance,
                            BOOL* Contains) const;
  // Tests the stroked line and not the inside. StrokeWidth and StrokeStyle should be the ones used
  // for drawing, or the hit area will differ from what is on screen.
  HRESULT StrokeContainsPoint(D2D1_POINT_2F Point, FLOAT StrokeWidth, const ID2D1StrokeStyle* StrokeStyle,
                              const D2D1_MATRIX_3X2_F* WorldTransform, FLOAT FlatteningTolerance,
                              BOOL* Contains) const;
  // The outline the core draws.
  virtual const TRasterPath& Path() const { return FPath; }
  // Goes together with Path(): the outline alone does not tell which of its overlapping parts are
  // filled.
  TRasterFillRule FillRule() const { return FRule; }

 protected:
  TRasterPath FPath;
  // Even-odd matches Direct2D's default fill mode, alternate. With one circle inside another, a
  // point in the inner one lies within two outlines, an even number, and stays unfilled, so the
  // result is a ring.
  TRasterFillRule FRule = rfEvenOdd;
};

class ID2D1RoundedRectangleGeometry : public ID2D1Geometry {
  VM_CLASS(ID2D1RoundedRectangleGeometry, ID2D1Geometry)
 public:
  explicit ID2D1RoundedRectangleGeometry(const D2D1_ROUNDED_RECT& R);
  void GetRoundedRect(D2D1_ROUNDED_RECT* R) const { *R = FRect; }

 private:
  // Kept beside the outline so that GetRoundedRect can give back the exact input, without working
  // it out from the curves.
  D2D1_ROUNDED_RECT FRect;
};

// Needed ahead of both definitions because the two classes refer to each other: the sink holds its
// geometry, and the geometry's Open hands out a sink.
class ID2D1PathGeometry;

// Feeds a path geometry; calls after Close are ignored. A figure begun while
// another is open, or a segment outside a figure, makes Close answer
// D2DERR_WRONG_STATE.
class ID2D1GeometrySink : public TInterfacedObject {
  VM_CLASS(ID2D1GeometrySink, TInterfacedObject)
 public:
  // The sink takes a count on the geometry, so the geometry lives at least as long as its sink.
  // The geometry keeps no pointer back, just the FOpened flag; a counted one would form a cycle
  // that never frees.
  explicit ID2D1GeometrySink(ID2D1PathGeometry* Owner) : FOwner(Owner) {}
  void SetFillMode(D2D1_FILL_MODE Mode);
  void BeginFigure(D2D1_POINT_2F StartPoint, D2D1_FIGURE_BEGIN Begin);
  void AddLine(D2D1_POINT_2F Point);
  // Points is read as an array of Count entries that join on to each other: three points after a
  // start give three segments, each starting where the last one ended.
  void AddLines(const D2D1_POINT_2F* Points, UINT32 Count);
  void AddBezier(const D2D1_BEZIER_SEGMENT& Bezier);
  void AddBeziers(const D2D1_BEZIER_SEGMENT* Beziers, UINT32 Count);
  void AddArc(const D2D1_ARC_SEGMENT& Arc);
  void EndFigure(D2D1_FIGURE_END End);
  // The place where mistakes come to light, since the other feeding calls return nothing. Check
  // this result before using the geometry.
  HRESULT Close();
  bool Closed() const { return FClosed; }

 private:
  bool Drawing();
  IPtr<ID2D1PathGeometry> FOwner;
  bool FInFigure = false, FClosed = false;
  // The first calls of a figure cannot report failure to their caller, so the state of the sink is
  // remembered here until Close can answer it.
  HRESULT FError = S_OK;
};

class ID2D1PathGeometry : public ID2D1Geometry {
  VM_CLASS(ID2D1PathGeometry, ID2D1Geometry)
 public:
  // One sink per geometry: a second Open answers D2DERR_WRONG_STATE.
  HRESULT Open(IPtr<ID2D1GeometrySink>& Sink);
  HRESULT GetFigureCount(UINT32* Count) const;
  // Read these counts after the sink is closed, when the outline can no longer change.
  HRESULT GetSegmentCount(UINT32* Count) const;

 private:
  // Lets the sink write the figure count and the inherited path and fill rule through its owner,
  // so the geometry needs no public calls that change it.
  friend class ID2D1GeometrySink;
  bool FOpened = false;
  Integer FFigures = 0;
};

// A brush holds settings and Paint turns them into the core's paint by value. Each draw therefore
// works with the settings of that moment, and a brush can be changed between two draws without
// touching what is already drawn.
class ID2D1Brush : public ID2D1Resource {
  VM_CLASS(ID2D1Brush, ID2D1Resource)
 public:
  void SetOpacity(FLOAT Opacity) { FOpacity = Opacity; }
  FLOAT GetOpacity() const { return FOpacity; }
  void SetTransform(const D2D1_MATRIX_3X2_F& M) { FTransform = M; }
  void GetTransform(D2D1_MATRIX_3X2_F* M) const { *M = FTransform; }
  // What the core paints with (before the target's transform).
  virtual TRasterPaint Paint() const = 0;

 protected:
  // Shared by the derived brushes, whose constructors all take these properties by pointer.
  void Apply(const D2D1_BRUSH_PROPERTIES* P);
  FLOAT FOpacity = 1;
  D2D1_MATRIX_3X2_F FTransform;
};

// The colour is straight, not premultiplied: SetDrawingEffect in dwrite.cpp multiplies alpha alone
// by the opacity and passes red, green and blue on unchanged.
class ID2D1SolidColorBrush : public ID2D1Brush {
  VM_CLASS(ID2D1SolidColorBrush, ID2D1Brush)
 public:
  ID2D1SolidColorBrush(const D2D1_COLOR_F& C, const D2D1_BRUSH_PROPERTIES* P);
  // Later draws see the new colour. A text layout that was given this brush as a drawing effect
  // has already handed its raster layout the old colour values, so call SetDrawingEffect again to
  // recolour it.
  void SetColor(const D2D1_COLOR_F& C) { FColor = C; }
  D2D1_COLOR_F GetColor() const { return FColor; }
  TRasterPaint Paint() const override;

 private:
  D2D1_COLOR_F FColor;
};

// Without setters after construction, one collection can be shared by several gradient brushes,
// each holding a count on it.
class ID2D1GradientStopCollection : public ID2D1Resource {
  VM_CLASS(ID2D1GradientStopCollection, ID2D1Resource)
 public:
  ID2D1GradientStopCollection(const D2D1_GRADIENT_STOP* Stops, UINT32 Count, D2D1_GAMMA Gamma,
                              D2D1_EXTEND_MODE Extend);
  UINT32 GetGradientStopCount() const { return UINT32(FStops.size()); }
  D2D1_GAMMA GetColorInterpolationGamma() const { return FGamma; }
  D2D1_EXTEND_MODE GetExtendMode() const { return FExtend; }
  void Fill(TRasterPaint& P) const;

 private:
  std::vector<D2D1_GRADIENT_STOP> FStops;
  // This field and the next have no default, so a constructor has to set both.
  D2D1_GAMMA FGamma;
  D2D1_EXTEND_MODE FExtend;
};

class ID2D1LinearGradientBrush : public ID2D1Brush {
  VM_CLASS(ID2D1LinearGradientBrush, ID2D1Brush)
 public:
  ID2D1LinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& L, const D2D1_BRUSH_PROPERTIES* P,
                           ID2D1GradientStopCollection* Stops);
  TRasterPaint Paint() const override;

 private:
  D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES FProps;
  // The counted pointer lets the caller drop its own reference to the stops as soon as the brush
  // is made.
  IPtr<ID2D1GradientStopCollection> FStops;
};

class ID2D1RadialGradientBrush : public ID2D1Brush {
  VM_CLASS(ID2D1RadialGradientBrush, ID2D1Brush)
 public:
  ID2D1RadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& R, const D2D1_BRUSH_PROPERTIES* P,
                           ID2D1GradientStopCollection* Stops);
  TRasterPaint Paint() const override;

 private:
  D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES FProps;
  IPtr<ID2D1GradientStopCollection> FStops;
};

// Pixels of a render target: premultiplied B8G8R8A8 (alpha mode ignore: opaque).
class ID2D1Bitmap : public ID2D1Resource {
  VM_CLASS(ID2D1Bitmap, ID2D1Resource)
 public:
  // Pitch is the distance in bytes from one source row to the next and may exceed the pixels in a
  // row: 10 pixels of 4 bytes need 40, and a source padded to 64 passes 64.
  ID2D1Bitmap(D2D1_SIZE_U Size, const void* Data, UINT32 Pitch, const D2D1_BITMAP_PROPERTIES& P);
  // Premultiplied pixels shared with their owner (a decoded frame); the bitmap
  // takes a copy of its own before its first write.
  explicit ID2D1Bitmap(IPtr<TRasterSurface> Shared);
  D2D1_SIZE_U GetPixelSize() const { return {UINT32(FSurface->Width()), UINT32(FSurface->Height())}; }
  // Gives the pixel counts as floats, with no scaling by the dpi of the properties: a bitmap of
  // 300 by 200 pixels answers 300 and 200.
  D2D1_SIZE_F GetSize() const { return {FLOAT(FSurface->Width()), FLOAT(FSurface->Height())}; }
  HRESULT CopyFromMemory(const TRect* DstRect, const void* Data, UINT32 Pitch);
  // A borrowed pointer. Do not keep it across a write to the bitmap, because a bitmap on shared
  // pixels changes over to a surface of its own then.
  TRasterSurface* Surface() const { return FSurface.get(); }

 private:
  IPtr<TRasterSurface> FSurface;
  // Has no default, so both constructors must set it.
  bool FOpaque;
  // True while the pixels still belong to someone else as well. Code that writes to the surface
  // has to check this and take a copy first, or the change would show in the owner's image too.
  bool FShared = false;
};

// A new image surface holding a copy of S's pixels.
IPtr<TRasterSurface> CopyOfImage(TRasterSurface* S);

class ID2D1BitmapBrush : public ID2D1Brush {
  VM_CLASS(ID2D1BitmapBrush, ID2D1Brush)
 public:
  ID2D1BitmapBrush(ID2D1Bitmap* Bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* B, const D2D1_BRUSH_PROPERTIES* P);
  TRasterPaint Paint() const override;

 private:
  IPtr<ID2D1Bitmap> FBitmap;
  D2D1_BITMAP_BRUSH_PROPERTIES FProps;
};

// Carries no data: what a layer does is described by the D2D1_LAYER_PARAMETERS given to PushLayer,
// and the object is there to fit the callers' signature.
class ID2D1Layer : public ID2D1Resource {
  VM_CLASS(ID2D1Layer, ID2D1Resource)
};

// ---- Render targets ---------------------------------------------------------------------

class ID2D1RenderTarget : public ID2D1Resource {
  VM_CLASS(ID2D1RenderTarget, ID2D1Resource)
 public:
  ~ID2D1RenderTarget() override;

  // Opens a draw, which EndDraw closes. The drawing calls between them return nothing, so the
  // result of EndDraw is what tells the caller whether the frame succeeded.
  void BeginDraw();
  // S_OK; D2DERR_RECREATE_TARGET when the target's surface or window is gone;
  // D2DERR_WRONG_STATE without BeginDraw or with unbalanced clips and layers.
  HRESULT EndDraw(D2D1_TAG* Tag1 = nullptr, D2D1_TAG* Tag2 = nullptr);
  D2D1_SIZE_F GetSize() const;
  D2D1_SIZE_U GetPixelSize() const;

  void SetTransform(const D2D1_MATRIX_3X2_F& M);
  void GetTransform(D2D1_MATRIX_3X2_F* M) const { *M = FTransform; }
  void SetAntialiasMode(D2D1_ANTIALIAS_MODE Mode);
  D2D1_ANTIALIAS_MODE GetAntialiasMode() const { return FAntialias; }
  void SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE Mode) { FTextAntialias = Mode; }
  D2D1_TEXT_ANTIALIAS_MODE GetTextAntialiasMode() const { return FTextAntialias; }
  void SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND Blend);
  D2D1_PRIMITIVE_BLEND GetPrimitiveBlend() const { return FBlend; }

  // Fills the target (inside the pushed clips) with C, or transparent black.
  void Clear(const D2D1_COLOR_F* C);
  // The rectangle's bounds under the transform become the clip.
  void PushAxisAlignedClip(const D2D1_RECT_F& R, D2D1_ANTIALIAS_MODE Mode);
  // Clips and layers nest inside one another, so pop them in the reverse order of the pushes: a
  // clip pushed inside a layer goes before PopLayer.
  void PopAxisAlignedClip();
  void PushLayer(const D2D1_LAYER_PARAMETERS& P, ID2D1Layer* Layer);
  void PopLayer();

  void FillGeometry(ID2D1Geometry* G, ID2D1Brush* B, ID2D1Brush* OpacityBrush = nullptr);
  // The stroke is centred on the outline, as in Direct2D: a width of 4 reaches 2 to either side of
  // it.
  void DrawGeometry(ID2D1Geometry* G, ID2D1Brush* B, FLOAT StrokeWidth = 1, ID2D1StrokeStyle* Style = nullptr);
  void FillRectangle(const D2D1_RECT_F& R, ID2D1Brush* B);
  void DrawRectangle(const D2D1_RECT_F& R, ID2D1Brush* B, FLOAT StrokeWidth = 1, ID2D1StrokeStyle* Style = nullptr);
  void FillRoundedRectangle(const D2D1_ROUNDED_RECT& R, ID2D1Brush* B);
  void DrawRoundedRectangle(const D2D1_ROUNDED_RECT& R, ID2D1Brush* B, FLOAT StrokeWidth = 1,
                            ID2D1StrokeStyle* Style = nullptr);
  void FillEllipse(const D2D1_ELLIPSE& E, ID2D1Brush* B);
  void DrawEllipse(const D2D1_ELLIPSE& E, ID2D1Brush* B, FLOAT StrokeWidth = 1, ID2D1StrokeStyle* Style = nullptr);
  void DrawLine(D2D1_POINT_2F P0, D2D1_POINT_2F P1, ID2D1Brush* B, FLOAT StrokeWidth = 1,
                ID2D1StrokeStyle* Style = nullptr);
  // Text (dwrite.h): a layout with its top left at Origin, colour glyphs drawn
  // whatever the options say (the rasteriser has no monochrome path for them);
  // a run with its left end on the baseline at BaselineOrigin.
  void DrawTextLayout(D2D1_POINT_2F Origin, IDWriteTextLayout* Layout, ID2D1Brush* Brush, UINT32 Options = 0);
  // Forwards to the overload with a description, passing none, so the glyphs go to the core
  // without their text.
  void DrawGlyphRun(D2D1_POINT_2F BaselineOrigin, const DWRITE_GLYPH_RUN* Run, ID2D1Brush* Brush,
                    UINT32 MeasuringMode = 0);
  // The same keeping the run's text with its glyphs (its string and cluster map).
  void DrawGlyphRun(D2D1_POINT_2F BaselineOrigin, const DWRITE_GLYPH_RUN* Run,
                    const DWRITE_GLYPH_RUN_DESCRIPTION* Description, ID2D1Brush* Brush, UINT32 MeasuringMode = 0);
  void DrawBitmap(ID2D1Bitmap* Bitmap, const D2D1_RECT_F* Dst = nullptr, FLOAT Opacity = 1,
                  D2D1_BITMAP_INTERPOLATION_MODE Mode = D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                  const D2D1_RECT_F* Src = nullptr);

  // The Create calls hand the new object over through the IPtr argument. The target keeps no list
  // of them, so the caller's pointer is what holds the object, and the object does not point back
  // to the target.
  HRESULT CreateSolidColorBrush(const D2D1_COLOR_F& C, const D2D1_BRUSH_PROPERTIES* P,
                                IPtr<ID2D1SolidColorBrush>& Brush);
  HRESULT CreateGradientStopCollection(const D2D1_GRADIENT_STOP* Stops, UINT32 Count, D2D1_GAMMA Gamma,
                                       D2D1_EXTEND_MODE Extend, IPtr<ID2D1GradientStopCollection>& Collection);
  HRESULT CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES& L, const D2D1_BRUSH_PROPERTIES* P,
                                    ID2D1GradientStopCollection* Stops, IPtr<ID2D1LinearGradientBrush>& Brush);
  HRESULT CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES& R, const D2D1_BRUSH_PROPERTIES* P,
                                    ID2D1GradientStopCollection* Stops, IPtr<ID2D1RadialGradientBrush>& Brush);
  HRESULT CreateBitmap(D2D1_SIZE_U Size, const void* Data, UINT32 Pitch, const D2D1_BITMAP_PROPERTIES& P,
                       IPtr<ID2D1Bitmap>& Bitmap);
  HRESULT CreateBitmapBrush(ID2D1Bitmap* Bitmap, const D2D1_BITMAP_BRUSH_PROPERTIES* B,
                            const D2D1_BRUSH_PROPERTIES* P, IPtr<ID2D1BitmapBrush>& Brush);
  // ID2D1Layer has no field for a size, so the extent of a layer comes from the contentBounds
  // given to PushLayer.
  HRESULT CreateLayer(const D2D1_SIZE_F* Size, IPtr<ID2D1Layer>& Layer);

  // The context of the current draw (nil outside BeginDraw/EndDraw).
  TRasterContext* Context() const { return FContext.get(); }

 protected:
  ID2D1RenderTarget() = default;
  // The context for a draw; nil when the target cannot draw now.
  virtual TRasterContext* OpenContext() = 0;
  // Tells a target that is gone from one that just cannot draw at the moment: the first calls for
  // a new target, the second for another try later.
  virtual bool Lost() const = 0;
  // Empty by default because a target that draws straight into its destination has nothing left to
  // show; the window target overrides it to bring its kept image to the screen.
  virtual void Present() {}
  // Asks for a context and not for FDrawing, because a draw can be open without one when
  // OpenContext gave nil. Drawing code must check this before it uses FContext.
  bool Ready() const { return FContext != nullptr; }
  void Draw(const TRasterPath& P, ID2D1Brush* B, FLOAT Width, ID2D1StrokeStyle* Style);
  void FillPath(const TRasterPath& P, TRasterFillRule Rule, ID2D1Brush* B);
  // The emptied outline of a rectangle, ellipse or line call: one kept path, so
  // that shapes drawn by the thousand do not each allocate their own.
  TRasterPath& Shape() {
    // The reference returned is to the one shared member, so a second call wipes the outline the
    // first one gave. Finish drawing one shape before building the next.
    FShape.Clear();
    return FShape;
  }

  // The target owns the context, and pointers obtained from Context() end with the draw.
  std::unique_ptr<TRasterContext> FContext;
  bool FDrawing = false;
  Integer FPushed = 0;
  HRESULT FError = S_OK;
  D2D1_MATRIX_3X2_F FTransform;
  D2D1_ANTIALIAS_MODE FAntialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  D2D1_TEXT_ANTIALIAS_MODE FTextAntialias = D2D1_TEXT_ANTIALIAS_MODE_DEFAULT;
  D2D1_PRIMITIVE_BLEND FBlend = D2D1_PRIMITIVE_BLEND_SOURCE_OVER;
  Integer FWidth = 0, FHeight = 0;
  TRasterPath FShape;
};

// Draws into a device context's rectangle chosen by BindDC.
class ID2D1DCRenderTarget : public ID2D1RenderTarget {
  VM_CLASS(ID2D1DCRenderTarget, ID2D1RenderTarget)
 public:
  // Stores the properties and nothing more; the target has no place to draw until BindDC names
  // one, so call that before the first BeginDraw.
  explicit ID2D1DCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P) : FProps(P) {}
  // E_INVALIDARG for a nil context or rectangle; the next BeginDraw draws there.
  HRESULT BindDC(HDC DC, const RECT* SubRect);

 protected:
  TRasterContext* OpenContext() override;
  bool Lost() const override;

 private:
  D2D1_RENDER_TARGET_PROPERTIES FProps;
  HDC FDC = nullptr;
  RECT FRect;
};

// Draws into the kept image of a window, shown after each EndDraw.
class ID2D1HwndRenderTarget : public ID2D1RenderTarget {
  VM_CLASS(ID2D1HwndRenderTarget, ID2D1RenderTarget)
 public:
  ID2D1HwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P, const D2D1_HWND_RENDER_TARGET_PROPERTIES& H);
  HRESULT Resize(const D2D1_SIZE_U* Size);
  HWND GetHwnd() const { return FWindowProps.hwnd; }
  // Never answers OCCLUDED, so a caller that skips frames for hidden windows goes on drawing here.
  D2D1_WINDOW_STATE CheckWindowState() const { return D2D1_WINDOW_STATE_NONE; }
  // A borrowed pointer; the target's own count is what keeps the surface alive.
  TRasterWindow* Surface() const { return FSurface.get(); }

 protected:
  TRasterContext* OpenContext() override;
  bool Lost() const override;
  void Present() override;

 private:
  D2D1_RENDER_TARGET_PROPERTIES FProps;
  D2D1_HWND_RENDER_TARGET_PROPERTIES FWindowProps;
  IPtr<TRasterWindow> FSurface;
  bool FHadWidget = false;
};

// Has no fields, and the objects it makes keep no pointer to it, so they may outlive the factory
// and be mixed with those of another one.
class ID2D1Factory : public TInterfacedObject {
  VM_CLASS(ID2D1Factory, TInterfacedObject)
 public:
  // The new geometry is empty. Fill it through Open and the sink, and close the sink before
  // drawing with it.
  HRESULT CreatePathGeometry(IPtr<ID2D1PathGeometry>& Geometry);
  HRESULT CreateRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& R, IPtr<ID2D1RoundedRectangleGeometry>& Geometry);
  HRESULT CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES& P, const FLOAT* Dashes, UINT32 Count,
                            IPtr<ID2D1StrokeStyle>& Style);
  HRESULT CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P, IPtr<ID2D1DCRenderTarget>& Target);
  HRESULT CreateHwndRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES& P, const D2D1_HWND_RENDER_TARGET_PROPERTIES& H,
                                 IPtr<ID2D1HwndRenderTarget>& Target);
};

// Same object as the plain factory: the extended interface adds nothing used yet.
class ID2D1Factory1 : public ID2D1Factory {
  VM_CLASS(ID2D1Factory1, ID2D1Factory)
};

HRESULT D2D1CreateFactory(D2D1_FACTORY_TYPE Type, IPtr<ID2D1Factory1>& Factory);

