// Path brackets, world transforms and regions of GDI-role device contexts.
//
// Each device context (a Cairo context, see devicecontext.h) carries a small GDI
// state of its own: graphics mode, world transform, arc direction, the current
// position and the path being recorded or last ended. Path points are kept as
// integer device coordinates, as GDI keeps them; curves stay Beziers until a
// region is made. Regions are sets of pixels: a pixel belongs to a region made
// from a path when its centre lies inside the path's outline, so the right and
// bottom edges of an integer rectangle are left out.
//
// Failed calls answer false (or 0) and leave an error code for GetLastError.
// Coordinates that are not finite or lie beyond +-2^27 are clamped before they
// become integers.
#pragma once

#include <cmath>
#include <vector>

#include "gdi/devicecontext.h"

inline constexpr Byte PT_CLOSEFIGURE = 0x01;
inline constexpr Byte PT_LINETO = 0x02;
inline constexpr Byte PT_BEZIERTO = 0x04;
inline constexpr Byte PT_MOVETO = 0x06;

inline constexpr Integer AD_COUNTERCLOCKWISE = 1;
inline constexpr Integer AD_CLOCKWISE = 2;
inline constexpr Integer GM_COMPATIBLE = 1;
inline constexpr Integer GM_ADVANCED = 2;
inline constexpr Cardinal MWT_IDENTITY = 1;
inline constexpr Cardinal MWT_LEFTMULTIPLY = 2;
inline constexpr Cardinal MWT_RIGHTMULTIPLY = 3;
inline constexpr Integer ALTERNATE = 1;
inline constexpr Integer WINDING = 2;

inline constexpr Cardinal ERROR_INVALID_PARAMETER = 87;
inline constexpr Cardinal ERROR_INVALID_DATA = 13;
inline constexpr Cardinal ERROR_CAN_NOT_COMPLETE = 1003;

struct XFORM {
  Single eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

// Every GDI object handle points at one of these; DeleteObject frees it.
struct TGdiObject {
  virtual ~TGdiObject() = default;
};
using HGDIOBJ = TGdiObject*;

// A region: the pixels whose centres lie inside closed polygons (device pixels).
struct HRGN__ : TGdiObject {
  struct TEdge {
    double X0, Y0, X1, Y1;
  };
  std::vector<TEdge> Edges;
  std::vector<std::vector<TRasterPoint>> Polys;  // the closed figures the edges come from
  bool Winding = false;
  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // bounds of the edges
  // Whether the point (device pixel coordinates) lies inside.
  bool Contains(double X, double Y) const;
};
using HRGN = HRGN__*;

bool DeleteObject(HGDIOBJ Obj);

Cardinal GetLastError();
void SetLastError(Cardinal Code);
// Raises EOSError for the last error code, with this layer's text for it.
[[noreturn]] void RaiseLastGdiError();

// A memory context on a private 1 x 1 surface (DC is only a hint; may be nil).
HDC CreateCompatibleDC(HDC DC);

// An integer from a double: NaN becomes 0, the rest is held to +-2^27 first.
// Inline: every recorded point passes here.
inline Integer GdiClampRound(double V) {
  constexpr double kLimit = 134217728.0;  // 2^27
  if (!(V > -kLimit)) return std::isnan(V) ? 0 : -134217728;
  if (V > kLimit) return 134217728;
  // Halves to even: adding and taking away 1.5 x 2^52 leaves an integer.
  constexpr double kMagic = 6755399441055744.0;
  const double r = V + kMagic;
  return Integer(r - kMagic);
}

Integer SetGraphicsMode(HDC DC, Integer Mode);
Integer GetGraphicsMode(HDC DC);
// Only in advanced mode.
bool SetWorldTransform(HDC DC, const XFORM& X);
bool GetWorldTransform(HDC DC, XFORM& X);
// Left multiply puts X before the current transform; right multiply after it.
bool ModifyWorldTransform(HDC DC, const XFORM* X, Cardinal Mode);
Integer SetArcDirection(HDC DC, Integer Direction);
Integer GetArcDirection(HDC DC);
Integer SetPolyFillMode(HDC DC, Integer Mode);
Integer GetPolyFillMode(HDC DC);

// The path bracket. BeginPath drops the previous path; EndPath keeps the
// recorded one for GetPath, PathToRegion and the path drawing calls.
bool BeginPath(HDC DC);
bool EndPath(HDC DC);
bool AbortPath(HDC DC);
bool CloseFigure(HDC DC);
// With Count 0 the number of points of the ended path; otherwise copies up to
// Count points (logical coordinates) and types; -1 when there is no ended path
// or Count is too small.
Integer GetPath(HDC DC, TPoint* Points, Byte* Types, Integer Count);
// A region of the ended path under the context's fill mode; the path is used up.
HRGN PathToRegion(HDC DC);
bool PtInRegion(HRGN Rgn, Integer X, Integer Y);

// Figures. Inside a bracket they are recorded; outside one they only move the
// current position (drawing comes with the pens of the canvas).
bool MoveToEx(HDC DC, Integer X, Integer Y, TPoint* Old);
bool LineTo(HDC DC, Integer X, Integer Y);
// Three points a segment, from the current position.
bool PolyBezierTo(HDC DC, const TPoint* Points, Integer Count);
// Replays points and types (PT_*); a Bezier needs three points in a row.
bool PolyDraw(HDC DC, const TPoint* Points, const Byte* Types, Integer Count);
// A line from the current position to the arc's start, then the arc of the
// circle; angles in degrees, counter-clockwise on the screen.
bool AngleArc(HDC DC, Integer X, Integer Y, Cardinal Radius, Single StartAngle, Single SweepAngle);
// The arc of the ellipse in the box from its crossing with the ray to
// (XR1, YR1) to that with (XR2, YR2), in the arc direction; joined by a line
// from the current position; equal rays make the whole ellipse.
bool ArcTo(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer XR1, Integer YR1, Integer XR2,
           Integer YR2);
// A closed figure of the box's corners.
bool Rectangle(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom);
// A closed figure with corner ellipses of W x H.
bool RoundRect(HDC DC, Integer Left, Integer Top, Integer Right, Integer Bottom, Integer W, Integer H);
