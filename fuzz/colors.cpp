// Reads arbitrary text as a colour in every form the colour reader knows.
#include <cstddef>
#include <cstdint>

#include "core/colors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text;
  for (size_t i = 0; i + 1 < size; i += 2) text += Char(data[i] | (data[i + 1] << 8));
  bool sys;
  ParseColor(text);
  ParseCSSColor(text, sys);
  ParseRGBA(text);
  ParseColor(u"rgba(" + text);
  return 0;
}
