// Small companions of the default canvas: its prepared text lines and the
// one-entry cache of the last blurred shadow.
#pragma once

#include <vector>

#include "d2d/dwrite.h"
#include "draw/textruns.h"

class THtCanvasDX;

// An underlined range of a text object: first character (1-based), length,
// colour and style.
struct THtUnderlineRec {
  Integer ustart = 0, ulength = 0;
  Cardinal ucolor = 0;
  TCSSTextDecorationStyle ustyle = tsSolid;
};

// A line prepared by THtCanvasDX.CreateTextObject: its layout and the underlines
// the canvas draws itself.
class THtTextObjectDX : public THtTextObject {
  VM_CLASS(THtTextObjectDX, THtTextObject)
 public:
  // A solid brush of the colour becomes the range's drawing effect.
  void SetColor(Cardinal AColor, Integer AFirstChar, Integer ALength) override;
  // Weight, slant and strike-through of the range; an underline is recorded,
  // joined to the last one when it continues it in the same colour.
  void SetStyle(THtFontStyles Style, Integer FirstChar, Integer ALength, Cardinal AUnderlineColor,
                TCSSTextDecorationStyle AUnderlineStyle) override;
  // Only justification changes the layout.
  void SetAlignment(THAlign Align) override;

  IPtr<IDWriteTextLayout> Layout;
  Cardinal TextLength = 0;
  std::vector<THtUnderlineRec> Underlines;
  THtCanvasDX* Owner = nullptr;
  THtTextStyle TextStyle;
};

// The last blurred box shadow of a canvas, reused while the request matches.
class TDXBlurCache : public TObject {
  VM_CLASS(TDXBlurCache, TObject)
 public:
  // True when the cached shadow serves the request (radius and small sizes within
  // half a pixel); otherwise stores the request and answers false, and the caller
  // rebuilds the bitmaps.
  bool Same(Integer AMaxBorderRadius, Single ARadius, Cardinal AColor, bool ASmall, Single AW, Single AH);

  IPtr<ID2D1BitmapBrush> BR, BT;  // one-pixel slices for stretching the straight edges
  IPtr<ID2D1Bitmap> BA;           // the blurred shadow
  Integer MaxBorderRadius = 0;
  Single Radius = 0;
  Cardinal Color = 0;
  bool Small = false;
  Single W = 0, H = 0;
};
