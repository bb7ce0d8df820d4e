// Bytes parsed into a document (UTF-8, or UTF-16 units when the first byte is
// odd, so both decodings see hostile input) and styled; a sheet after the first
// byte 0x01 goes in as the document's own style sheet.
#include <cstddef>
#include <cstdint>

#include "css/css_init.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool init = (InitializeCSS(), InitializeRender(), true);
  (void)init;
  if (Size > 200000 || Size == 0) return 0;
  const bool wide = Data[0] & 1;
  size_t cut = 1;
  while (cut < Size && Data[cut] != 1) ++cut;
  String markup;
  if (wide) {
    for (size_t i = 1; i + 1 < cut; i += 2) markup.push_back(char16_t(Data[i] | (Data[i + 1] << 8)));
  } else {
    markup = UTF8ToString(std::string(reinterpret_cast<const char*>(Data + 1), cut - 1));
  }
  THtDocument doc(&TFixedCanvas::ClassInfo());
  doc.ClientWidth = 800;
  if (cut < Size) doc.Styles->Parse(UTF8ToString(std::string(reinterpret_cast<const char*>(Data + cut + 1), Size - cut - 1)));
  try {
    doc.Parse(markup);
  } catch (const Exception&) {
    // A tokenizer error is reported as such; styling what was built must still hold.
  }
  doc.CalcStyle(doc.Styles.get());
  doc.RecalcStyles();
  return 0;
}
