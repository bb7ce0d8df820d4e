// Fonts of GDI-role device contexts over the text layer: a logical font picked
// into a context answers its face name, text metrics, em square and text
// extents as GDI reports them, in the context's logical units.
//
// Metrics are found at the device size (the character height times the scale
// of the world transform) and rounded there, halves away from zero: ascent and
// descent from the face's ascent and descent (OS/2 Windows values, or the
// typographic ones when the face asks for them), the external leading from its
// line gap. Extents add each glyph's advance rounded to whole device pixels, as
// a hinted GDI font lays text out.
#pragma once

#include "gdi/gdipaths.h"
#include "rtl/floattext.h"  // MulDiv

class TRasterFontSet;

struct LOGFONTW {
  // Negative: the character (em) height; positive: the cell height; logical units.
  Integer lfHeight = 0;
  Integer lfWeight = 400;
  bool lfItalic = false;
  bool lfUnderline = false;
  bool lfStrikeOut = false;
  String lfFaceName;
};

struct HFONT__;
using HFONT = HFONT__*;

inline constexpr Byte TMPF_FIXED_PITCH = 0x01;  // set for variable pitch

struct TEXTMETRICW {
  Integer tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0;
  Integer tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
  Byte tmItalic = 0, tmUnderlined = 0, tmStruckOut = 0, tmPitchAndFamily = 0;
};

struct OUTLINETEXTMETRICW {
  Cardinal otmSize = 0;
  TEXTMETRICW otmTextMetrics;
  Cardinal otmEMSquare = 0;
  Integer otmAscent = 0, otmDescent = 0;
};

// Set is the set of faces to match in (nil: the installed fonts).
HFONT CreateFontIndirectW(const LOGFONTW& Font, TRasterFontSet* Set = nullptr);
// Picks a font into the context; answers the one it held (nil at first).
HFONT SelectFont(HDC DC, HFONT Font);
const LOGFONTW* FontLogFont(HFONT Font);
bool DeleteObject(HFONT Font);

// The family of the face in use, with the terminating null when it fits; the
// number of characters copied. A family that is installed (or stood in for by
// a metric-compatible face) keeps its name; another gets the substitute's.
Integer GetTextFaceW(HDC DC, Integer Count, Char* Face);
bool GetTextMetricsW(HDC DC, TEXTMETRICW& Metrics);
// 0 when Size is too small for the structure or no font is picked.
Cardinal GetOutlineTextMetricsW(HDC DC, Cardinal Size, OUTLINETEXTMETRICW* Metrics);
bool GetTextExtentPoint32W(HDC DC, const Char* Text, Integer Count, TSize& Size);
