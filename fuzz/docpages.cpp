// Markup and a style sheet (with @page rules, doc-sections and forced breaks in
// reach) paged on the default canvas's recording class at a size the input
// picks; then the recorded text at a few points, the preview markup and the
// pages through the PDF exporter into memory. A pass must end with a bounded
// number of pages.
//
// Input: markup, byte 0x01, style sheet, byte 0x01, option bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backends/canvasdx.h"
#include "fuzzreader.h"
#include "fuzzrender.h"
#include "render/document.h"
#include "rtl/streams.h"

namespace {

const char16_t* const kPageClasses =
    u".b{page-break-before:always}.a{page-break-after:always}.k{page-break-inside:avoid}"
    u".h{position:running(heading)}.f{position:running(footer)}.n{float:footnote}"
    u".l{float:left;width:40%;height:300px}.c{column-count:2}";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartRendering();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 8000) return 0;
  std::string parts[2];
  size_t i = 0;
  for (int part = 0; part < 2; ++part, ++i)
    for (; i < Size && Data[i] != 1; ++i) parts[part].push_back(char(Data[i]));
  TFuzzReader in{Data + std::min(i, Size), Size - std::min(i, Size)};
  THtDocument doc(THtCanvasDX::ClassInfo().PrintCanvasClass());
  doc.Styles->Parse(kPageClasses);
  doc.Styles->Parse(UTF8ToString(parts[1]));
  doc.Parse(UTF8ToString(parts[0]));
  const uint8_t mode = in.B();
  // A size of 0 leaves it to the sheet; others from tiny to huge.
  const Single w = (mode & 1) ? Single(in.B()) * 4 - 20 : 0, h = (mode & 1) ? Single(in.B()) * 6 : 0;
  doc.GeneratePagesForPrint(w, h, mode & 2, 0);
  const Integer pages = doc.Surface->PageCount();
  if (pages < 1 || pages > 10000) abort();
  for (int k = 0; k < 6; ++k) doc.GetMetaTextRecAt(Integer(in.B()) % (pages + 1), in.B() * 4, in.B() * 5);
  doc.GeneratePrintPreviewTemplate(&doc, in.B(), in.B() % 4, in.B() % 4, mode & 4);
  if (pages <= 40) {
    TBytesStream pdf;
    doc.Surface->SavetoPDFStream(&pdf);
    if (pdf.Size() < 8) abort();
  }
  // A second pass on the same document.
  if (mode & 8) doc.GeneratePagesForPrint(0, 0, false, 0);
  return 0;
}
