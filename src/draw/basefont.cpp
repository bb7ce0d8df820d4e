/*
 * Measures text by looking up a glyph width per unit.
 */
#include "draw/basefont.h"

VM_IMPLEMENT_CLASS(THtBaseFont)

Single THtBaseFont::TextWidth(StringView Text) {
  Single w = 0;
  for (Char c : Text) w = static_cast<Single>(w + Widths(UnicodetoGID(c)));
  return w;
}
