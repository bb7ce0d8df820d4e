// One compiled expression over three host variables (integer, float, a
// comparison and "and"), evaluated 1,000,000 times; put beside python3's eval of
// a compiled code object and lua5.4 calling a loaded chunk of the same formula
// (tools/check/script_expression_speed.sh). allocs_per_op must be 0: after the
// first evaluation the temporaries are reused and numbers never allocate.
#include <benchmark/benchmark.h>

#include "../countingnew.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "script/script_init.h"
#include "script/scriptexpression.h"

namespace {

void BM_ExpressionCalc(benchmark::State& state) {
  InitializeScript();
  TScriptExpression e;
  e.Parse(u"(a * 3 + b) / 2 > c and a < 1000");
  THtScriptParser* p = e.Parser();
  TExVariable* a = p->FindVariable(u"a", false);
  TExVariable* b = p->FindVariable(u"b", false);
  TExVariable* c = p->FindVariable(u"c", false);
  a->FValue = Variant(Integer(0));
  b->FValue = Variant(0.5);
  c->FValue = Variant(Integer(100));
  Variant r;
  e.Calc(r);  // compiles and makes the temporaries
  Integer i = 0, trues = 0;
  const long before = gAllocs.load();
  for (auto _ : state) {
    a->FValue.SetInteger(i++ & 1023);
    e.Calc(r);
    trues += r.RawBoolean();
  }
  state.counters["allocs_per_op"] =
      benchmark::Counter(double(gAllocs.load() - before) / double(state.iterations()));
  benchmark::DoNotOptimize(trues);
}
BENCHMARK(BM_ExpressionCalc)->Iterations(1000000);

}  // namespace
