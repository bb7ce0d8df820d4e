// What the word-processing readers share: Symbol- and Wingdings-font codes as Unicode characters
// and Word's number formats as CSS list types.
#pragma once

#include "rtl/sysutils.h"

// A single-byte code (20..FF) or its private-use form (F020..F0FF); every code the
// font's table does not map comes back unchanged.
Char SymbolCharToUnicode(Char ACode);
// The same for the Wingdings font: a code point, which may lie beyond the 16-bit
// plane; codes the table does not map come back unchanged.
Integer WingdingsCharToUnicode(Char ACode);

// A Word number-format code as a CSS list-style-type; codes without a list type give
// "none", never an empty text.
String WordNumberFormatToCSS(Integer AFormat);
