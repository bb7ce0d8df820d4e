// Rendering the 1,000-page groff and ps2pdf file (tools/check/pdf_render_bench.sh
// makes it): the text-only extraction and the styled HTML with pictures off, the
// font explorer's road.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/pdfdocument.h"
#include "pdf/readers_init.h"

namespace {

TBytes BenchFile() {
  const char* p = std::getenv("VM_PDF_RENDER_FILE");
  std::ifstream f(p ? p : "/tmp/vellumary-bench/gplps1000.pdf", std::ios::binary);
  return TBytes{std::istreambuf_iterator<char>(f), {}};
}

// Loads the bench file in every round with the switches ASetUp sets, and keeps
// the length of what ARender gives.
template <class TSetUp, class TRender>
void RenderRounds(benchmark::State& state, TSetUp ASetUp, TRender ARender) {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
  const TBytes data = BenchFile();
  if (data.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdf_render_bench.sh");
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

}  // namespace
