// The GDI-role canvas's font: a VCL font realised on a memory device context of
// its own, in advanced mode with the font's scale as world transform, where it
// measures and reads the metrics layout needs.
#pragma once

#include <memory>

#include "draw/font.h"
#include "gdi/gdifonts.h"
#include "vcl/graphics.h"

class THtFontGDI : public THtFont {
  VM_CLASS(THtFontGDI, THtFont)
 public:
  THtFontGDI(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
  ~THtFontGDI() override;
  // Raises ERangeError when the pixels per inch or the height leave 32 bits.
  void SetScale(Single x) override;
  void SetStyle(THtFontStyles Value) override;
  void SetColor(Cardinal Value) override;

  // Bold, italic and strike-out; the canvas draws the underline.
  static TFontStyles ToFontStyles(THtFontStyles Style);
  // Picks Font into FFontDC (made again after every change of Font).
  // Picks a logical font of F (Font when nil) into FFontDC; it becomes Handle.
  void SelectInto(const TFont* F = nullptr);
  // The logical font last picked into FFontDC.
  HFONT Handle() {
    if (!FHandle) SelectInto();
    return FHandle;
  }

  std::unique_ptr<TFont> Font;
  std::unique_ptr<TFont> EmSizeFont;
  HDC FFontDC = nullptr;
  Single emSquareScaleFactor = 1;

 protected:
  // Reads RealName and the metrics from the context.
  virtual void UpdateMetrics();
  // The set of faces fonts are matched in (nil: the installed fonts).
  virtual TRasterFontSet* FontSet() const { return nullptr; }

 private:
  HFONT FHandle = nullptr;
};
