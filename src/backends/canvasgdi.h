// The GDI-role canvas: the drawing layer's canvas over a VCL canvas's device
// context in advanced mode, where the current matrix is the context's world
// transform. Pens and brushes become GDI objects at each call; shapes with curves
// may go through a GDI+ graphics made over the context (AllowGDIP).
#pragma once

#include <functional>
#include <vector>

#include "draw/canvas.h"
#include "gdi/gdidraw.h"

class GpGraphics;
class TCanvas;
class TGraphic;
class THtFontGDI;
class THtPathGDI;

class THtCanvasGDI : public THtCanvas {
  VM_CLASS(THtCanvasGDI, THtCanvas)
 public:
  THtCanvasGDI();
  // Gives back the wrapper lock of a scene left open.
  ~THtCanvasGDI() override;

  // Raises the OS error when the context refuses advanced mode.
  void BeginScene(const THtCanvasScene& AScene) override;
  void EndScene() override;
  void SaveState() override;
  // Raises Exception "Restore from empty GDI state stack" with nothing saved.
  void RestoreState() override;
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;
  void IntersectClip(const TRectF& R) override;
  // A path not ended yet is ended first.
  void IntersectClip(THtPath* ClipPath) override;
  // In device pixels.
  void SetClip(const TRectF& R) override;
  void SetSmoothingMode(bool Smooth) override { FSmoothing = Smooth; }

  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  bool PointInPath(Single X, Single Y, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  // One run at R's top left in the text style's colour: nothing for a colour or
  // font opacity of 0; right to left and the end ellipsis as the style asks;
  // no-break spaces drawn as spaces; the underline of the font's style.
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  // Gradient and radial brushes fill through FillPath of the rectangle.
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  // The pen passed in keeps square caps and miter joins afterwards.
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;
  void DrawArc(THtPen* Pen, Single X, Single Y, Single w, Single h, Single StartAngle, Single SweepAngle) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  // Only the brush's colour is used.
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  // GDI's rounded rectangle when paged or without GDI+, else a path of the
  // outline inset by half the pen width.
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;

  // Pictures: the graphic blended straight onto the context when drawn at its
  // own width with opacity 1, else through a bitmap of its size; in print mode
  // transparent PNGs are rasterised at the device's resolution.
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  using THtCanvas::DrawImage;
  // A pattern brush of the picture at its own size in device pixels; the tile
  // size and opacity are used for vector pictures only.
  void TileImage(THtImage* Image, Single TileWidth, Single TileHeight, const TRectF& R, const TPointF& Origin,
                 bool RepeatX, bool RepeatY, Single Opacity, Single Radius) override;
  // The image's graphic into R of a target wrapper by the graphic's kind.
  virtual void DrawGraphic(THtImage* Image, TCanvas* Target, const TRect& R);

  // Classic frame controls when the style services are off or the canvas is
  // paged, themed parts otherwise; drawn into a copy of the background.
  void DrawCheck(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  void DrawRadio(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  void DrawButton(const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver, bool Disabled) override;
  // The blurred shadow of a box (Path nil) or a path, blended at the shadow's
  // opacity; cut to the visible clip. The caller's path is left as it was.
  // Failures skip the shadow.
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  // An inset shadow: inside the box or shape, blended over what is drawn.
  void InsetShadow(THtPath* Path, const THtShadowProps& Props);
  // Blurs what is drawn under R inside BorderPath.
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;

  Integer SnapToDevicePixel(Single v) const;
  Integer SnapToDevicePixelEnd(Single v) const;
  HDC DC() const;
  Integer OpenStates() const { return Integer(StateStack.size()); }

  bool AllowGDIP = true;
  bool PrintMode = false;

 protected:
  void SelectPen(THtPen* Pen);
  void RestorePen();
  // A solid brush picked into the context (nil and nothing picked otherwise).
  void SelectBrushOf(THtBrush* Brush);
  void RestoreBrush();
  // The GDI path of Path (a copy in Tmp for another kind), ended.
  THtPathGDI* PathGDI(THtPath* Path, std::unique_ptr<THtPathGDI>& Tmp) const;
  void FillPathGDI(THtBrush* Brush, THtPathGDI* Path);
  void FillPathPlain(THtBrush* Brush, THtPathGDI* Path);
  void FillPathGP(THtBrush* Brush, THtPathGDI* Path);
  enum TControlGlyphGDI { cgdCheck, cgdRadio, cgdButton };
  void DrawControlGlyph(TControlGlyphGDI Kind, const TRectF& R, Integer DPI, bool Checked, bool Active, bool HOver,
                        bool Disabled);
  // A transparent PNG drawn at the device's resolution (at R's size under rotation).
  void PrintTransparentPNG(TGraphic* Graphic, TCanvas* Target, const TRect& R);
  // A run of text with the integer advances of the font's own context per
  // character (DrawTextW when they cannot be had).
  void DrawGlyphsForPrint(HDC DC, const String& Run, RECT& D, THtFontGDI* Font, Cardinal Options, Cardinal Format);
  // One GDI+ drawing over the context, its state saved around it, also on failure.
  void GPBracket(const std::function<void(GpGraphics&)>& Draw);

  TCanvas* Canvas = nullptr;
  std::vector<Integer> StateStack;
  bool FSmoothing = true;
  Integer FSavedState = 0;
  // The wrapper locked by the open scene.
  TCanvas* FLocked = nullptr;
  void UnlockCanvas();
  HPEN FSavePen = nullptr, FMadePen = nullptr;
  HBRUSH FSaveBrush = nullptr, FMadeBrush = nullptr;
};

struct THtCanvasGDIMeta : THtCanvasMeta::Impl<THtCanvasGDI> {
  using Impl::Impl;
  THtFontClass FontClass() const override;
  THtImageClass ImageClass() const override;
  THtPathClass PathClass() const override;
  THtBitmapClass BitmapClass() const override;
  THtFontCollection* SharedFontCollection() const override;
  THtFontCollection* CreateFontCollection() const override;
  const THtCanvasMeta* PrintCanvasClass() const override;
  THtCanvasFlags GetFlags() const override { return {hcfNeedBuffer, hcfScaleCanvasDrawing}; }
  // The width of the range (1-based start, -1 for the rest) through the font's
  // width cache, measured on the font's own context by whole device pixels per
  // glyph; SpaceWidth per character when that fails. Spacing is not applied.
  Single MeasureString(const String& s, THtFont* Font, const THtTextStyle& TextStyle, Single Scale,
                       Integer AFirstChar, Integer ALength) const override;
  // Lower-case installed family names (filled by HasFont), freed at shut-down.
  THtStringList* AllFonts() const override;
  // Installed families with outlines, vertical ("@") names left out.
  void GetFonts(TStrings* List) const override;
  // The icon font's free set names its solid face; other families as the base maps them.
  void DecodeFontFamily(String& Family) const override;
  // ICO bytes of the image list's picture; empty past the list's end.
  TBytes ImageListItemtoBytes(TObject* ImageList, Integer Index) const override;
};

// Measuring with each font's em-size font (off at start-up).
extern bool UseEmSizeMeasuring;

// Frees the shared font collection and the installed-font names.
void FinalizeCanvasGDI();
