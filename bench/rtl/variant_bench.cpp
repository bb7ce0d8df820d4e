// The variant core's everyday operations: add, compare and copy of integers,
// doubles and text. The allocs_per_op counter must stay 0 for numbers and for
// copies of text (a copy shares the text).
#include <benchmark/benchmark.h>

#include "../countingnew.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "rtl/variant.h"

namespace {

Variant Sample(int kind, int i) {
  switch (kind) {
    case 0: return Variant(Integer(i));
    case 1: return Variant(double(i) + 0.5);
    default: return Variant(String(u"a text of some length, shared by copies ") + Char(u'a' + i % 26));
  }
}

template <class Op>
void Run(benchmark::State& state, Op op) {
  const int kind = int(state.range(0));
  Variant a = Sample(kind, 1), b = Sample(kind, 2);
  const long before = gAllocs.load();
  for (auto _ : state) {
    op(a, b);
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_op"] = double(gAllocs.load() - before) / double(state.iterations());
}

void BM_VariantAdd(benchmark::State& state) {
  Run(state, [](Variant& a, const Variant& b) {
    Variant r = a + b;
    benchmark::DoNotOptimize(r);
  });
}
// Text joins allocate their result; numbers must not.
BENCHMARK(BM_VariantAdd)->Arg(0)->Arg(1)->Arg(2);

void BM_VariantCompare(benchmark::State& state) {
  Run(state, [](Variant& a, const Variant& b) { benchmark::DoNotOptimize(a < b); });
}
BENCHMARK(BM_VariantCompare)->Arg(0)->Arg(1)->Arg(2);

void BM_VariantCopy(benchmark::State& state) {
  Run(state, [](Variant& a, const Variant& b) {
    Variant c = b;
    benchmark::DoNotOptimize(c);
    a = c;
  });
}
BENCHMARK(BM_VariantCopy)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
