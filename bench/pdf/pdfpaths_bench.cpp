// Pages of vector graphics rendered as styled HTML with pictures on: a matplotlib
// scatter of 10,000 markers and a 50-page groff -p drawing set
// (tools/check/pdf_paths_bench.sh makes both and runs the reference SVG writer
// beside this in the same run).
#include <benchmark/benchmark.h>

#include "pdf/pdfdocument.h"

#include "pdfbench.h"

namespace {

void PicturesRounds(benchmark::State& state, const char* AVariable, const char* ADefault) {
  RenderRounds(
      state, [](TPDFDocument& d) { d.SetImagesEnabled(true); }, [](TPDFDocument& d) { return d.GetStyledHTML(); },
      AVariable, ADefault);
}

void BM_PathsScatter(benchmark::State& state) {
  PicturesRounds(state, "VM_PDF_SCATTER_FILE", "/tmp/vellumary-bench/mpl-scatter.pdf");
}
BENCHMARK(BM_PathsScatter)->Unit(benchmark::kMillisecond);

void BM_PathsDrawings(benchmark::State& state) {
  PicturesRounds(state, "VM_PDF_DRAWINGS_FILE", "/tmp/vellumary-bench/groff50.pdf");
}
BENCHMARK(BM_PathsDrawings)->Unit(benchmark::kMillisecond);

}  // namespace
