// Rendering the 1,000-page groff and ps2pdf file (tools/check/pdf_render_bench.sh
// makes it): the text-only extraction and the styled HTML with pictures off, the
// font explorer's road. Also the fonts of a small file opened the same way
// (VM_PDF_FONTS_FILE; tools/check/pdf_fonts_bench.sh sets it), to set beside
// fontTools drawing each program's glyphs in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/readers_init.h"

namespace {

TBytes ReadFile(const char* AVariable, const char* ADefault) {
  const char* p = std::getenv(AVariable);
  std::ifstream f(p ? p : ADefault, std::ios::binary);
  return TBytes{std::istreambuf_iterator<char>(f), {}};
}

// Loads the bench file in every round with the switches ASetUp sets, and keeps
// the length of what ARender gives.
template <class TSetUp, class TRender>
void RenderRounds(benchmark::State& state, TSetUp ASetUp, TRender ARender,
                  const char* AVariable = "VM_PDF_RENDER_FILE",
                  const char* ADefault = "/tmp/vellumary-bench/gplps1000.pdf") {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  const TBytes data = ReadFile(AVariable, ADefault);
  if (data.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdf_render_bench.sh or pdf_fonts_bench.sh");
    return;
  }
  size_t chars = 0;
  for (auto _ : state) {
    TPDFDocument doc;
    ASetUp(doc);
    doc.LoadFromBytes(data);
    chars = ARender(doc).size();
  }
  state.counters["chars"] = double(chars);
}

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
