// Pixel buffers at photo size (4000 x 3000): the 24- to 32-bit conversion, nearest-
// neighbour resizing and the CMYK conversion. tools/check/pixels_pixman.sh times
// the same jobs beside pixman.
#include <benchmark/benchmark.h>

#include "draw/bitmapdata.h"

namespace {

constexpr Integer W = 4000, H = 3000;

// Photo-like bytes: smooth gradients with short runs of repeated pixels.
void Fill(THtBitmapData& b) {
  Byte* p = b.Data().data();
  for (size_t i = 0; i < b.Data().size(); ++i) p[i] = Byte((i / 12) * 7 + (i / (size_t(b.Stride()) * 5)));
}

void BM_Convertto32From24(benchmark::State& state) {
  THtBitmapData src(W, H, 24);
  Fill(src);
  for (auto _ : state) {
    state.PauseTiming();
    THtBitmapData b = src;
    state.ResumeTiming();
    b.Convertto32(nullptr);
    benchmark::DoNotOptimize(b.Data().data());
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_Convertto32From24)->Unit(benchmark::kMillisecond);

void BM_Resize32(benchmark::State& state) {
  THtBitmapData src(W, H, 32);
  Fill(src);
  const Integer nw = Integer(state.range(0)), nh = nw * 3 / 4;
  for (auto _ : state) {
    state.PauseTiming();
    THtBitmapData b = src;
    state.ResumeTiming();
    b.Resize(nw, nh);
    benchmark::DoNotOptimize(b.Data().data());
  }
  state.SetItemsProcessed(state.iterations() * nw * nh);
}
BENCHMARK(BM_Resize32)->Arg(1000)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_CMYKtoRGBA(benchmark::State& state) {
  THtBitmapData src(W, H, 32);
  Fill(src);
  for (auto _ : state) {
    state.PauseTiming();
    THtBitmapData b = src;
    state.ResumeTiming();
    b.CMYKtoRGBA();
    benchmark::DoNotOptimize(b.Data().data());
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_CMYKtoRGBA)->Unit(benchmark::kMillisecond);

}  // namespace
