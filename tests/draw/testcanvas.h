// A canvas for the tests: the abstract operations over a Cairo image surface,
// installed families from fontconfig, and a log of the calls it gets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "gdi/raster.h"

// An image of the test canvas: the encoded bytes in a byte stream, PNG decoded
// (other formats are kept but not decoded).
class TTestImage : public THtImage {
  VM_CLASS(TTestImage, THtImage)
 public:
  TTestImage() = default;
  TStream* GetStream() const override { return FStream.get(); }
  void LoadFromBytes(const TBytes& Bytes, bool AFlag = false) override;
  TRasterSurface* Surface() const { return FSurface.get(); }

 private:
  std::unique_ptr<TStream> FStream;
  IPtr<TRasterSurface> FSurface;
};

// A font of the test canvas: ascent, descent and line height from Cairo.
class TTestFont : public THtFont {
  VM_CLASS(TTestFont, THtFont)
 public:
  TTestFont(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
};

class TTestCanvas : public THtCanvas {
  VM_CLASS(TTestCanvas, THtCanvas)
 public:
  explicit TTestCanvas(Integer AWidth = 200, Integer AHeight = 200);
  ~TTestCanvas() override;

  void DrawPath(THtPen* Pen, THtPath* Path) override;
  void FillPath(THtBrush* Brush, THtPath* Path) override;
  void DrawString(const String& s, const TRectF& R, THtFont* Font, const THtTextStyle& TextStyle,
                  Integer AFirstChar, Integer ALength) override;
  void DrawImage(THtImage* Image, const TRectF& R, Single Opacity) override;
  // Clips live in the raster context's saved states.
  void SaveState() override;
  void RestoreState() override;
  void IntersectClip(const TRectF& R) override;
  void IntersectClip(THtPath* ClipPath) override;
  void BeginScene(const THtCanvasScene& AScene) override;

  // The calls received, one line each ("DrawImage 10,0,40,30" ...).
  std::vector<std::string> Log;
  // Copies of the paths drawn and filled, in order.
  std::vector<std::unique_ptr<THtPath>> Paths;
  // The rectangles DrawImage was given.
  std::vector<TRectF> Images;
  TRasterSurface* Surface() const { return FSurface.get(); }
  // ARGB of a pixel of the surface.
  Cardinal Pixel(Integer X, Integer Y) const;
  void ClearSurface();

  // Installed families through fontconfig.
  static void ListFamilies(std::vector<String>& Families);

 private:
  void SetMatrix() const;
  static void ReplayPath(THtPath* Path, TRasterPath& Out);
  IPtr<TRasterSurface> FSurface;
  std::unique_ptr<TRasterContext> FContext;
  Integer FSaved = 0;  // context states saved by SaveState
};

// The class-level abstract operations of the test canvases.
THtStringList* TestCanvasAllFonts();
void TestCanvasGetFonts(TStrings* List);
Single TestCanvasMeasureString(const String& s, THtFont* Font, Integer AFirstChar, Integer ALength);

// The canvas class of a test canvas T.
template <class T>
struct TTestCanvasMetaOf : THtCanvasMeta::Impl<T> {
  using THtCanvasMeta::Impl<T>::Impl;
  THtStringList* AllFonts() const override { return TestCanvasAllFonts(); }
  void GetFonts(TStrings* List) const override { TestCanvasGetFonts(List); }
  Single MeasureString(const String& s, THtFont* Font, const THtTextStyle&, Single, Integer AFirstChar,
                       Integer ALength) const override {
    return TestCanvasMeasureString(s, Font, AFirstChar, ALength);
  }
  THtImageClass ImageClass() const override { return &TTestImage::ClassInfo(); }
  THtFontClass FontClass() const override { return &TTestFont::ClassInfo(); }
};
using TTestCanvasMeta = TTestCanvasMetaOf<TTestCanvas>;
