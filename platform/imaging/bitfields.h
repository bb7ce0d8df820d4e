// One colour channel of a device-independent bitmap's bit-field layout.
#pragma once

#include <algorithm>
#include <bit>

#include "rtl/types.h"

// Widened to 8 bits by repeating its bits (as 5 bits abcde become abcdeabc),
// narrower ones cut to their top 8.
struct TBitFieldChannel {
  Cardinal Mask = 0;
  int Shift = 0;
  int Bits = 0;
  explicit TBitFieldChannel(Cardinal AMask) : Mask(AMask) {
    if (!Mask) return;
    Shift = std::countr_zero(Mask);
    Bits = std::popcount(Mask >> Shift);
  }
  Cardinal Get(Cardinal v, Cardinal Absent) const {
    if (!Mask) return Absent;
    const Cardinal x = std::min<Cardinal>((v & Mask) >> Shift, Cardinal((UInt64(1) << Bits) - 1));
    if (Bits >= 8) return x >> (Bits - 8);
    Cardinal r = 0;
    for (int s = 8 - Bits; s > -Bits; s -= Bits) r |= s >= 0 ? x << s : x >> -s;
    return r & 0xFF;
  }
};
