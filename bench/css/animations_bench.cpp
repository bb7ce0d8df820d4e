// One tick of the animation thread's work on a busy document: 10,000 running value
// animations (half numbers, half colours) advanced by 10 ms. Bounds the 10 ms
// budget of a tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "css/animations.h"

namespace {

void BM_TickTenThousandAnimations(benchmark::State& state) {
  constexpr int kCount = 10000;
  std::vector<std::unique_ptr<TAnimatedProperty>> anims;
  std::vector<TRelaxed<Single>> floats(kCount / 2);
  std::vector<TRelaxed<Cardinal>> colors(kCount / 2);
  for (int i = 0; i < kCount / 2; ++i) {
    auto f = std::make_unique<TAnimatedFloat>();
    f->Timing = TCSSTiming(i % 5);
    f->Start(Single(i), Single(i + 500), 100000, 0, &floats[size_t(i)]);
    anims.push_back(std::move(f));
    auto c = std::make_unique<TAnimatedColor>();
    c->Start(0x80FF0000u + Cardinal(i), 0xFF0000FFu - Cardinal(i), 100000, 0, &colors[size_t(i)]);
    anims.push_back(std::move(c));
  }
  for (auto _ : state) {
    for (auto& a : anims) a->NextStep(10);
    // Keep them running: a tick never reaches the end of a 100 s animation, but the
    // benchmark runs long; restart the clocks when they come near it.
    if (static_cast<TAnimatedFloat*>(anims[0].get())->ElapsedTime() > 90000) {
      state.PauseTiming();
      for (int i = 0; i < kCount / 2; ++i) {
        static_cast<TAnimatedFloat*>(anims[size_t(2 * i)].get())->Start(Single(i), Single(i + 500), 100000, 0,
                                                                          &floats[size_t(i)]);
        static_cast<TAnimatedColor*>(anims[size_t(2 * i + 1)].get())
            ->Start(0x80FF0000u + Cardinal(i), 0xFF0000FFu - Cardinal(i), 100000, 0, &colors[size_t(i)]);
      }
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_TickTenThousandAnimations)->Unit(benchmark::kMicrosecond);

}  // namespace
