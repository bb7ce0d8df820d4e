// Text readers and format interpreters of the run-time library on arbitrary
// input: Base64, number and date readers, and Format / FormatFloat /
// FormatDateTime with a format taken from the input.
#include <cstddef>
#include <cstdint>

#include "rtl/base64.h"
#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "rtl/guid.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const String s = UTF8ToString(bytes);
  DecodeBase64(s);
  DecodeBase64(bytes);
  Extended f;
  TryStrToFloat(s, f);
  Int64 i64;
  TryStrToInt64(s, i64);
  TDateTime dt;
  TryStrToDateTime(s, dt);
  TGUID g;
  TryStringToGUID(s, g);
  try {
    // A mask longer than the run-time's buffer is refused with EConvertError.
    FormatFloat(s, size ? data[0] * 1234.5678 - 1e5 : 0.0);
  } catch (const EConvertError&) {
  }
  FormatDateTime(s, 45356.58829861111);
  // Widths are taken at their word: skip ones that ask for huge padding.
  int run = 0;
  for (uint8_t c : bytes) {
    run = c >= '0' && c <= '9' ? run + 1 : 0;
    if (run > 4) return 0;
  }
  try {
    Format(s, {1, u"text", 2.5, Char(u'c'), static_cast<Int64>(-7), 3, 4});
  } catch (const EConvertError&) {
  }
  return 0;
}
