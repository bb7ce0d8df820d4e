// Device contexts, window handles and the block transfers of the GDI role.
//
// A device context (HDC) is a Cairo context in disguise: its target is the
// surface and its current translation the origin. A VCL canvas hands out its
// context as its Handle; a raster surface gets one from CreateSurfaceDC. Window
// handles are the window layer's numbers; that layer tells this one which GTK
// widget stands behind a handle (SetWindowWidgetResolver).
#pragma once

#include "gdi/raster.h"

using HWND = NativeUInt;
struct HDC__;
using HDC = HDC__*;
using RECT = TRect;

inline constexpr Cardinal SRCCOPY = 0x00CC0020;
inline constexpr Byte AC_SRC_OVER = 0x00;
inline constexpr Byte AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
  Byte BlendOp = AC_SRC_OVER;
  Byte BlendFlags = 0;
  Byte SourceConstantAlpha = 255;
  Byte AlphaFormat = 0;
};

inline HDC DCFromCairo(Pointer Cairo) { return static_cast<HDC>(Cairo); }
inline Pointer CairoFromDC(HDC DC) { return DC; }

// A device context drawing on a surface, origin at its top left; DeleteDC frees it.
HDC CreateSurfaceDC(TRasterSurface* Surface);
bool DeleteDC(HDC DC);
// The device context's origin on its surface, in pixels.
TPoint DCOrigin(HDC DC);

// Copies W x H pixels from (XSrc, YSrc) of Src to (X, Y) of Dest, alpha included.
// Only SRCCOPY is known; false for a nil context or another operation.
bool BitBlt(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Cardinal Rop);
// Copies the source rectangle stretched into the destination one (SRCCOPY only).
bool StretchBlt(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Integer WSrc,
                Integer HSrc, Cardinal Rop);
// Blends the source rectangle over the destination one, stretched: constant
// alpha, and the source's own (premultiplied) alpha with AC_SRC_ALPHA.
bool AlphaBlend(HDC Dest, Integer X, Integer Y, Integer W, Integer H, HDC Src, Integer XSrc, Integer YSrc, Integer WSrc,
                Integer HSrc, const BLENDFUNCTION& Blend);

// The window whose paint a device context belongs to (0 when none).
HWND WindowFromDC(HDC DC);
void SetDCWindow(HDC DC, HWND Window);

// The GTK widget behind a window handle, as the window layer answers it.
using TWindowWidgetResolver = Pointer (*)(HWND Window);
void SetWindowWidgetResolver(TWindowWidgetResolver Resolver);
Pointer WindowWidget(HWND Window);
