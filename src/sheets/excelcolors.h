// Spreadsheet colour lookups shared by the XLS and XLSX readers: the default
// palette by colour index, the tint of theme colours, and colour and font texts
// made safe for a style sheet.
#pragma once

#include "rtl/types.h"

// Opaque ARGB of a palette index (0-7 repeat 8-15); 0 for 64 and above.
Cardinal DefaultPaletteColor(Integer Index);
// "#rrggbb", empty for an index without a colour.
String DefaultPaletteColorText(Integer Index);
// A colour text lightened (tint > 0) or darkened (tint < 0) in HLS.
String ExcelTint(const String& ColorText, Double Tint);
// "#" and the last six characters of an ARGB hex value; empty when those are not
// hex digits.
String ExcelRGBText(const String& ARGB);
// Text as a single-quoted CSS string that cannot end its rule, declaration or
// style element.
String ExcelCSSString(StringView Text);
// True for a plain CSS keyword or number (letters, digits, ".", "-", "#").
bool IsPlainCSSWord(StringView Text);
