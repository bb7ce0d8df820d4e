// Helpers the back ends use on 32-bit VCL bitmaps.
#pragma once

#include "rtl/types.h"

class TBitmap;

// A new 32-bit bitmap (each side set only when above 0), filled with Color when
// it is not 0; the caller owns it.
TBitmap* CreateBitmap32(Integer Width, Integer Height, Cardinal Color);
// Fills rows Top .. Bottom - 1 and columns Left .. Right - 1 of R, clipped to the
// bitmap, with the ARGB colour premultiplied by its alpha.
void FillBitmapRect(TBitmap* Bitmap, const TRect& R, Cardinal Color);
// Sets the alpha byte of every pixel whose red, green and blue differ from
// KeyColor (0xRRGGBB); pixels of the key colour keep theirs.
void SetBitmapAlphaExceptColor(TBitmap* Bitmap, Byte Alpha, Cardinal KeyColor);
