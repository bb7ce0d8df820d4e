// Font style flags shared by the CSS engine, the drawing layer and the font engine.
#pragma once

#include "rtl/types.h"

// Bits 0 to 5 in this order; recorded drawing streams store the set as one byte.
enum THtFontStyle : uint8_t { hfsBold, hfsItalic, hfsUnderline, hfsStrikeOut, hfsLight, hfsUltraLight };
using THtFontStyles = TSet<THtFontStyle, 8>;

inline Byte FontStylesToByte(const THtFontStyles& s) { return static_cast<Byte>(s.AsBits()); }
inline THtFontStyles ByteToFontStyles(Byte b) { return THtFontStyles::FromBits(b & 0x3F); }
