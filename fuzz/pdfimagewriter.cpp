// Any bytes as a picture of the PDF writer: loaded as its image class (a GIF
// converted to JPEG), drawn on a page twice and added directly, then the file
// written and read back by the engine's reader.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzzstart.h"
#include "draw/draw_init.h"
#include "images/images_init.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  InitializeDraw();
  InitializeImages();
  const TBytes bytes(data, data + size);
  std::unique_ptr<TPDFDocument> doc = TPDFDocument::CreateNew();
  THtPDFCanvas& canvas = *doc->AddPage(210, 297)->Canvas;
  std::unique_ptr<THtImage> image(THtImagePDF::ClassInfo().Create());
  image->LoadFromBytes(bytes);
  canvas.DrawImage(image.get(), TRectF{10, 10, 110, 60}, 1);
  canvas.DrawImage(image.get(), TRectF{10, 80, 60, 100}, 1);
  THtImagePDF direct;
  direct.LoadFromBytes(bytes);
  doc->AddImage(&direct, u"Direct");
  TBytesStream out;
  doc->WritePDF(&out);
  TPDFDocument back;
  back.LoadFromBytes(out.Bytes());
  if (back.GetPartCount() != 1) __builtin_trap();
  return 0;
}
