// The GDI+-role canvas's fonts: a family, height and style realised as a GDI+
// font with the metrics layout reads, the one measuring surface of the process,
// and the collections of fonts documents bring.
#pragma once

#include <memory>

#include "draw/font.h"
#include "draw/fontcollection.h"
#include "gdiplus/gdiplus.h"

class TStringList;
class TStream;

class THtFontGP : public THtFont {
  VM_CLASS(THtFontGP, THtFont)
 public:
  // Raises Exception "Invalid font parameter" when neither the family nor
  // "Arial" gives a font.
  THtFontGP(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
  ~THtFontGP() override;
  // A new scale empties the width cache.
  void SetScale(Single Value) override;
  void SetOpacity(Single Value) override;
  // Underline alone does not realise the font again (the canvas draws it).
  void SetStyle(THtFontStyles Value) override;
  void SetColor(Cardinal Value) override;
  // The em height of the face in design units; false without a face.
  bool GetEmSize(Single& vSize) const;

  std::unique_ptr<GpFont> Font;
  // The text colour with the opacity applied.
  GpSolidBrush Brush{0xFF000000};

 private:
  void RealizeFont();
  void UpdateBrush();
};

// The measuring surface: a graphics over a 1 x 1 bitmap, the measuring format
// (also the model of every canvas's drawing format) and its one character range.
class TGPMeasure : public TObject {
  VM_CLASS(TGPMeasure, TObject)
 public:
  TGPMeasure();
  ~TGPMeasure() override;
  // 0 is ignored; the graphics is scaled by the new value.
  virtual void SetScale(Single s);
  // The width of the first Length characters of Text in Font; false when the
  // measurement failed.
  virtual bool Measure(const String& Text, const GpFont& Font, Single& Width);
  Single Scale() const { return fScale; }

  Single fScale = 0;
  std::unique_ptr<GpImage> B;
  std::unique_ptr<GpGraphics> G;
  GpStringFormat SF;
  std::vector<GpRegion> regions;
  GpCharacterRange CR{0, 1};
};

// The measuring object, made on first use by GPMeasureFactory when set (else a
// TGPMeasure) and freed by FinalizeCanvasGP.
TGPMeasure* GetMeasure();
extern TGPMeasure* (*GPMeasureFactory)();
// Frees the measuring object and the scratch bitmap of the realisation.
void FreeGPMeasure();

class TGPPrivateFonts : public TObject {
  VM_CLASS(TGPPrivateFonts, TObject)
 public:
  TGPPrivateFonts();
  ~TGPPrivateFonts() override;
  // Nothing for a name added before (letter case ignored).
  void AddFont(const String& FontName, const String& FontUrl);
  // The whole stream from position 0.
  void AddFontData(const String& FontName, TStream* FontData);
  // The family of that name among the fonts added under the name; nil otherwise.
  std::unique_ptr<GpFontFamily> GetFont(const String& FontName) const;

  std::unique_ptr<TStringList> FontNames;  // lower case
  GpFontCollection Fonts;
};

class THtGPFontCollection : public THtFontCollection {
  VM_CLASS(THtGPFontCollection, THtFontCollection)
 public:
  using THtFontCollection::THtFontCollection;
  ~THtGPFontCollection() override;
  void AddFontFile(const String& AName, const String& AFileName) override;
  void AddFontStream(const String& AName, TStream* AStream) override;
  TGPPrivateFonts* PrivateFonts() const { return FPrivateFonts.get(); }

 private:
  std::unique_ptr<TGPPrivateFonts> FPrivateFonts;
};
