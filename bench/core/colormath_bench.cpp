// The Gaussian blur of a 2000 x 2000 RGBA image with sigma 5, rows then columns,
// as the drawing layer runs it (tools/check/blurbench.sh times ImageMagick on the
// same job beside it).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/colormath.h"

namespace {

constexpr Integer kSide = 2000;

std::vector<Cardinal> NoiseImage() {
  std::vector<Cardinal> px(size_t(kSide) * kSide);
  uint32_t x = 1;
  for (Cardinal& p : px) {
    x = x * 1664525u + 1013904223u;
    p = x;
  }
  return px;
}

void BlurImage(std::vector<Cardinal>& px, const TBlurKernel& k, std::vector<Cardinal>& scratch,
               std::vector<Cardinal>& column) {
  for (Integer y = 0; y < kSide; ++y)
    BlurPixelRun(px.data() + size_t(y) * kSide, kSide - 1, k, scratch.data(), 0, kSide - 1, -1, -1);
  for (Integer x = 0; x < kSide; ++x) {
    for (Integer y = 0; y < kSide; ++y) column[size_t(y)] = px[size_t(y) * kSide + x];
    BlurPixelRun(column.data(), kSide - 1, k, scratch.data(), 0, kSide - 1, -1, -1);
    for (Integer y = 0; y < kSide; ++y) px[size_t(y) * kSide + x] = column[size_t(y)];
  }
}

void BM_BlurImageSigma5(benchmark::State& state) {
  const std::vector<Cardinal> src = NoiseImage();
  TBlurKernel k;
  BuildGaussianKernel(k, 5, 255, 1);
  std::vector<Cardinal> px, scratch(kSide), column(kSide);
  for (auto _ : state) {
    state.PauseTiming();
    px = src;
    state.ResumeTiming();
    BlurImage(px, k, scratch, column);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_BlurImageSigma5)->Unit(benchmark::kMillisecond);

}  // namespace
