#include "core/bidi.h"

namespace {

struct TRange {
  Char First, Last;
};

// Hebrew, its presentation forms, Arabic, its supplements and presentation forms.
constexpr TRange kRightToLeft[] = {{0x0590, 0x05FF}, {0xFB1D, 0xFB4F}, {0x0600, 0x06FF}, {0x0750, 0x077F},
                                   {0x08A0, 0x08FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}};

}  // namespace

THtTextRunBidi GetCharBidi(Char c) {
  if (c <= 0x2F) return bdNeutral;
  if (c <= '9') return bdWeakLRT;
  if (c <= 0x40 || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) return bdNeutral;
  if (c < 0x7F) return bdLTR;  // the ASCII letters
  for (const TRange& r : kRightToLeft)
    if (c >= r.First && c <= r.Last) return bdRTL;
  return c > 0x2000 ? bdNeutral : bdLTR;
}
