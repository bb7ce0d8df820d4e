// Hostile text through the core library's lenient readers: URL decoding, number
// reading, token cutting, URL joining, and whole-file text with encoding detection.
#include <cstddef>
#include <cstdint>

#include "core/filetext.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
#include "fuzzfile.h"
#include "rtl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as UTF-16 units (odd sizes drop the last byte) for the text readers.
  const String text = UTF16LEToString(data, size & ~size_t(1));
  (void)URLDecode(text);
  (void)ParseFloat(text);
  (void)HexStrToInt(text);
  const size_t half = text.size() / 2;
  (void)CombineURL(text.substr(0, half), text.substr(half));
  String rest = text;
  for (int k = 0; k < 4 && !rest.empty(); ++k) (void)ExtractToken(rest, u" ,;", k % 2 == 0);

  const String file = FuzzFile(data, size, "coretext");
  (void)ReadFileText(file);
  return 0;
}
