// Small companions of the default canvas: the one-entry cache of the last
// blurred shadow.
#pragma once

#include "d2d/d2d1.h"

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
