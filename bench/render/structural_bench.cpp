// Children appended (or put first) one by one to a styled list, each insert
// followed by the document's pass over what is stale: the cost of keeping
// first/last child and nth-child states right after inserts. Under plain rules
// and first/last-child rules the whole run should grow about linearly with the
// number of children (compare the /5000, /10000 and /20000 rows). Under an
// nth-child rule matching counts the earlier siblings of each child it tests,
// and under + and ~ rules it looks through them for the left compound, so those
// appends grow with the square of the count; shown beside them.
#include <benchmark/benchmark.h>

#include <memory>

#include "css/css_init.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

namespace {

const char16_t* const kSheets[] = {
    u"li {color:#010101; padding:1px}",
    u"li {color:#010101; padding:1px} li:first-child {color:#020202} li:last-child {color:#030303}",
    u"li {color:#010101; padding:1px} li:nth-child(odd) {color:#040404}",
    u"li {color:#010101; padding:1px} li.k ~ li {color:#050505} li.k + li {color:#060606}",
};

void Append(benchmark::State& state, int Sheet, bool Front) {
  InitializeCSS();
  InitializeRender();
  const Integer n = Integer(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
    d->Styles->Parse(kSheets[Sheet]);
    d->Parse(u"<html><body><ul id=list></ul></body></html>");
    d->CalcStyle(d->Styles.get());
    TElement* list = nullptr;
    for (THtNode* x = d->NextNode(); x && !list; x = x->NextNode())
      if (x->Tag() == u"ul") list = static_cast<TElement*>(x);
    state.ResumeTiming();
    for (Integer i = 0; i < n; ++i) {
      auto* li = new TElement;
      li->SetTag(u"li");
      if (Front && list->GetCount() > 0)
        list->InsertBefore(list->GetChild(0), li);
      else
        list->Add(li);
      d->CalcStyle(d->Styles.get());
    }
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AppendWithPassesPlain(benchmark::State& state) { Append(state, 0, false); }
void BM_AppendWithPassesFirstLast(benchmark::State& state) { Append(state, 1, false); }
void BM_AppendWithPassesNthChild(benchmark::State& state) { Append(state, 2, false); }
void BM_PrependWithPassesFirstLast(benchmark::State& state) { Append(state, 1, true); }
void BM_AppendWithPassesSiblingChains(benchmark::State& state) { Append(state, 3, false); }

BENCHMARK(BM_AppendWithPassesPlain)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendWithPassesFirstLast)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrependWithPassesFirstLast)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendWithPassesSiblingChains)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AppendWithPassesNthChild)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
