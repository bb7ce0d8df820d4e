// JBIG2Decode of a 300 dpi A4 page of text (2480 x 3508) coded two ways: one
// template-0 generic region with typical prediction, and a symbol dictionary
// (in the globals) with a text region. tools/check/pdf_jbig2_bench.py makes the
// streams and times poppler's decoder on the same streams in the same run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "convert/officedocument.h"
#include "core/core_init.h"
#include "pdf/pdfjbig2.h"

#include "pdfbench.h"

namespace {

void JBIG2Rounds(benchmark::State& state, const char* APage, const char* AGlobals) {
  InitializeCore();
  const TBytes page = ReadBenchFile("VM_JBIG2_PAGE", APage);
  const TBytes globals = AGlobals ? ReadBenchFile("VM_JBIG2_GLOBALS", AGlobals) : TBytes();
  if (page.empty()) {
    state.SkipWithError("no bench file: run tools/check/pdf_jbig2_bench.py");
    return;
  }
  size_t black = 0;
  for (auto _ : state) {
    const TBytes out = JBIG2Decode(page, globals.empty() ? nullptr : &globals);
    black = 0;
    for (Byte b : out) black += size_t(__builtin_popcount(Byte(~b)));
  }
  struct rusage ru = {};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["black"] = double(black);
  state.counters["peak_rss_mb"] = double(ru.ru_maxrss) / 1024;
}

void BM_JBIG2GenericA4(benchmark::State& state) {
  JBIG2Rounds(state, "/tmp/vellumary-bench/jbig2-generic.jb2", nullptr);
}
BENCHMARK(BM_JBIG2GenericA4)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_JBIG2TextA4(benchmark::State& state) {
  JBIG2Rounds(state, "/tmp/vellumary-bench/jbig2-text.jb2", "/tmp/vellumary-bench/jbig2-text.glob");
}
BENCHMARK(BM_JBIG2TextA4)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
