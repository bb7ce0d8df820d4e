/*
 * Sorts single UTF-16 units into direction classes by fixed ranges, and finds a unit's mirror
 * partner by bisecting a constant table; nothing is kept between calls.
 */
#include "core/bidi.h"

#include <algorithm>

namespace {

struct TRange {
  Char First, Last;
};

// Hebrew, its presentation forms, Arabic, its supplements and presentation forms.
constexpr TRange kRightToLeft[] = {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}, {0x0600, 0x06FF}, {0x0750, 0x077F},
                                   {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};

struct TMirror {
  Char Code, Mirror;
};

constexpr TMirror kMirrored[] = {
#include "core/bidimirror.inc"
};

// The bisection needs kMirrored in ascending order of Code. It may land on the next larger code or
// on the end, hence the final test.
const TMirror* FindMirror(Char c) {
  const TMirror* p = std::lower_bound(std::begin(kMirrored), std::end(kMirrored), c,
                                      [](const TMirror& m, Char v) { return m.Code < v; });
  return p != std::end(kMirrored) && p->Code == c ? p : nullptr;
}

}  // namespace

bool IsBidiMirrored(Char c) { return FindMirror(c) != nullptr; }

Char BidiMirror(Char c) {
  const TMirror* m = FindMirror(c);
  return m ? m->Mirror : c;
}

THtTextRunBidi GetCharBidi(Char c) {
  if (c <= 0x2F) return bdNeutral;
  if (c <= '9') return bdWeakLRT;
  if (c <= 0x40 || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) return bdNeutral;
  if (c < 0x7F) return bdLTR;  // the ASCII letters
  // Must come before the U+2000 test: the presentation forms, such as U+FB1D, lie above it and
  // would turn neutral.
  for (const TRange& r : kRightToLeft)
    if (c >= r.First && c <= r.Last) return bdRTL;
  return c > 0x2000 ? bdNeutral : bdLTR;
}
