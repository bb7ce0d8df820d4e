// Rendering the 1,000-page groff and ps2pdf file (tools/check/pdf_render_bench.sh
// makes it): the text-only extraction and the styled HTML with pictures off, the
// font explorer's road. Also the fonts of a small file opened the same way
// (VM_PDF_FONTS_FILE; tools/check/pdf_fonts_bench.sh sets it), to set beside
// fontTools drawing each program's glyphs in the same run.
#include <benchmark/benchmark.h>

#include "pdf/pdfdocument.h"

#include "pdfbench.h"

namespace {

void BM_RenderText(benchmark::State& state) {
  RenderRounds(
      state, [](TPDFDocument& d) { d.SetTextOnly(true); }, [](TPDFDocument& d) { return d.GetText(nullptr); });
}
BENCHMARK(BM_RenderText)->Unit(benchmark::kMillisecond);

void BM_RenderStyledHTML(benchmark::State& state) {
  RenderRounds(
      state, [](TPDFDocument& d) { d.SetImagesEnabled(false); }, [](TPDFDocument& d) { return d.GetStyledHTML(); });
}
BENCHMARK(BM_RenderStyledHTML)->Unit(benchmark::kMillisecond);

// What opening a PDF in the font explorer costs once the engine is up: load and
// the styled HTML with its @font-face programs, pictures off.
void BM_FontsStyledHTML(benchmark::State& state) {
  RenderRounds(
      state, [](TPDFDocument& d) { d.SetImagesEnabled(false); }, [](TPDFDocument& d) { return d.GetStyledHTML(); },
      "VM_PDF_FONTS_FILE", "tests/fixtures/pdf/fonts/libreoffice-fonts.pdf");
}
BENCHMARK(BM_FontsStyledHTML)->Unit(benchmark::kMillisecond);

}  // namespace
