// Any bytes as a CSV file, a text file and an HTML file.
#include <cstddef>
#include <cstdint>

#include "convert/textdocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TBytes bytes(data, data + size);
  TCSVDocument csv;
  csv.LoadFromBytes(bytes);
  (void)csv.GetStyledHTML();
  (void)csv.GetText(nullptr);
  TTextDocument text;
  text.LoadFromBytes(bytes);
  (void)text.GetHTML();
  THTMLContainer html;
  html.LoadFromBytes(bytes);
  (void)html.GetHTML();
  return 0;
}
