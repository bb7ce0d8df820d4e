// The GDI+-role canvas: the drawing layer's canvas over a GDI+ graphics object,
// made over a VCL canvas's device context or handed over ready-made.
//
// The world transform of the graphics stays equal to the current matrix (the
// scene's viewport, offsets and scale included). Coordinates and widths are put
// on device pixels where the matrix allows it (SnapCoord, SnapHalf, SnapWidth),
// so that borders and baselines stay sharp.
#pragma once

#include <memory>
#include <vector>

#include "draw/canvas.h"
#include "gdiplus/gdiplus.h"

class TBitmap;
class TCanvas;
class THtPenGP;
class THtBrushGP;
class THtPathGP;
class THtFontGP;

// A scene target that is a ready-made graphics object (not owned).
class THtGPGraphicsTarget : public TObject {
  VM_CLASS(THtGPGraphicsTarget, TObject)
 public:
  explicit THtGPGraphicsTarget(GpGraphics* AGraphics) : Graphics(AGraphics) {}
  GpGraphics* Graphics;
};

class THtCanvasGP : public THtCanvas {
  VM_CLASS(THtCanvasGP, THtCanvas)
 public:
  THtCanvasGP();
  ~THtCanvasGP() override;

  // A VCL canvas target gets a new graphics object over its device context; a
  // graphics target is used as it is (its state saved until EndScene); any other
  // target keeps drawing on the previous VCL canvas.
  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  // Raises Exception "Restore from empty GDI+ state stack" with nothing saved.
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(bool Smooth) override;
  void SetCompositingMode(bool ModeOver) override;
  // M applies before the transform there is (with Add).
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;
  bool RootInCurrentMatrix() const override { return true; }
  Single CurrentScale() override { return FCurrentMatrix.m11; }
  void SetImageColorMatrix(const THtColorMatrix& CM) override;
  void Clear(Cardinal AColor) override;
  // Completes every page's metafile and writes the page count where the
  // placeholder stands in its text.
  void EndPaging() override;

  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  bool PointInPath(Single X, Single Y, THtPath* Path) override;
  // Flat ends; axis-parallel lines without anti-aliasing; the pen keeps its
  // snapped width.
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  // Nothing for an empty rectangle or a radial brush without colours.
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  // Inside the box on device pixels; dashed ones above 1000 pixels are drawn solid.
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  // The rounded outline inset by half the pen width, as one path.
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;

  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  // A bitmap at its own pixel size from the origin; without repetition across at
  // most its size less one pixel.
  void TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R, const TPointF& Origin,
                 bool RepeatX, bool RepeatY, Single Opacity, Single Radius) override;

  // The outer shadow of a box (Path nil) or shape, through a 32-bit bitmap of its
  // visible part; nothing for non-finite geometry. Raises ERangeError when the
  // bitmap would hold 2^32 pixels or more.
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  // Blurs the pixels around R (grown by twice the radius) and puts them back
  // inside BorderPath, which gets the alternate fill mode and the grown
  // rectangle. Assumes an untransformed VCL canvas target.
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;
  // Control glyphs through a bitmap: themed while styles are on (check boxes and
  // radio buttons only when not paged), else the classic frame control.
  void DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  void DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  void DrawButton(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;

  // Device-pixel alignment under the current matrix.
  Single SnapCoord(Single x) const;
  Single SnapHalf(Single x, bool Half) const;
  Single SnapWidth(Single w) const;

  GpGraphics* Graphics() const { return G; }
  const GpStringFormat* StringFormat() const { return SF.get(); }
  Integer OpenStates() const { return Integer(StateStack.size()); }

  // The brush or pen as one of this back end's (a copy in Tmp when it is another
  // kind), a linear brush with its spread and matrix, a pen with its dashes; the
  // GDI-role canvas fills and strokes through these where it uses GDI+.
  static THtBrushGP* BrushGP(THtBrush* Brush, std::unique_ptr<THtBrushGP>& Tmp);
  static THtPenGP* PenGP(THtPen* Pen, std::unique_ptr<THtPenGP>& Tmp);
  // The path-gradient brush of a radial brush, set as its brush: over the area
  // Bounds (world units), its ellipse of the brush's radius at (CX, CY) through
  // its matrix, grown for a repeating or reflected spread to a whole number of
  // periods that covers Bounds, the stops repeated as often.
  static void MakeRadialBrush(THtBrushGP* Brush, Single CX, Single CY, const GpPointF& Focus, const GpRectF& Bounds);

 protected:
  // The primitive as one of this back end's (a copy in Tmp when it is another kind).
  THtPathGP* PathGP(THtPath* Path, std::unique_ptr<THtPathGP>& Tmp) const;
  // A 32-bit bitmap drawn by G into (X, Y, W, H) from its whole pixel area, with
  // its alpha scaled by Alpha.
  void DrawBitmap32(TBitmap* B, Single X, Single Y, Single W, Single H, Single Alpha = 1);
  // A shadow's premultiplied bitmap at (X, Y) in world units, at Opacity (0..255):
  // blended onto the device pixels under the identity, else drawn by the graphics.
  void CompositeShadow(TBitmap* B, double X, double Y, bool Identity, Byte Opacity);
  enum TControlGlyph { cgCheck, cgRadio, cgButton };
  void DrawControlGlyph(TControlGlyph Kind, const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver,
                        bool Disabled);
  // A linear brush's spread and matrix given to its GDI+ brush.
  static void LinearSpreadAndMatrix(THtBrushGP* B);

  GpGraphics* G = nullptr;
  std::unique_ptr<GpGraphics> FOwnG;
  TCanvas* Canvas = nullptr;
  std::unique_ptr<GpStringFormat> SF;
  bool LastRTL = false;
  std::vector<GpGraphicsState> StateStack;
  bool FExternalG = false;
  GpColorMatrix FImageMatrix{};
  GpGraphicsState FSavedState = 0;
};

struct THtCanvasGPMetaclass : THtCanvasMeta::Impl<THtCanvasGP> {
  using Impl::Impl;
  THtStringList* AllFonts() const override;
  THtBrushClass BrushClass() const override;
  THtPenClass PenClass() const override;
  THtFontClass FontClass() const override;
  THtImageClass ImageClass() const override;
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  THtPageClass PageClass() const override;
  const THtCanvasMeta* PrintCanvasClass() const override;
  THtFontCollection* SharedFontCollection() const override;
  THtFontCollection* CreateFontCollection() const override;
  THtCanvasFlags GetFlags() const override { return {hcfNeedBuffer, hcfScaleCanvasDrawing}; }
  // Installed families with scalable outlines, vertical ("@") names left out.
  void GetFonts(TStrings* List) const override;
  // ICO bytes of the image (its PNG inside); empty past the list's end.
  TBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
  // The advance width of the range (trailing spaces included) through the font's
  // width cache; no-break spaces measure as spaces. 0, cached nowhere, when the
  // measurement fails.
  Single MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                       Integer AFirstChar, Integer ALength) const override;
};

// Makes THtCanvasGP the default canvas class when none is set yet; idempotent.
void InitializeCanvasGP();
// Frees the shared font collection, the installed-font names and the measuring object.
void FinalizeCanvasGP();
