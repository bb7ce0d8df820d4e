// Character codes of the Symbol font to the Unicode characters with the same glyph.
#pragma once

#include "rtl/sysutils.h"

// A single-byte code (20..FF) or its private-use form (F020..F0FF); every code the
// font's table does not map comes back unchanged.
Char SymbolCharToUnicode(Char ACode);
