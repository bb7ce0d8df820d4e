// Runs arbitrary bytes through the RTF document: HTML or plain text, the style
// sheet and the pictures. Input: one flag byte (bit 0: text only, bit 1: pictures
// off, bit 2: pictures as links), then the RTF bytes.
#include <cstddef>
#include <cstdint>

#include "fuzzoffice.h"
#include "convert/rtf/rtfdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TRTFDocument doc;
  SetOfficeFuzzFlags(doc, data[0]);
  try {
    doc.LoadFromBytes(TBytes(data + 1, data + size));
  } catch (const EEncodingError&) {
    // An unknown code page ends the conversion.
    return 0;
  }
  (void)doc.GetStyledHTML();
  (void)doc.GetResource(u"0");
  return 0;
}
