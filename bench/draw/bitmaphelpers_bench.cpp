// The box-shadow blur of a 400 x 300 box with radius 20 and the plain blur of the
// same picture. tools/check/shadow_blur_scipy.sh times scipy's Gaussian filter of
// that picture beside them.
#include <benchmark/benchmark.h>

#include <memory>

#include "draw/bitmaphelpers.h"
#include "vcl/graphics.h"

namespace {

// The shadow's bitmap: the box with room for the blur around it.
constexpr Integer kW = 400 + 2 * 60, kH = 300 + 2 * 60;
const TRect kBox{60, 60, 460, 360};

// The box drawn afresh before each blur, untimed.
template <class F>
void Blur(benchmark::State& state, F Run) {
  std::unique_ptr<TBitmap> b(CreateBitmap32(kW, kH, 0));
  for (auto _ : state) {
    state.PauseTiming();
    FillBitmapRect(b.get(), {0, 0, kW, kH}, 0);
    FillBitmapRect(b.get(), kBox, 0x80000000);
    state.ResumeTiming();
    Run(b.get());
  }
}

void BM_BlurBoxShadow(benchmark::State& state) {
  Blur(state, [](TBitmap* b) { BlurBitmap(b, kBox, 20, 0x80000000, 0, true); });
}
BENCHMARK(BM_BlurBoxShadow)->Unit(benchmark::kMicrosecond);

void BM_BlurPlain(benchmark::State& state) {
  Blur(state, [](TBitmap* b) { BlurBitmap(b, {0, 0, kW, kH}, 20, 0, 10000, true); });
}
BENCHMARK(BM_BlurPlain)->Unit(benchmark::kMicrosecond);

}  // namespace
