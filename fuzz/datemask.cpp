// Reads arbitrary text with a mask taken from the input, with a guessed mask and as
// a device clock line.
#include <cstddef>
#include <cstdint>

#include "core/datemask.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  String text, mask;
  size_t i = 0;
  for (; i + 1 < size && !(data[i] == 0xFF && data[i + 1] == 0xFF); i += 2) text += Char(data[i] | (data[i + 1] << 8));
  for (i += 2; i + 1 < size; i += 2) mask += Char(data[i] | (data[i + 1] << 8));
  for (const String& m : {mask, String(), String(u"cisco")}) {
    try {
      StrToDateTimeMask(text, m);
    } catch (const EConvertError&) {
    }
  }
  return 0;
}
