// What another program puts on the clipboard: a device-independent bitmap made a
// BMP file, and text blocks read through the clipboard's own conversions.
#include <cstddef>
#include <cstdint>

#include "backends/clipboard.h"
#include "vcl/clipbrd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TBytes bytes(data, data + size);
  const TBytes bmp = DIBToBMPFile(bytes);
  if (!bmp.empty() && bmp.size() > bytes.size() + 14) __builtin_trap();
  if (!OpenClipboard(0)) return 0;
  EmptyClipboard();
  SetClipboardData(CF_DIB, bytes);
  SetClipboardData(CF_UNICODETEXT, bytes);
  SetClipboardData(RegisterClipboardFormat(u"HTML Format"), bytes);
  CloseClipboard();
  THtClipboard::GetBitmap();
  THtClipboard::GetText();
  THtClipboard::GetHTML();
  return 0;
}
