// Reading and writing 10 MB of SVG path data: figures of relative curves, lines,
// arcs and closepaths with six-decimal numbers, as icon editors write them.
#include <benchmark/benchmark.h>

#include <random>

#include "draw/paths.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

// Generates one large SVG path text and times parsing it, writing it back, and both together.
// Number() draws a whole number up to two million either way and scales it, so scale 1 gives -2 to
// 2 and scale 8 gives -16 to 16, with six decimals. TenMegabytes() joins such numbers into figures
// once, and the benchmarks share the result.
String Number(std::mt19937& rng, double scale) {
  std::uniform_int_distribution<int> d(-2000000, 2000000);
  return FloatToStrF(d(rng) * scale / 1000000.0, ffFixed, 18, 6);
}

const String& TenMegabytes() {
  static const String data = [] {
    // The fixed seed gives the same text on each run, which keeps timings comparable.
    std::mt19937 rng(7);
    String s;
    s.reserve(10 << 20);
    // The size is tested between figures, so the text ends with a complete one, slightly past the
    // mark.
    while (s.size() < (10u << 20)) {
      s += u"m " + Number(rng, 8) + u" " + Number(rng, 8);
      for (int i = 0; i < 6; ++i) {
        s += u" c";
        for (int k = 0; k < 6; ++k) s += u" " + Number(rng, 1);
        s += u" l " + Number(rng, 1) + u" " + Number(rng, 1);
        s += u" h " + Number(rng, 1) + u" v " + Number(rng, 1);
      }
      s += u" a 2 2 0 0 1 " + Number(rng, 1) + u" " + Number(rng, 1);
      s += u" s " + Number(rng, 1) + u" " + Number(rng, 1) + u" " + Number(rng, 1) + u" " + Number(rng, 1);
      s += u" z";
    }
    return s;
  }();
  return data;
}

void BM_ParsePathData(benchmark::State& state) {
  const String& data = TenMegabytes();
  for (auto _ : state) {
    THtCustomPath p;
    p.Parse(data);
    benchmark::DoNotOptimize(p.Recs.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_ParsePathData)->Unit(benchmark::kMillisecond);

void BM_WritePathData(benchmark::State& state) {
  const String& data = TenMegabytes();
  THtCustomPath p;
  p.Parse(data);
  // The writing rate is based on the text produced, whose length may differ from that of the
  // parsed input.
  size_t written = 0;
  for (auto _ : state) {
    const String s = p.AsString();
    written = s.size();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * written);
  state.counters["elements"] = double(p.Recs.size());
}
BENCHMARK(BM_WritePathData)->Unit(benchmark::kMillisecond);

void BM_ParseAndWritePathData(benchmark::State& state) {
  const String& data = TenMegabytes();
  for (auto _ : state) {
    THtCustomPath p;
    p.Parse(data);
    const String s = p.AsString();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
BENCHMARK(BM_ParseAndWritePathData)->Unit(benchmark::kMillisecond);

}  // namespace
