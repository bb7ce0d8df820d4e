// Deeply nested inline markup: N pairs of "<b><i>" never closed around a line of
// text (tests/fixtures/hostile/deep_inline.html is the 40,000-pair page, made by
// tools/gen/hostile_documents.py). Parse, then layout at 800 px, at 10,000,
// 20,000 and 40,000 pairs: the times must grow with N, not N squared.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cairodoc.h"

namespace {

std::string DeepInline(int64_t Pairs) {
  std::string s = "<!DOCTYPE html><body>";
  for (int64_t i = 0; i < Pairs; ++i) s += "<b><i>";
  return s + "deep text</body>";
}

void BM_DeepInlineParse(benchmark::State& State) {
  const std::string page = DeepInline(State.range(0));
  for (auto _ : State) {
    auto d = OpenOnCairo(page, "");
    benchmark::DoNotOptimize(d.get());
  }
  State.counters["pairs"] = double(State.range(0));
}
BENCHMARK(BM_DeepInlineParse)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DeepInlineLayout(benchmark::State& State) {
  const std::string page = DeepInline(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto d = OpenOnCairo(page, "");
    State.ResumeTiming();
    d->CalcSize(800, 600);
    State.counters["height"] = d->DocumentHeight;
    State.PauseTiming();
    d.reset();
    State.ResumeTiming();
  }
  State.counters["pairs"] = double(State.range(0));
}
BENCHMARK(BM_DeepInlineLayout)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
