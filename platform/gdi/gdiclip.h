// Saved states, clip regions and device answers of GDI-role device contexts.
//
// SaveDC keeps the context's GDI state and its Cairo state (the clip) on a stack
// and answers the new level; RestoreDC goes back to a level (negative: counted
// from the top) and drops the levels above it. Clips are aliased: a pixel is in
// when its centre is.
#pragma once

#include "gdi/gdipaths.h"

inline constexpr Integer RGN_AND = 1;
inline constexpr Integer RGN_COPY = 5;
inline constexpr Integer NULLREGION = 1;
inline constexpr Integer SIMPLEREGION = 2;
inline constexpr Integer COMPLEXREGION = 3;
inline constexpr Integer ERROR_REGION = 0;  // GDI's ERROR result

inline constexpr Integer HORZSIZE = 4;
inline constexpr Integer VERTSIZE = 6;
inline constexpr Integer HORZRES = 8;
inline constexpr Integer VERTRES = 10;
inline constexpr Integer LOGPIXELSX = 88;
inline constexpr Integer LOGPIXELSY = 90;
inline constexpr Integer PHYSICALWIDTH = 110;
inline constexpr Integer PHYSICALHEIGHT = 111;
inline constexpr Integer SHADEBLENDCAPS = 120;
inline constexpr Integer SB_CONST_ALPHA = 0x01;
inline constexpr Integer SB_PIXEL_ALPHA = 0x02;

// 0 on failure.
Integer SaveDC(HDC DC);
bool RestoreDC(HDC DC, Integer SavedDC);

// The rectangle is logical (through the world transform).
Integer IntersectClipRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
// Clips with the ended path (which is used up); only RGN_AND and RGN_COPY.
bool SelectClipPath(HDC DC, Integer Mode);
// The region (device pixels) becomes the clip; nil removes the clip.
Integer SelectClipRgn(HDC DC, HRGN Rgn);
HRGN CreateRectRgn(Integer Left, Integer Top, Integer Right, Integer Bottom);

// Device answers: 96 pixels per inch, blending of constant and pixel alpha; the
// size of the surface in pixels and in millimetres at 96 per inch. A context given
// its own answers (a printer's) gives those instead.
Integer GetDeviceCaps(HDC DC, Integer Index);

// What a device context that is not a window or bitmap answers, e.g. a printer's
// page: resolution, printable area in device pixels and millimetres, paper width
// and height in device pixels.
struct TDeviceCapsInfo {
  Integer LogPixelsX = 96, LogPixelsY = 96;
  Integer HorzRes = 0, VertRes = 0;
  Integer HorzSize = 0, VertSize = 0;
  Integer PhysicalWidth = 0, PhysicalHeight = 0;
};
// Kept with the context until it is destroyed.
void SetDeviceCaps(HDC DC, const TDeviceCapsInfo& Caps);
