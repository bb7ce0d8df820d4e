// Pens, brushes and drawing of GDI-role device contexts: GDI's pixel rules over
// the raster core. Drawing is aliased; an integer device coordinate names the
// pixel whose centre it is; FillRect and path fills leave out the right and
// bottom edges; a geometric pen's outline runs between the two end points.
#pragma once

#include "gdi/gdipaths.h"

class TRasterSurface;

using COLORREF = Cardinal;  // 0x00BBGGRR
inline constexpr COLORREF CLR_NONE = 0x1FFFFFFF;

inline constexpr Cardinal PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
                          PS_USERSTYLE = 7;
inline constexpr Cardinal PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200;
inline constexpr Cardinal PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000;
inline constexpr Cardinal PS_GEOMETRIC = 0x10000;
inline constexpr Cardinal BS_SOLID = 0, BS_NULL = 1, BS_PATTERN = 3;

struct LOGBRUSH {
  Cardinal lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  NativeUInt lbHatch = 0;
};

struct HPEN__;
struct HBRUSH__;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;

// A geometric pen of the style, cap and join bits; Width in logical units. With
// PS_USERSTYLE the StyleCount entries are the dash and gap lengths in logical
// units (none, or all zero: a solid line).
HPEN ExtCreatePen(Cardinal Style, Cardinal Width, const LOGBRUSH& Brush, Cardinal StyleCount,
                  const Cardinal* StyleEntries);
HBRUSH CreateSolidBrush(COLORREF Color);
// A brush tiling the picture's pixels (kept with the brush) at their own size in
// device pixels, from the context's brush origin.
HBRUSH CreatePatternBrush(TRasterSurface* Picture);
// The device point where pattern tiles start; Old (may be nil) gets the last one.
bool SetBrushOrgEx(HDC DC, Integer X, Integer Y, TPoint* Old);
// The brush of no colour (fills nothing).
HBRUSH NullBrush();
// Pick into the context; answer the one held before (nil at first).
HPEN SelectPen(HDC DC, HPEN Pen);
HBRUSH SelectBrush(HDC DC, HBRUSH Brush);
bool DeleteObject(HPEN Pen);
bool DeleteObject(HBRUSH Brush);

// Fills the logical rectangle with the brush (right and bottom edges left out).
bool FillRect(HDC DC, const RECT& R, HBRUSH Brush);
// Fills the ended path with the selected brush by the fill mode; the path is used up.
bool FillPath(HDC DC);
// Strokes the ended path with the selected pen; the path is used up.
bool StrokePath(HDC DC);

struct TRIVERTEX {
  Integer x = 0, y = 0;
  uint16_t Red = 0, Green = 0, Blue = 0, Alpha = 0;
};
struct GRADIENT_RECT {
  Cardinal UpperLeft = 0, LowerRight = 0;
};
inline constexpr Cardinal GRADIENT_FILL_RECT_H = 0;
inline constexpr Cardinal GRADIENT_FILL_RECT_V = 1;

// Each rectangle between two vertices (logical) shades from the first vertex's
// colour to the second's, left to right (H) or top to bottom (V).
bool GradientFill(HDC DC, const TRIVERTEX* Vertices, Cardinal VertexCount, const GRADIENT_RECT* Rects,
                  Cardinal RectCount, Cardinal Mode);
