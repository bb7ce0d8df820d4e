// Helpers the back ends use on 32-bit VCL bitmaps: colours of the platform as
// ARGB, premultiplied fills, alpha setters, row and column copies and mirrors,
// and the Gaussian blurs of rectangles and box shadows.
#pragma once

#include "rtl/types.h"

class TBitmap;
class TObject;
struct TBlurKernel;

inline Cardinal MakeARGB(Byte A, Integer R, Integer G, Integer B) {
  return Cardinal(A) << 24 | Cardinal(R & 255) << 16 | Cardinal(G & 255) << 8 | Cardinal(B & 255);
}
// A non-negative platform colour (0x00BBGGRR) as opaque ARGB.
inline Cardinal ColorRefToARGB(Cardinal C) { return MakeARGB(255, C & 255, (C >> 8) & 255, (C >> 16) & 255); }
// Opaque ARGB of a platform colour; system colours through the theme's table.
// Control is not consulted.
Cardinal StyledColorToARGB(TObject* Control, Integer Color);

// A new 32-bit bitmap (each side set only when above 0), filled with Color when
// it is not 0; the caller owns it.
TBitmap* CreateBitmap32(Integer Width, Integer Height, Cardinal Color);
// Fills rows Top .. Bottom - 1 and columns Left .. Right - 1 of R, clipped to the
// bitmap, with the ARGB colour premultiplied by its alpha.
void FillBitmapRect(TBitmap* Bitmap, const TRect& R, Cardinal Color);
void SetBitmapAlpha(TBitmap* Bitmap, Byte A);
// Alpha A for every pixel whose colour bytes differ from Key's low 24 bits.
void SetBitmapAlphaExceptColor(TBitmap* Bitmap, Byte A, Cardinal Key);
// Rows Top .. Bottom and columns Left .. Right (inclusive, clipped) get
// Data[Offset + (x - Left)]; Data holds DataCount pixels, beyond which nothing is read.
void FillBitmapRectFromRow(TBitmap* Bitmap, Integer Top, Integer Bottom, const Cardinal* Data, Integer DataCount,
                           Integer Left, Integer Right, Integer Offset);
// Row y of Top .. Bottom, columns Left .. Right (inclusive, clipped), is filled
// with Data[Offset + (y - Top)].
void FillBitmapRectFromColumn(TBitmap* Bitmap, Integer Left, Integer Right, Integer Top, Integer Bottom,
                              Integer Offset, const Cardinal* Data, Integer DataCount);
// Rows of R copied upside down from row DestTop on.
void MirrorBitmapRows(TBitmap* Bitmap, const TRect& R, Integer DestTop);
// Columns of R copied right to left from column DestLeft on.
void MirrorBitmapColumns(TBitmap* Bitmap, const TRect& R, Integer DestLeft);
// One separable Gaussian blur of R (inclusive), rows Inner.Top .. Inner.Bottom and
// columns Inner.Left .. Inner.Right left alone (-1 everywhere for none).
void BlurBitmapRect(TBitmap* Bitmap, const TBlurKernel& Kernel, const TRect& R, const TRect& Inner);
// Blurs the area of a shape with rectangle R (Right and Bottom exclusive): the box
// shadow blur (one corner blurred, the others mirrored, the edges filled from one
// blurred cross-section). A plain blur of R passes Color 0, CornerRadius 10000 and
// SameCorners true. Radii of 1000 or more are taken as 999.
// The area a backdrop blur of R reads and writes: R rounded and grown by twice
// the radius (held to 0 .. 100, beyond which nothing more is seen), cut to the
// clip grown as much. False when nothing is left or R or the radius is not
// finite; Radius becomes the radius used.
bool BackdropBlurArea(const TRectF& R, const TRect& Clip, Single& Radius, TRect& Area);
void BlurBitmap(TBitmap* Bitmap, const TRect& R, Single Radius, Cardinal Color, Integer CornerRadius,
                bool SameCorners);
