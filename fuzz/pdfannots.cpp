// A one-page PDF with one line of text whose Annots entry is the input, rendered
// as styled HTML (pictures off and on), and the input run as a
// default-appearance string with the page's resources.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzstart.h"
#include "fuzzpdf.h"
#include "pdf/pdfoutput.h"
#include "tests/pdf/pdffilemaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string file = OnePagePDF("BT /F1 12 Tf 72 700 Td (Hello) Tj ET",
                                      "/MediaBox[0 0 612 792]/Annots " + input + "\n",
                                      {{14, "<</S/URI/URI(https://example.org/)>>"}});
  for (int mode = 0; mode < 2; ++mode)
    FuzzRenderPDF(
        file,
        [mode](TPDFDocument& d) {
          d.SetImagesEnabled(mode == 1);
          d.EditableFields = mode == 1;
        },
        [&](TPDFDocument& d) {
          if (d.GetPartCount() == 0) return;
          TPDFoutput out(&d, d.Page(0));
          (void)out.StyleFromDA(TBytes(data, data + size));
        });
  return 0;
}
