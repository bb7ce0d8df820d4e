// Hostile text through the core library's lenient readers: URL decoding, number
// reading, token cutting, URL joining, and whole-file text with encoding detection.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/filetext.h"
#include "core/numutils.h"
#include "core/textutils.h"
#include "core/urlcoding.h"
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

  static const String file = [] {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/fuzz_coretext_%d.txt", int(getpid()));
    return UTF8ToString(name);
  }();
  WriteFileRaw(file, std::string_view(reinterpret_cast<const char*>(data), size));
  (void)ReadFileText(file);
  return 0;
}
