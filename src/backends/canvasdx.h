// The default canvas: the drawing layer's canvas over the Direct2D role and its
// text role (DirectWrite), both standing on the raster core.
//
// A drawing pass runs between BeginScene and EndScene on a render target: a
// window's kept image that lives across paints, or a device context's rectangle
// bound anew for every scene. SaveState and RestoreState tie the matrix stack to
// the clips and layers pushed on the target; thin axis-parallel strokes are put on
// device pixels so that one-pixel borders stay sharp at any zoom.
#pragma once

#include <memory>
#include <vector>

#include "d2d/d2d1.h"
#include "draw/canvas.h"

class TCanvas;
class TBitmap;
class THtPathDX;
class TDXBlurCache;
class TDXCustomTextRenderer;
class IDWriteTextLayout;
class THtImageDX;
class ID2D1BitmapBrush;

// Clips and layers pushed while one saved state is the innermost.
struct THtDXState {
  Integer ClipCount = 0;
  Integer PushedLayerCount = 0;
};

class THtCanvasDX : public THtCanvas {
  VM_CLASS(THtCanvasDX, THtCanvas)
 public:
  THtCanvasDX();
  ~THtCanvasDX() override;

  // Scenes, state and clipping.
  void BeginScene(const THtCanvasScene& AScene) override;
  // A lost target is forgotten silently (the next scene makes a new one); any
  // other failure is raised after the state stack is emptied.
  void EndScene() override;
  void SaveState() override;
  // Pops the innermost state's clips, then its layers; nothing without an open state.
  void RestoreState() override;
  // An empty (or not finite) R clips everything away until the matching RestoreState.
  void IntersectClip(const TRectF& R) override;
  // A layer masked by the path's fill area.
  void IntersectClip(THtPath* ClipPath) override;
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(bool Smooth) override;
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;
  // Always raises: print documents come from PrintCanvasClass.
  bool Print(TObject* PrintDialog, const String& Title) override;
  // m11 of the current matrix, sign kept.
  Single CurrentScale() override { return FCurrentMatrix.m11; }
  // BeginScene applies the scene's viewport, offsets and scale to the current matrix.
  bool RootInCurrentMatrix() const override { return true; }
  // Alpha 0 is taken as opaque.
  void Clear(Cardinal AColor) override;

  // Shapes, pens and brushes.
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  bool PointInPath(Single X, Single Y, THtPath* Path) override;
  bool PointOnPath(Single X, Single Y, THtPath* Path, Single w) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  void DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;

  // Text. Character ranges are clamped to the text.
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  THtTextObject* CreateTextObject(const String& s, THtFont* Font, const THtTextStyle& TextStyle, const TRectF& R,
                                  Integer AFirstChar, Integer ALength) override;
  void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) override;
  // Images and shadows (canvasdximages.cpp).
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  void TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R, const TPointF& Origin,
                 bool RepeatX, bool RepeatY, Single Opacity, Single Radius) override;
  // Outer box shadows with one radius for every corner.
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  // Clips to the image's alpha, repeated at its pixel size from the origin;
  // nothing when the image has no bitmap.
  void IntersectClip(THtImage* ClipImage);
  using THtCanvas::IntersectClip;
  // Makes (or keeps) the image's bitmap of the current target at W x H pixels.
  void MakeImageBitmap(THtImageDX* Image, Integer W, Integer H);
  // The rows and columns of R of a 32-bit VCL bitmap as a bitmap of the target.
  IPtr<ID2D1Bitmap> BitmapRectToD2D(TBitmap* Bitmap, const TRect& R) const;
  // The brush of an image brush: the picture repeated, scaled to its fill
  // rectangle's width; nil without a picture.
  IPtr<ID2D1Brush> ImageBrushFor(THtBrush* Brush);

  // Drawing on a target set from outside (Context set by the caller).
  void BeginScene2(const TRect& AViewPort, const TRect& AClipRect, Single OffsetX, Single OffsetY, Single AScale);
  void EndTargetScene();

  // The current render target (nil before the first scene and after a lost one).
  ID2D1RenderTarget* Context() const { return FContext.get(); }
  void SetContext(IPtr<ID2D1RenderTarget> Target) { FContext = std::move(Target); }
  // The identity of the current target: resources made for a target keep it.
  Int64 ContextVersion() const { return FContextVersion; }
  const THtMatrixData& BindMatrix() const { return FBindMatrix; }
  Integer OpenStates() const { return Integer(StateStack.size()); }

  // Pixel alignment under the current matrix.
  Single SnapToPixel(Single V) const;
  Single SnapLineCoord(Single V, double DeviceWidth) const;
  Single SnapLineWidth(Single W) const;

  // The stroke style a pen asks for (the shared default when plain).
  IPtr<ID2D1StrokeStyle> StrokeStyleFor(THtPen* Pen) const;
  // The Direct2D brush of a canvas brush; nil when nothing can be painted.
  IPtr<ID2D1Brush> BrushFor(THtBrush* Brush);
  // What a stroke of Pen paints with: its gradient, else its colour.
  IPtr<ID2D1Brush> StrokeBrushFor(THtPen* Pen);
  // A 32-bit VCL bitmap as a bitmap of the current target.
  IPtr<ID2D1Bitmap> BitmapToD2D(TBitmap* Bitmap) const;

 protected:
  friend class TDXCustomTextRenderer;
  // The path as one of this back end's (a copy in Tmp when it is another kind).
  THtPathDX* PathDX(THtPath* Path, std::unique_ptr<THtPathDX>& Tmp) const;
  void ApplyTransform();
  // Counts a pushed clip or layer on the innermost state (or the scene's own list).
  THtDXState& Innermost();
  void PopPushed(const THtDXState& S);
  void DrawControl(const TRectF& R, Integer DPI, bool Radio, bool Checked, bool Active, bool HOver, bool Disabled);
  void LargeShadow(const TRectF& SR, THtPath* Path, const THtShadowProps& Props);
  void SmallShadow(THtPath* Path, const THtShadowProps& Props);
  // Inset shadows and shadows of shapes other than one rounded rectangle,
  // painted within Visible (user space).
  void ShapeShadow(THtPath* Path, const THtShadowProps& Props, const TRect& Visible);
  // Keeps a shadow out of its transparent box: the area around SR grown by E,
  // less the box.
  D2D1_LAYER_PARAMETERS ShadowLayerMask(const TRectF& SR, const THtShadowProps& Props, Single E,
                                        std::unique_ptr<THtPathDX>& Mask);

  TCanvas* FCanvas = nullptr;
  IPtr<ID2D1RenderTarget> FContext;
  std::vector<THtDXState> StateStack;
  // Clips and layers pushed with no state open: popped before the target ends.
  THtDXState FOuter;
  TRect FLastClipRect;
  HWND FWindowDC = 0;
  IPtr<ID2D1SolidColorBrush> FDXSolidBrush;
  std::unique_ptr<TDXCustomTextRenderer> FCustomRender;
  Int64 FContextVersion = 0;
  THtMatrixData FBindMatrix;
  bool FHasBindMatrix = false;
  IPtr<IDWriteTextLayout> FTextLayout;  // the last DrawString's
  IPtr<ID2D1StrokeStyle> FPenStyle;
  // The last stroke style made for a pen of other caps, joins or dashes (not custom
  // ones): the next pen like it takes it again.
  mutable IPtr<ID2D1StrokeStyle> FLastPenStyle;
  // Miter joins up to 4 stroke widths long (SVG's default stroke-miterlimit),
  // counted in half widths; longer ones are bevelled.
  static constexpr FLOAT kMiterLimit = 8;
  std::unique_ptr<TDXBlurCache> FBlurCache;
};

// The class-level answers of THtCanvasDX.
struct THtCanvasDXMeta : THtCanvasMeta::Impl<THtCanvasDX> {
  using Impl::Impl;
  THtStringList* AllFonts() const override;
  THtFontClass FontClass() const override;
  // Made on first use, freed at shut-down.
  THtFontCollection* SharedFontCollection() const override;
  THtFontCollection* CreateFontCollection() const override;
  // English names of the installed families, with the metric-compatible ones
  // fontconfig stands in for (Arial, Times New Roman, Courier New).
  void GetFonts(TStrings* List) const override;
  // The advance width (trailing spaces included) through the font's width cache,
  // plus the letter spacing for each character; a carriage return measures as a
  // space.
  Single MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                       Integer AFirstChar, Integer ALength) const override;
  THtTextJoin TextJoin(const String& s, THtFont* Font, Integer AFirstChar, Integer ALength) const override;
  bool KeepsMeasures() const override { return true; }
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  THtImageClass ImageClass() const override;
  // THtMetaCanvasDX: print documents record their pages.
  const THtCanvasMeta* PrintCanvasClass() const override;
  // A VCL image list's item as picture bytes (PNG); raises the cast error for
  // another object.
  TBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
  THtCanvasFlags GetFlags() const override {
    return {hcfCacheTextWidth, hcfScaleCanvasDrawing, hcfSupportsTextLayouts, hcfSupportsSimpleLayouts,
            hcfFullRepaint};
  }
};

// Makes THtCanvasDX the default canvas class when the back end works and the
// program is not a library, and creates the empty installed-font set; idempotent.
void InitializeBackends();
// Frees the shared font collection, the installed-font set and the device holder.
void FinalizeBackends();
