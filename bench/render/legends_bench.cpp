// Fieldsets nested in the legends of fieldsets, 18 and 36 levels deep (a page of
// about 2 KB at 18): laying the page out at 1024 px must grow with the levels,
// not double with each one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cairodoc.h"

namespace {

std::string NestedLegends(int64_t Levels) {
  std::string h = "x";
  for (int64_t i = 0; i < Levels; ++i) h = "<fieldset><legend>" + h + "</legend><div>y</div></fieldset>";
  return "<!DOCTYPE html><body>" + h + "</body>";
}

void BM_NestedLegendsLayout(benchmark::State& State) {
  const std::string page = NestedLegends(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    auto d = OpenOnCairo(page, "");
    State.ResumeTiming();
    d->CalcSize(1024, 768);
    State.counters["height"] = d->DocumentHeight;
    State.PauseTiming();
    d.reset();
    State.ResumeTiming();
  }
  State.counters["levels"] = double(State.range(0));
}
BENCHMARK(BM_NestedLegendsLayout)->Arg(18)->Arg(36)->Unit(benchmark::kMillisecond);

}  // namespace
