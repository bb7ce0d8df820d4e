// The GDI+ role over the raster core: graphics objects over device contexts and
// images, pens, brushes (solid, linear and path gradients, textures), paths,
// regions, font families, fonts, private font collections, string formats,
// images with their frames and image attributes with a colour matrix.
//
// Only what the GDI+ canvas calls is here. Methods answer a GpStatus where the
// callers look at one; every object is usable after a failed call (it draws
// nothing). Coordinates are single-precision world units; the world transform of
// a graphics maps them to the pixels of its target.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "gdi/devicecontext.h"
#include "gdi/raster.h"
#include "gdi/rastertext.h"

enum GpStatus : uint8_t {
  GpOk, GpGenericError, GpInvalidParameter, GpOutOfMemory, GpObjectBusy, GpInsufficientBuffer, GpNotImplemented,
  GpWin32Error, GpWrongState, GpAborted, GpFileNotFound, GpValueOverflow, GpAccessDenied, GpUnknownImageFormat,
  GpFontFamilyNotFound, GpFontStyleNotFound, GpNotTrueTypeFont, GpUnsupportedVersion, GpNotInitialized,
  GpPropertyNotFound, GpPropertyNotSupported
};

enum GpSmoothingMode : uint8_t {
  SmoothingModeDefault, SmoothingModeHighSpeed, SmoothingModeHighQuality, SmoothingModeNone, SmoothingModeAntiAlias
};
enum GpCompositingMode : uint8_t { CompositingModeSourceOver, CompositingModeSourceCopy };
// 0 default, 2 high quality, 3 bilinear; 5 nearest neighbour.
enum GpInterpolationMode : uint8_t {
  InterpolationModeDefault, InterpolationModeLowQuality, InterpolationModeHighQuality, InterpolationModeBilinear,
  InterpolationModeBicubic, InterpolationModeNearestNeighbor
};
enum GpTextRenderingHint : uint8_t {
  TextRenderingHintSystemDefault, TextRenderingHintSingleBitPerPixelGridFit, TextRenderingHintSingleBitPerPixel,
  TextRenderingHintAntiAliasGridFit, TextRenderingHintAntiAlias, TextRenderingHintClearTypeGridFit
};
enum GpLineCap : uint8_t { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapSquareAnchor = 17 };
enum GpDashCap : uint8_t { DashCapFlat = 0, DashCapRound = 2 };
enum GpDashStyle : uint8_t {
  DashStyleSolid, DashStyleDash, DashStyleDot, DashStyleDashDot, DashStyleDashDotDot, DashStyleCustom
};
enum GpLineJoin : uint8_t { LineJoinMiter, LineJoinBevel, LineJoinRound };
enum GpPenAlignment : uint8_t { PenAlignmentCenter, PenAlignmentInset };
enum GpFillMode : uint8_t { FillModeAlternate, FillModeWinding };
enum GpCombineMode : uint8_t { CombineModeReplace, CombineModeIntersect };
enum GpMatrixOrder : uint8_t { MatrixOrderPrepend, MatrixOrderAppend };
enum GpWrapMode : uint8_t { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };
enum GpUnit : uint8_t { UnitWorld, UnitDisplay, UnitPixel, UnitPoint };
enum GpStringTrimming : uint8_t {
  StringTrimmingNone, StringTrimmingCharacter, StringTrimmingWord, StringTrimmingEllipsisCharacter
};
enum GpStringAlignment : uint8_t { StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar };

// Font style bits.
inline constexpr Integer FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleUnderline = 4,
                         FontStyleStrikeout = 8;
// String format flags.
inline constexpr Integer StringFormatFlagsDirectionRightToLeft = 0x0001, StringFormatFlagsNoFitBlackBox = 0x0004,
                         StringFormatFlagsMeasureTrailingSpaces = 0x0800, StringFormatFlagsNoWrap = 0x1000,
                         StringFormatFlagsLineLimit = 0x2000, StringFormatFlagsNoClip = 0x4000;
// Pixel formats of memory bitmaps.
inline constexpr Integer PixelFormat24bppRGB = 0x00021808, PixelFormat32bppARGB = 0x0026200A,
                         PixelFormat32bppPARGB = 0x000E200B;
inline constexpr Cardinal PropertyTagFrameDelay = 0x5100;

struct GpPointF {
  Single X = 0, Y = 0;
};
struct GpRectF {
  Single X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpCharacterRange {
  Integer First = 0, Length = 0;
};
using GpGraphicsState = Cardinal;
using GpColorMatrix = std::array<Single, 25>;  // row-major, rows for R, G, B, A and the offsets

// A 3 x 2 matrix (m11, m12, m21, m22, dx, dy).
class GpMatrix {
 public:
  GpMatrix() = default;
  GpMatrix(Single m11, Single m12, Single m21, Single m22, Single dx, Single dy) : M{m11, m12, m21, m22, dx, dy} {}
  explicit GpMatrix(const TRasterMatrix& AM) : M(AM) {}
  // Prepend: Other applies first, then this matrix; Append: the other way round.
  void Multiply(const GpMatrix& Other, GpMatrixOrder Order = MatrixOrderPrepend);
  void Translate(Single X, Single Y, GpMatrixOrder Order = MatrixOrderPrepend);
  void Scale(Single X, Single Y, GpMatrixOrder Order = MatrixOrderPrepend);
  void Reset() { M = {}; }
  GpPointF TransformPoint(GpPointF P) const;
  TRasterMatrix M;
};

// Figures of lines and Beziers. A line, arc or Bezier run continues the open
// figure (joined by a line to its last point); rectangles and ellipses are closed
// figures of their own.
class GpPath {
 public:
  explicit GpPath(GpFillMode AFillMode = FillModeAlternate) : FFillMode(AFillMode) {}
  std::unique_ptr<GpPath> Clone() const { return std::make_unique<GpPath>(*this); }
  GpFillMode FillMode() const { return FFillMode; }
  void SetFillMode(GpFillMode V) { FFillMode = V; }
  void Reset();
  void StartFigure();
  void CloseFigure();
  void AddLine(Single x1, Single y1, Single x2, Single y2);
  // Angles in degrees, clockwise from the x axis, measured to the points on the
  // ellipse; a sweep of a whole turn or more is the whole ellipse.
  void AddArc(Single X, Single Y, Single W, Single H, Single StartAngle, Single SweepAngle);
  // A start point and then three points a segment.
  void AddBeziers(const GpPointF* Points, Integer Count);
  void AddRectangle(const GpRectF& R);
  void AddEllipse(Single X, Single Y, Single W, Single H);
  // With Connect the first figure of Other continues the open figure.
  void AddPath(const GpPath& Other, bool Connect);
  GpStatus GetLastPoint(GpPointF& P) const;
  Integer PointCount() const { return Integer(FPath.Points().size()); }
  // Bounds of the outline under M (zero rectangle when empty).
  GpRectF GetBounds(const GpMatrix* M = nullptr) const;
  void Transform(const GpMatrix& M);
  bool IsVisible(Single X, Single Y) const;
  const TRasterPath& Raster() const { return FPath; }
  TRasterFillRule Rule() const { return FFillMode == FillModeWinding ? rfWinding : rfEvenOdd; }

 private:
  void Continue(Single X, Single Y);
  TRasterPath FPath;
  GpFillMode FFillMode;
};

// An area: everything, or the intersection of filled paths (kept in the space
// they were given in).
class GpRegion {
 public:
  GpRegion() = default;  // infinite
  explicit GpRegion(const GpRectF& R);
  explicit GpRegion(const GpPath& P);
  void Intersect(const GpRegion& Other);
  void Intersect(const GpRectF& R) { Intersect(GpRegion(R)); }
  void Transform(const GpMatrix& M);
  void MakeInfinite() { FParts.clear(); }
  bool IsInfinite() const { return FParts.empty(); }
  bool IsVisible(Single X, Single Y) const;
  // Bounds of the smallest part (a huge rectangle when infinite).
  GpRectF GetBounds() const;
  struct TPart {
    TRasterPath Path;
    TRasterFillRule Rule;
  };
  const std::vector<TPart>& Parts() const { return FParts; }

 private:
  std::vector<TPart> FParts;
};

class GpImage;
class GpImageAttributes;

enum GpBrushKind : uint8_t { gbkSolid, gbkLinear, gbkPathGradient, gbkTexture };

class GpBrush {
 public:
  virtual ~GpBrush() = default;
  GpBrushKind Kind() const { return FKind; }
  // The paint under the world transform; false when it paints nothing.
  virtual bool Paint(TRasterPaint& P) const = 0;

 protected:
  explicit GpBrush(GpBrushKind K) : FKind(K) {}
  GpBrushKind FKind;
};

class GpSolidBrush : public GpBrush {
 public:
  explicit GpSolidBrush(Cardinal AColor) : GpBrush(gbkSolid), FColor(AColor) {}
  Cardinal Color() const { return FColor; }
  void SetColor(Cardinal V) { FColor = V; }
  bool Paint(TRasterPaint& P) const override;

 private:
  Cardinal FColor;
};

// From Color1 at one side of R to Color2 at the other, the direction turned by
// Angle degrees clockwise; unless the angle scales with the rectangle it is the
// angle on the page.
class GpLinearGradientBrush : public GpBrush {
 public:
  GpLinearGradientBrush(const GpRectF& R, Cardinal Color1, Cardinal Color2, Single Angle, bool AngleScalable);
  // Colours at positions 0 .. 1 (first 0, last 1, rising); InvalidParameter otherwise.
  GpStatus SetInterpolationColors(const Cardinal* Colors, const Single* Positions, Integer Count);
  const GpRectF& Rect() const { return FRect; }
  // Beyond the band: tiled (flipped for the flip modes), or the end colours
  // going on (WrapModeClamp, what this brush starts with).
  void SetWrapMode(GpWrapMode M) { FWrap = M; }
  GpWrapMode WrapMode() const { return FWrap; }
  // Maps the brush's own space (its rectangle and angle) to world units.
  void SetTransform(const GpMatrix& M) { FTransform = M; }
  bool Paint(TRasterPaint& P) const override;

 private:
  GpMatrix FTransform;
  GpRectF FRect;
  Single FAngle;
  bool FScalable;
  GpWrapMode FWrap = WrapModeClamp;
  std::vector<TRasterStop> FStops;
};

// A gradient over an ellipse path only: a radial gradient from the centre point
// (the ellipse's centre unless set) to the ellipse. Interpolation positions count
// from the centre point (0) to the outline (1), so that the fill is the radial
// fill the drawing layer describes with the same stops.
class GpPathGradientBrush : public GpBrush {
 public:
  // InvalidParameter (Status) when Path holds no ellipse-like outline.
  explicit GpPathGradientBrush(const GpPath& Path);
  GpStatus Status() const { return FStatus; }
  void SetCenterColor(Cardinal C) { FCenterColor = C; }
  void SetCenterPoint(const GpPointF& P) { FCenter = P; }
  GpPointF CenterPoint() const { return FCenter; }
  GpStatus SetInterpolationColors(const Cardinal* Colors, const Single* Positions, Integer Count);
  bool Paint(TRasterPaint& P) const override;

 private:
  GpStatus FStatus = GpOk;
  TRasterMatrix FEllipse;  // the unit circle at the origin to the ellipse
  GpPointF FCenter;
  Cardinal FCenterColor = 0xFF000000;
  std::vector<TRasterStop> FStops;
};

// An image repeated from the origin of its own transform.
class GpTextureBrush : public GpBrush {
 public:
  // Src in pixels of the image (the whole image when null); Attributes may be null.
  GpTextureBrush(const GpImage* Image, GpWrapMode Wrap, const GpRectF* Src = nullptr,
                 const GpImageAttributes* Attributes = nullptr);
  void TranslateTransform(Single X, Single Y) { FMatrix.Translate(X, Y); }
  bool Paint(TRasterPaint& P) const override;

 private:
  IPtr<TRasterSurface> FTile;
  GpWrapMode FWrap;
  GpMatrix FMatrix;
};

class GpPen {
 public:
  GpPen(Cardinal AColor, Single AWidth) : FColor(AColor), FWidth(AWidth) {}
  Cardinal Color() const { return FColor; }
  void SetColor(Cardinal V) { FColor = V; }
  Single Width() const { return FWidth; }
  void SetWidth(Single V) { FWidth = V; }
  void SetStartCap(GpLineCap V) { FStartCap = V; }
  void SetEndCap(GpLineCap V) { FEndCap = V; }
  GpLineCap StartCap() const { return FStartCap; }
  GpLineCap EndCap() const { return FEndCap; }
  void SetDashCap(GpDashCap V) { FDashCap = V; }
  GpDashCap DashCap() const { return FDashCap; }
  void SetLineCap(GpLineCap Start, GpLineCap End, GpDashCap Dash) {
    FStartCap = Start;
    FEndCap = End;
    FDashCap = Dash;
  }
  // The custom style without a dash pattern draws nothing.
  void SetDashStyle(GpDashStyle V) { FDashStyle = V; }
  // Dash and gap lengths in pen widths; sets the custom style (an empty or
  // all-zero pattern: solid).
  void SetDashPattern(const std::vector<Single>& Pattern);
  GpDashStyle DashStyle() const { return FDashStyle; }
  void SetDashOffset(Single V) { FDashOffset = V; }
  Single DashOffset() const { return FDashOffset; }
  void SetLineJoin(GpLineJoin V) { FJoin = V; }
  GpLineJoin LineJoin() const { return FJoin; }
  void SetMiterLimit(Single V) { FMiterLimit = V; }
  Single MiterLimit() const { return FMiterLimit; }
  // Inset strokes closed rectangles and ellipses inside their outline.
  void SetAlignment(GpPenAlignment V) { FAlignment = V; }
  GpPenAlignment Alignment() const { return FAlignment; }
  // The stroke in raster terms; false when it draws nothing.
  bool Stroke(TRasterStroke& S) const;

 private:
  Cardinal FColor;
  Single FWidth;
  GpLineCap FStartCap = LineCapFlat, FEndCap = LineCapFlat;
  GpDashCap FDashCap = DashCapFlat;
  GpDashStyle FDashStyle = DashStyleSolid;
  std::vector<Single> FDashPattern;
  Single FDashOffset = 0;
  GpLineJoin FJoin = LineJoinMiter;
  Single FMiterLimit = 10;
  GpPenAlignment FAlignment = PenAlignmentCenter;
};

// ---- Fonts ---------------------------------------------------------------------------

// The installed fonts, or fonts added from files and memory (the added bytes are
// held while the collection lives).
class GpFontCollection {
 public:
  // The installed fonts (one for the process).
  static GpFontCollection* Installed();
  GpFontCollection();  // an empty private collection
  ~GpFontCollection();
  GpFontCollection(const GpFontCollection&) = delete;
  GpFontCollection& operator=(const GpFontCollection&) = delete;
  // FileNotFound for a file that cannot be read; bytes the shaper refuses are
  // kept but give no family.
  GpStatus AddFontFile(const String& FileName);
  GpStatus AddMemoryFont(const Byte* Data, size_t Size);
  // Family names of the fonts (the added fonts' only, for a private collection).
  std::vector<String> Families() const;
  bool HasFamily(const String& Name) const;
  TRasterFontSet* Set() const;

 private:
  explicit GpFontCollection(bool System) : FSystem(System) {}
  void Rebuild();
  bool FSystem = false;
  std::vector<std::unique_ptr<TBytes>> FFonts;
  std::vector<String> FFamilies;
  IPtr<TRasterFontSet> FSet;
};

class GpFontFamily {
 public:
  // FontFamilyNotFound (Status) when the collection (the installed fonts when
  // null) has no family of that name, letter case ignored.
  GpFontFamily(const String& Name, const GpFontCollection* Collection = nullptr);
  GpStatus Status() const { return FStatus; }
  const String& Name() const { return FName; }
  const GpFontCollection* Collection() const { return FCollection; }
  // Design units of the face for the style (FontStyle bits).
  Integer EmHeight(Integer Style) const;
  Integer CellAscent(Integer Style) const;
  Integer CellDescent(Integer Style) const;
  // The distance between two lines: cell ascent and descent, and the external
  // leading (what the hhea spacing adds beyond them).
  Integer LineSpacing(Integer Style) const;

 private:
  TRasterFaceMetrics Metrics(Integer Style) const;
  String FName;
  const GpFontCollection* FCollection;
  GpStatus FStatus = GpOk;
};

class GpFont {
 public:
  // Size in pixels (UnitPixel) or points (UnitPoint, 96 per inch); InvalidParameter
  // for a size that is not positive and finite, the family's status when it failed.
  GpFont(const GpFontFamily& Family, Single EmSize, Integer Style, GpUnit Unit = UnitPixel);
  GpStatus Status() const { return FStatus; }
  Single Size() const { return FSize; }  // in its unit
  Single PixelSize() const { return FPixels; }
  Integer Style() const { return FStyle; }
  const GpFontFamily& Family() const { return FFamily; }
  // The line spacing in pixels.
  Single Height() const;
  TRasterFont* Raster() const { return FRaster.get(); }

 private:
  GpFontFamily FFamily;
  Single FSize;
  Single FPixels;
  Integer FStyle;
  GpStatus FStatus = GpOk;
  IPtr<TRasterFont> FRaster;
};

// What the GDI text metrics tell of an installed face at a character height in
// pixels (rounded values, as the device context reports them).
struct GpTextMetrics {
  Integer Ascent = 0, Descent = 0, Height = 0, AveCharWidth = 0;
  bool FixedPitch = false;
};
GpTextMetrics FontTextMetrics(const String& Family, Single CharHeight, bool Bold, bool Italic);

class GpStringFormat {
 public:
  // The generic typographic format: no flags but line limit and no clip, no trimming.
  static GpStringFormat GenericTypographic();
  Integer Flags = StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
  GpStringTrimming Trimming = StringTrimmingNone;
  GpStringAlignment Alignment = StringAlignmentNear;
  GpStringAlignment LineAlignment = StringAlignmentNear;
  std::vector<GpCharacterRange> Ranges;
  bool RTL() const { return Flags & StringFormatFlagsDirectionRightToLeft; }
};

// ---- Images ---------------------------------------------------------------------------

// A picture: pixels of one or more frames (GIF animations are composed frame by
// frame onto their logical screen, as they are shown).
class GpImage {
 public:
  // Decodes PNG, JPEG, GIF and BMP bytes; anything else gives an image of 0 x 0
  // in the state UnknownImageFormat.
  static std::unique_ptr<GpImage> FromBytes(const Byte* Data, size_t Size);
  // A bitmap of memory rows (copied) in 24-bit RGB or 32-bit (premultiplied) ARGB.
  static std::unique_ptr<GpImage> FromMemory(Integer Width, Integer Height, Integer Stride, Integer Format,
                                             const Byte* Scan0);
  // A new transparent 32-bit bitmap.
  static std::unique_ptr<GpImage> Create(Integer Width, Integer Height);
  ~GpImage();
  GpStatus Status() const { return FStatus; }
  Integer Width() const { return FWidth; }
  Integer Height() const { return FHeight; }
  Integer FrameCount() const { return FFrameCount; }
  GpStatus SelectActiveFrame(Integer Index);
  Integer ActiveFrame() const { return FActive; }
  // The frame delays in hundredths of a second; PropertyNotFound for still images.
  GpStatus GetFrameDelays(std::vector<Cardinal>& Delays) const;
  void RotateFlipY();  // mirrors the rows
  // The pixels of the active frame (nil for an image that failed).
  TRasterSurface* Surface() const { return FSurface.get(); }

 private:
  GpImage() = default;
  void Compose(Integer Index);
  GpStatus FStatus = GpOk;
  Integer FWidth = 0, FHeight = 0;
  Integer FFrameCount = 1;
  Integer FActive = 0;
  IPtr<TRasterSurface> FSurface;
  struct TGif;
  std::unique_ptr<TGif> FGif;
};

class GpImageAttributes {
 public:
  void SetColorMatrix(const GpColorMatrix& M) {
    FMatrix = M;
    FHasMatrix = true;
  }
  bool HasMatrix() const { return FHasMatrix; }
  // Src of the image through the colour matrix (software, on straight colours).
  IPtr<TRasterSurface> Apply(TRasterSurface* Src) const;

 private:
  GpColorMatrix FMatrix{};
  bool FHasMatrix = false;
};

// ---- Graphics -------------------------------------------------------------------------

class GpMetafileRecorder;

// Lays out one line of text in a layout box and draws it in C's current state,
// as GpGraphics::DrawString does (the metafile player shares it).
void GpDrawTextLine(TRasterContext& C, TRasterFont* Font, const Char* Text, Integer Length, double EmSize, double X,
                    double Y, double Width, double Height, bool RTL, bool Ellipsis, bool NoClip,
                    const TRasterPaint& Paint);

class GpGraphics {
 public:
  // Draws through a device context (its origin and clip stay the base); over a
  // metafile's recording context every call is recorded instead.
  static std::unique_ptr<GpGraphics> FromHDC(HDC DC);
  // Draws on the image's pixels (the active frame).
  static std::unique_ptr<GpGraphics> FromImage(GpImage* Image);
  // Draws on a raster surface.
  static std::unique_ptr<GpGraphics> FromSurface(TRasterSurface* Surface);
  ~GpGraphics();
  GpGraphics(const GpGraphics&) = delete;
  GpGraphics& operator=(const GpGraphics&) = delete;

  // Transform, clip and modes; Restore brings back a saved state and drops the
  // states saved after it (WrongState for an unknown one).
  GpGraphicsState Save();
  GpStatus Restore(GpGraphicsState State);
  void SetClip(const GpRectF& R, GpCombineMode Mode = CombineModeReplace);
  void SetClip(const GpRegion& R, GpCombineMode Mode = CombineModeReplace);
  void IntersectClip(const GpRectF& R) { SetClip(R, CombineModeIntersect); }
  void IntersectClip(const GpRegion& R) { SetClip(R, CombineModeIntersect); }
  void ResetClip() { FState.Clip.MakeInfinite(); }
  // In device pixels.
  const GpRegion& Clip() const { return FState.Clip; }
  void SetSmoothingMode(GpSmoothingMode V) { FState.Smoothing = V; }
  GpSmoothingMode SmoothingMode() const { return FState.Smoothing; }
  void SetCompositingMode(GpCompositingMode V) { FState.Compositing = V; }
  GpCompositingMode CompositingMode() const { return FState.Compositing; }
  void SetInterpolationMode(GpInterpolationMode V) { FState.Interpolation = V; }
  GpInterpolationMode InterpolationMode() const { return FState.Interpolation; }
  void SetTextRenderingHint(GpTextRenderingHint V) { FState.TextHint = V; }
  GpTextRenderingHint TextRenderingHint() const { return FState.TextHint; }
  void SetTransform(const GpMatrix& M) { FState.World = M; }
  const GpMatrix& Transform() const { return FState.World; }
  void MultiplyTransform(const GpMatrix& M, GpMatrixOrder Order = MatrixOrderPrepend) {
    FState.World.Multiply(M, Order);
  }
  void ResetTransform() { FState.World.Reset(); }
  void ScaleTransform(Single X, Single Y) { FState.World.Scale(X, Y); }
  void TranslateTransform(Single X, Single Y) { FState.World.Translate(X, Y); }

  void Clear(Cardinal Color);
  void DrawLine(const GpPen& Pen, Single x1, Single y1, Single x2, Single y2);
  void DrawRectangle(const GpPen& Pen, Single X, Single Y, Single W, Single H);
  void DrawEllipse(const GpPen& Pen, Single X, Single Y, Single W, Single H);
  void DrawArc(const GpPen& Pen, Single X, Single Y, Single W, Single H, Single Start, Single Sweep);
  void DrawPath(const GpPen& Pen, const GpPath& Path);
  void FillRectangle(const GpBrush& Brush, Single X, Single Y, Single W, Single H);
  void FillEllipse(const GpBrush& Brush, Single X, Single Y, Single W, Single H);
  void FillPath(const GpBrush& Brush, const GpPath& Path);
  void DrawImage(const GpImage& Image, Single X, Single Y, Single W, Single H);
  // The source rectangle (pixels) of the image into Dst through the attributes.
  void DrawImage(const GpImage& Image, const GpRectF& Dst, Single SX, Single SY, Single SW, Single SH,
                 const GpImageAttributes* Attributes);
  // A line of text in the layout rectangle's top left, a leading padding of a
  // sixth of the em in front (at the right end for right-to-left text).
  void DrawString(const Char* Text, Integer Length, const GpFont& Font, const GpRectF& Layout,
                  const GpStringFormat& Format, const GpBrush& Brush);
  // The boxes of the format's character ranges in world units, each a region
  // (empty for an empty range); without padding.
  GpStatus MeasureCharacterRanges(const Char* Text, Integer Length, const GpFont& Font, const GpRectF& Layout,
                                  const GpStringFormat& Format, std::vector<GpRegion>& Regions) const;

  TRasterContext& Context() { return *FContext; }
  // Over a metafile's recording context: the calls are recorded, not drawn.
  bool Recording() const { return FRecorder != nullptr; }

 private:
  GpGraphics() = default;
  struct TState {
    GpMatrix World;
    GpRegion Clip;  // device pixels
    GpSmoothingMode Smoothing = SmoothingModeDefault;
    GpCompositingMode Compositing = CompositingModeSourceOver;
    GpInterpolationMode Interpolation = InterpolationModeDefault;
    GpTextRenderingHint TextHint = TextRenderingHintSystemDefault;
  };
  // Sets up the context for one drawing (clip, matrix, modes); End undoes it.
  void Begin();
  void End();
  void StrokePath(const GpPen& Pen, const TRasterPath& P);
  struct GpRecordState RecordState() const;
  std::unique_ptr<TRasterContext> FContext;
  GpMetafileRecorder* FRecorder = nullptr;
  TState FState;
  std::vector<std::pair<GpGraphicsState, TState>> FSaved;
  GpGraphicsState FNextState = 1;
};
