// Decodes arbitrary bytes in every known code page and encodes the text back.
#include <cstddef>
#include <cstdint>

#include "rtl/codepages.h"

// Byte 0 picks the page modulo the 21 entries, so 21 picks the first again; the rest is decoded,
// encoded back and offered to encoding detection.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Cardinal pages[] = {0,     1250,  1251,  1252,  1253,  1255, 1258, 28591, 28605,
                                   20866, 437,   850,   874,   10000, 932,  936,  949,   950,
                                   65001, 1200,  1201};
  // Without a selector byte, size - 1 would wrap round.
  if (size == 0) return 0;
  const Cardinal cp = pages[data[0] % (sizeof pages / sizeof pages[0])];
  const String text = CodePageToString(data + 1, size - 1, cp);
  StringToCodePage(text, cp);
  TEncoding* e = nullptr;
  TEncoding::GetBufferEncoding(data + 1, size - 1, e, TEncoding::Default());
  return 0;
}
