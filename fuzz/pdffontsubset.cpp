// Any bytes as the font program of a family the PDF writer is asked for: a
// page of text drawn in it and the file (subset, widths, ToUnicode map)
// written and read back by the engine's reader. A program that does not load
// raises the font engine's error and writes nothing. With
// VM_PDFSUBSET_PDF_DIR set each file written goes there, for the nightly
// qpdf --check pass (tools/check/pdfsubset_qpdf.sh).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzstart.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"
#include "pdf/pdfcanvas.h"
#include "pdf/pdfdocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartDocumentReaders();
  InitializeDraw();
  // An empty program falls back to Arial's, found through the font
  // configuration: its caches go at exit, so the leak check finds nothing.
  static const bool releasing = [] {
    std::atexit([] { ReleaseRasterCaches(); });
    return true;
  }();
  (void)releasing;
  std::unique_ptr<TPDFDocument> doc = TPDFDocument::CreateNew();
  TBytesStream program(TBytes(data, data + size));
  doc->WriterFonts()->AddFontStream(u"Fuzz Face", &program);
  THtPDFCanvas& canvas = *doc->AddPage(210, 297)->Canvas;
  THtTextStyle ink;
  ink.Color = 0xFF000000;
  try {
    THtFont* font = doc->WriterFonts()->GetFont(u"Fuzz Face", 16, {});
    const String lines[] = {u"Agfi \u00E9\u20AC", u"\u4EBA\u2F08 \uF041\uFFFF", String(1, Char(0xD83D)) + u"x"};
    Single y = 20;
    for (const String& s : lines) {
      canvas.DrawString(s, TRectF{20, y, 500, y + 20}, font, ink, 1, -1);
      y += 24;
    }
    canvas.DrawString(u"tail", TRectF{60, 20, 500, 40}, font, ink, 1, 2);
  } catch (const Exception&) {
    return 0;
  }
  TBytesStream out;
  doc->WritePDF(&out);
  if (const char* dir = std::getenv("VM_PDFSUBSET_PDF_DIR")) {
    static int made = 0;
    const std::string name = std::string(dir) + "/subset-" + std::to_string(++made) + ".pdf";
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
      std::fwrite(out.Bytes().data(), 1, out.Bytes().size(), f);
      std::fclose(f);
    }
  }
  TPDFDocument back;
  back.LoadFromBytes(out.Bytes());
  if (back.GetPartCount() != 1) __builtin_trap();
  (void)back.GetText(nullptr);
  return 0;
}
