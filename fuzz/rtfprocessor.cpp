// Runs arbitrary bytes through the RTF processor with its handlers. Input: one flag
// byte (bit 0: text only, bit 1: pictures off, bit 2: pictures as links), then the
// RTF bytes.
#include <cstddef>
#include <cstdint>

#include "fuzzoffice.h"
#include "convert/rtf/rtfprocessor.h"

namespace {

class TRTFFuzzDocument : public THtOfficeDocument {
 public:
  void Parse() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TRTFFuzzDocument doc;
  SetOfficeFuzzFlags(doc, data[0]);
  const TBytes bytes(data + 1, data + size);
  try {
    TRTFProcessor p(bytes, &doc);
    p.Process();
    p.EndParagraph();
    if (!doc.TextOnly) p.ResolveLists();
  } catch (const EEncodingError&) {
    // An unknown code page ends the conversion.
  }
  return 0;
}
