// Children appended (or put first) one by one to a styled list, each insert
// followed by the document's pass over what is stale: the cost of keeping
// first/last child and nth-child states right after inserts. Under plain rules
// and first/last-child rules the whole run should grow about linearly with the
// number of children (compare the /5000, /10000 and /20000 rows), under an
// nth-child rule too (a child's place is kept by its parent's list). Under a ~
// rule whose left compound matches nothing, each appended child still looks
// through all its earlier siblings (one pass sees one child), so those appends
// grow with the square of the count; shown beside them.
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
BENCHMARK(BM_AppendWithPassesNthChild)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A whole style pass (as the first one after parsing) over one parent with n
// children (an h2, then nine p, and so on; blanks between them), under one
// sibling-dependent rule each (".k" matches nothing). Matching a child must not
// look through its earlier or later siblings: the /10000 and /50000 rows should
// differ by about 5x.
const char16_t* const kSiblingRules[] = {
    u"p:nth-child(2n) {color:#070707}",     u"p:nth-last-child(2) {color:#070707}",
    u"p:nth-of-type(odd) {color:#070707}", u"p + p {color:#070707}",
    u"h2 ~ p {color:#070707}",             u"p:first-of-type {color:#070707} p:last-of-type {color:#080808}",
    u".k ~ p {color:#070707}",
};

void FirstPass(benchmark::State& state) {
  InitializeCSS();
  InitializeRender();
  const Integer n = Integer(state.range(1));
  String html = u"<html><body><div>";
  for (Integer i = 0; i < n; ++i) html += i % 10 == 0 ? u"<h2>h</h2>\n" : u"<p>p</p>\n";
  html += u"</div></body></html>";
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
    d->Styles->Parse(kSiblingRules[state.range(0)]);
    d->Parse(html);
    d->Flags.Exclude(efStyleCalculated);  // everything computed again
    state.ResumeTiming();
    d->CalcStyle(d->Styles.get());
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.SetLabel(StringToUTF8(kSiblingRules[state.range(0)]));
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FirstPassSiblingRule(benchmark::State& state) { FirstPass(state); }
BENCHMARK(BM_FirstPassSiblingRule)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {10000, 50000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
