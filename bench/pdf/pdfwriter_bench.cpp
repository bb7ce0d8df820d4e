// The PDF writer on the 200-page check recording (tools/pdfprobe/pdfpainter.h:
// licence text in four fonts, a CJK page, shapes and pictures): export through
// the engine's exporter (font programs loaded, subset and written every round)
// and through the Cairo exporter, file sizes as counters.
// bench/pdf/pdfwriter_peers.sh runs rsvg-convert on the same pages beside this.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "backends/canvasdx.h"
#include "backends/pdfexportcairo.h"
#include "core/core_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "images/images_init.h"
#include "pdf/pdfexport.h"
#include "pdf/readers_init.h"
#include "tools/pdfprobe/pdfpainter.h"

namespace {

// Recordings by page count, painted once and kept for the process.
TPDFTestPainting& WriterBenchPages(Integer APages) {
  static std::map<Integer, std::unique_ptr<TPDFTestPainting>> pages;
  static const bool started = [] {
    InitializeCore();
    InitializeFonts();
    InitializeDraw();
    InitializeBackends();
    InitializeDocumentReaders();
    InitializeImages();
    return true;
  }();
  (void)started;
  std::unique_ptr<TPDFTestPainting>& p = pages[APages];
  if (!p) p = std::make_unique<TPDFTestPainting>(PaintPDFTestPages(APages));
  return *p;
}

template <class TExporter>
void ExportRounds(benchmark::State& state, Integer APages = 200) {
  TPDFTestPainting& P = WriterBenchPages(APages);
  size_t bytes = 0;
  for (auto _ : state) {
    TExporter ex;
    P.Meta().ExportTo(&ex);
    TBytesStream st;
    ex.SavetoStream(&st);
    bytes = size_t(st.Size());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["pages"] = double(P.Meta().PageCount());
}

void BM_PDFWriterExport200(benchmark::State& state) { ExportRounds<THtPDFExport>(state); }
void BM_CairoPDFExport200(benchmark::State& state) { ExportRounds<THtCairoPDFExporter>(state); }
// Output grows with the pages and nothing else: 100 and 1,000 pages.
void BM_PDFWriterPages(benchmark::State& state) { ExportRounds<THtPDFExport>(state, Integer(state.range(0))); }

}  // namespace

BENCHMARK(BM_PDFWriterExport200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CairoPDFExport200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PDFWriterPages)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
