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

#include <functional>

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

// ---- Text output -----------------------------------------------------------------------

inline constexpr Cardinal ETO_RTLREADING = 0x80, ETO_GLYPH_INDEX = 0x10;
inline constexpr Cardinal DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_NOPREFIX = 0x800;
inline constexpr Cardinal DT_END_ELLIPSIS = 0x8000, DT_RTLREADING = 0x20000;
inline constexpr Cardinal CLR_INVALID = 0xFFFFFFFF;

// The colour text is drawn in (0x00BBGGRR); answers the previous one, CLR_INVALID
// for a context without state.
Cardinal SetTextColor(HDC DC, Cardinal Color);
// One line of text in the picked font with its top left at (X, Y) (logical), in
// the text colour on a clear background; each glyph's advance is rounded to whole
// device pixels as in GetTextExtentPoint32W. ETO_RTLREADING lays it out right to
// left. Dx, when given, holds each character's advance in logical units (the
// characters of a ligature or other cluster share their sum). Rect and clipping
// are not supported (nil).
bool ExtTextOutW(HDC DC, Integer X, Integer Y, Cardinal Options, const RECT* Rect, const Char* Text, Cardinal Count,
                 const Integer* Dx);
// With ETO_GLYPH_INDEX, Text holds Count glyph indices of the picked font's own
// face drawn as they are (glyph 0 included), each followed by its advance in Dx
// (logical units; nil: the glyphs' own advances).
// One line (DT_SINGLELINE, DT_NOPREFIX and DT_NOCLIP are taken as set) at Rect's
// top left; DT_END_ELLIPSIS ends a line wider than Rect in "…", DT_RTLREADING lays
// it out right to left. Answers the line height, 0 on failure.
Integer DrawTextExW(HDC DC, const Char* Text, Integer Count, RECT& Rect, Cardinal Format, Pointer Params);
Integer DrawTextW(HDC DC, const Char* Text, Integer Count, RECT& Rect, Cardinal Format);

inline constexpr Cardinal GCP_USEKERNING = 0x8, GCP_LIGATE = 0x20, GCP_JUSTIFY = 0x10000;
// Glyph indices are 16-bit, as GDI's.
struct GCP_RESULTSW {
  Cardinal lStructSize = sizeof(GCP_RESULTSW);
  Char* lpOutString = nullptr;
  Cardinal* lpOrder = nullptr;
  Integer* lpDx = nullptr;
  Integer* lpCaretPos = nullptr;
  Byte* lpClass = nullptr;
  Char* lpGlyphs = nullptr;
  Cardinal nGlyphs = 0;  // in: the arrays' size; out: the glyphs written
  Integer nMaxFit = 0;
};
// The picked font's glyphs for Text, shaped in its own face with kerning and
// ligatures (no other font stands in: a character the face lacks gets glyph 0),
// in visual order, each advance rounded to whole device pixels and given in
// logical units. At most nGlyphs are written. Without lpGlyphs, lpDx receives
// the advances per character (a cluster's on its first character, 0 on the rest),
// as ExtTextOutW takes them with the text. Answers the extent (width in the
// low, height in the high 16 bits), 0 on failure. MaxExtent and Flags are not used.
Cardinal GetCharacterPlacementW(HDC DC, const Char* Text, Integer Count, Integer MaxExtent, GCP_RESULTSW& Results,
                                Cardinal Flags);

// ---- Private fonts ------------------------------------------------------------------------

// Fonts added here are matched before the installed ones by every font made
// without a set of its own, for the rest of the process.
inline constexpr Cardinal FR_PRIVATE = 0x10;
// The fonts of a file; the number added, 0 when it holds none (error set).
Integer AddFontResourceExW(const Char* FileName, Cardinal Flags, Pointer Reserved);
// The fonts held in memory (copied); a handle, nil when the bytes are no font
// (error ERROR_INVALID_DATA). Such fonts are not enumerated. Bytes added before
// are not added again (the earlier handle is answered).
Pointer AddFontMemResourceEx(const void* Data, Cardinal Size, Pointer Reserved, Cardinal* NumFonts);
// Removes fonts added from memory; false for a handle that is not one.
bool RemoveFontMemResourceEx(Pointer Handle);

// ---- Font enumeration --------------------------------------------------------------------

inline constexpr Cardinal RASTER_FONTTYPE = 0x1, TRUETYPE_FONTTYPE = 0x4;
// Called once a family with its logical font, metrics (zero here) and type; false stops.
using FONTENUMPROCW = std::function<bool(const LOGFONTW& Font, const TEXTMETRICW& Metrics, Cardinal FontType)>;
// The installed families (fontconfig's), each once, in name order; Face limits it
// to that family. Families without scalable outlines come as raster fonts. The
// last answer of Proc (1 when it was not called).
Integer EnumFontsW(HDC DC, const Char* Face, const FONTENUMPROCW& Proc);
