// Coarse writing-direction classes of UTF-16 units, by which text is cut into runs
// of one direction.
#pragma once

#include "rtl/types.h"

enum THtTextRunBidi : uint8_t { bdLTR, bdNeutral, bdWeakLRT, bdRTL };

// Hebrew and Arabic (with their presentation forms) are right-to-left, digits weak,
// ASCII punctuation and everything above U+2000 neutral, the rest left-to-right.
THtTextRunBidi GetCharBidi(Char c);
// True for the Arabic combining marks U+064B..U+0653.
inline bool IsArabicMark(Char c) { return c >= 0x064B && c <= 0x0653; }
