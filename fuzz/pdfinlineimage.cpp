// A one-page PDF whose content paints the input as an inline image (the input
// is what follows BI: the abbreviated dictionary, ID, the data and EI), with
// pictures on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzstart.h"
#include "images/images_init.h"
#include "fuzzpdf.h"
#include "tests/pdf/pdffilemaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  InitializeImages();
  const std::string file = OnePagePDF("q 50 0 0 50 10 10 cm BI " +
                                      std::string(reinterpret_cast<const char*>(data), size) +
                                      "\nQ BT /F1 12 Tf 72 700 Td (After) Tj ET");
  FuzzRenderPDF(file);
  return 0;
}
