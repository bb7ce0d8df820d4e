// A one-page PDF whose content stream is the input, rendered with pictures on
// (resources: shadings, a tiling and a shading pattern, graphics states with
// blend modes and soft masks).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzstart.h"
#include "fuzzpdf.h"
#include "tests/pdf/pdffilemaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  const std::string file =
      OnePagePDF(std::string(reinterpret_cast<const char*>(data), size), kPaintPage, PaintResources());
  FuzzRenderPDF(file);
  return 0;
}
