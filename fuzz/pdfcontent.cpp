// A one-page PDF whose content stream is the input (resources: standard and
// composite fonts, a Type 3 font, forms, an ExtGState) rendered as styled HTML,
// with pictures off and on, and as text-only plain text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzstart.h"
#include "pdf/pdfdocument.h"
#include "tests/pdf/pdffilemaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  const std::string file = OnePagePDF(std::string(reinterpret_cast<const char*>(data), size));
  const TBytes bytes(file.begin(), file.end());
  for (int mode = 0; mode < 3; ++mode) {
    TPDFDocument doc;
    doc.MaxStreamBytes = 1 << 20;
    doc.MaxDocumentBytes = 8 << 20;
    if (mode == 0) doc.SetImagesEnabled(false);
    if (mode == 2) doc.SetTextOnly(true);
    try {
      doc.LoadFromBytes(bytes);
      if (mode == 2)
        (void)doc.GetText(nullptr);
      else
        (void)doc.GetStyledHTML();
    } catch (const Exception&) {
    }
  }
  return 0;
}
