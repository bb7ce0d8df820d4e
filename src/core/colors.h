// Colour values and their text forms.
//
// A colour is a 32-bit ARGB value: alpha in bits 24..31 (FF opaque), then red,
// green and blue. Values with a meaning of their own:
//   FF000000  opaque black, also the value of an empty colour text
//   00FFFFFF  "transparent"
//   1FFFFFFF  "none": no colour
//   00000001  the text is not a valid colour
//   0         "not found" inside the name lookups
#pragma once

#include "rtl/types.h"

constexpr Cardinal clHtBlack = 0xFF000000u;
constexpr Cardinal clHtTransparent = 0x00FFFFFFu;
constexpr Cardinal clHtNone = 0x1FFFFFFFu;
constexpr Cardinal clHtInvalid = 0x00000001u;

// An entry of the built-in colour tables: a lower-case name and its value.
struct TColorPair {
  String Name;
  Cardinal Value;
};

// Turns a system colour index (the platform's numbering: 5 window, 8 window text,
// 15 button face, ...) into an ARGB colour. One process-wide procedure answers
// every system colour name; the GUI installs one that follows its visual style.
using TThemeColorProc = Cardinal (*)(Integer SysColor);

// The platform colour (0x00BBGGRR) of a system colour index from the fixed default
// desktop scheme; 0 for an index the scheme does not have.
Cardinal DefaultSysColor(Integer SysColor);
// The default theme procedure: DefaultSysColor with red and blue exchanged, alpha FF.
Cardinal DefaultThemeColor(Integer SysColor);
// Installs the theme procedure (nil reinstalls the default); the last one installed
// answers every later lookup.
void SetThemeColorProc(TThemeColorProc AProc);
TThemeColorProc ThemeColorProc();

// The colour of a colour text: "", "transparent", "none", "#rgb", "#rgba",
// "#rrggbb", "#rrggbbaa", "rgba(...)", a colour name, a system colour name, or bare
// hexadecimal digits. Nothing raises: malformed text gives 00000001.
Cardinal ParseColor(const String& S);
// The same for style sheets: no "rgba(" form, the eight-digit form is "#aarrggbb",
// and IsSystemColor tells that a system colour name matched.
Cardinal ParseCSSColor(const String& S, bool& IsSystemColor);
// "rgba(r, g, b, a)" or "rgba(colour, a)"; a missing alpha reads as 0.
Cardinal ParseRGBA(const String& S);
// Opaque colour of a colour name (ASCII case ignored), 0 when S is not one.
Cardinal FindNamedColor(const String& S);
// The theme procedure's colour for a system colour name (ASCII case ignored), 0 when
// S is not one.
Cardinal FindSystemColor(const String& S);
// "#rrggbb" for an opaque colour, else "#rrggbbaa"; lower-case digits.
String ColorToHTML(Cardinal C);
// The six lower-case digits of red, green and blue.
String ColorToHex(Cardinal C);
