// Coarse writing-direction classes of UTF-16 units, by which text is cut into runs
// of one direction.
#pragma once

#include "rtl/types.h"

enum THtTextRunBidi : uint8_t { bdLTR, bdNeutral, bdWeakLRT, bdRTL };

// Hebrew and Arabic (with their presentation forms) are right-to-left, digits weak,
// ASCII punctuation and everything above U+2000 neutral, the rest left-to-right.
THtTextRunBidi GetCharBidi(Char c);
// Rule L4: a character with the Bidi_Mirrored property is drawn mirrored in
// right-to-left text. True when c has it.
bool IsBidiMirrored(Char c);
// The character that mirrors c: its pair ("(" for ")"), else c itself, also for
// a mirrored character without a pair (U+221A), whose form only a font can give.
Char BidiMirror(Char c);
// True for the Arabic combining marks U+064B..U+0653.
inline bool IsArabicMark(Char c) { return c >= 0x064B && c <= 0x0653; }
