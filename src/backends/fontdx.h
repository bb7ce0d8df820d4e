// The default canvas's font: a request of family, height and style turned into
// a text format by the face-matching rules, with the metrics layout reads.
#pragma once

#include "d2d/dwrite.h"
#include "draw/font.h"

class THtFontDX : public THtFont {
  VM_CLASS(THtFontDX, THtFont)
 public:
  // Matches the face and reads its metrics; a zero height gives zero size,
  // height, ascent, descent and space width.
  THtFontDX(THtFontCollection* AOwner, const String& AFamily, Single AHeight, THtFontStyles AStyle);
  // Drawn strings kept in the font's format go with it.
  ~THtFontDX() override;

  IPtr<IDWriteTextFormat> Font;
  Single Underline = 0;  // from the baseline down to the underline's centre
  Single Strike = 0;     // strike-out position, positive above the baseline
  Single LineSpacing = 0;
  Integer UnderlineHeight = 1;
  bool IsTimes = false;
  // The layout that measures texts in the font, made on first use and given
  // each text in turn.
  TRasterTextLayout* MeasuringLayout();
  // The width of "i" in a layout of its own (measured when first asked).
  Single MinCharWidth() const override;

 private:
  void MatchFace();
  void ReadMetrics();
  std::unique_ptr<TRasterTextLayout> FMeasuring;
  mutable bool FMinCharWidthRead = false;
};
