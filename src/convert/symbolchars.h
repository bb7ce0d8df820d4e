// Symbol- and Wingdings-font codes as Unicode characters, for the readers of documents that
// write with those fonts.
#pragma once

#include "rtl/sysutils.h"

// A single-byte code (20..FF) or its private-use form (F020..F0FF); every code the
// font's table does not map comes back unchanged.
Char SymbolCharToUnicode(Char ACode);
// The same for the Wingdings font: a code point, which may lie beyond the 16-bit
// plane; codes the table does not map come back unchanged.
Integer WingdingsCharToUnicode(Char ACode);

