// The Standard encoding of PostScript fonts: glyph names by code, empty for the
// codes it leaves unused.
#pragma once

#include "rtl/types.h"

extern const StringView StandardEncodingNames[256];
