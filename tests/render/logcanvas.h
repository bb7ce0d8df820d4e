// The test canvas of the drawing tests with a log of the calls painting makes,
// at the level the painters call them (a DrawRectangle is one line, not the
// path it becomes), arguments rounded to 0.01.
#pragma once

#include <string>
#include <vector>

#include "../draw/testcanvas.h"

class TLogCanvas : public TTestCanvas {
  VM_CLASS(TLogCanvas, TTestCanvas)
 public:
  using TTestCanvas::TTestCanvas;
  // The flags the class reports (tests switch text layouts on and off).
  static inline THtCanvasFlags Flags{hcfNeedBuffer, hcfCacheTextWidth, hcfScaleCanvasDrawing};
  std::vector<std::string> Calls;
  // The lines of Calls that start with Prefix.
  std::vector<std::string> Only(const std::string& Prefix) const;
  // Saves less restores.
  Integer Depth() const { return FDepth; }

  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  void SetSmoothingMode(bool Smooth) override;
  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawLine(THtPen* Pen, Single x1, Single y1, Single x2, Single y2) override;
  void FillEllipse(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawEllipse(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void FillRectangle(THtBrush* Brush, Single X, Single Y, Single w, Single h) override;
  void DrawRectangle(THtPen* Pen, Single X, Single Y, Single w, Single h) override;
  void RoundRect(THtPen* Pen, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void FillRoundRect(THtBrush* Brush, const TRectF& R, Single RadiusX, Single RadiusY) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  void DrawShadow(THtPath* Path, const THtShadowProps& Props) override;
  void BlurRect(const TRectF& R, THtPath* BorderPath, Single BlurRadius) override;
  void FillImage(const TRectF& R, THtImage* Image, Single OriginDeltaX, Single OriginDeltaY,
                 TElementBackground* Background, Single Opacity, Single Radius) override;
  void MatrixTransform(const THtCustomMatrix* M, bool Add) override;
  void DrawLink(const TRectF& R, const String& Href, bool IsAnchor) override;
  void BeginLink(const String& Href, const String& Title) override;
  void EndLink() override;
  THtTextObject* CreateTextObject(const String& s, THtFont* Font, const THtTextStyle& TextStyle, const TRectF& R,
                                  Integer AFirstChar, Integer ALength) override;
  void DrawTextObject(THtTextObject* TextObject, const TRectF& R, THtFont* Font) override;

  using THtCanvas::DrawRectangle;
  using THtCanvas::FillRectangle;

 private:
  // Nested calls (a shape's default turning into a path) are not logged.
  Integer FInner = 0;
  Integer FDepth = 0;
  void Add(const std::string& Line);
  template <class F>
  void Inner(F f) {
    ++FInner;
    try {
      f();
    } catch (...) {
      --FInner;
      throw;
    }
    --FInner;
  }
};

// A text object that records its text, styles and colours.
class TLogTextObject : public THtTextObject {
  VM_CLASS(TLogTextObject, THtTextObject)
 public:
  String Text;
  std::vector<std::string> Ranges;
  void SetColor(Cardinal Color, Integer FirstChar, Integer Length) override;
  void SetStyle(THtFontStyles Style, Integer FirstChar, Integer Length, Cardinal AUnderlineColor,
                TCSSTextDecorationStyle AUnderlineStyle) override;
  void SetAlignment(THAlign) override {}
};

struct TLogCanvasMeta : TTestCanvasMetaOf<TLogCanvas> {
  using TTestCanvasMetaOf::TTestCanvasMetaOf;
  THtCanvasFlags GetFlags() const override { return TLogCanvas::Flags; }
};
