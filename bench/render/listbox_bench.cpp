// The list of a list-mode select: 1,000 HTML rows measured (each a short-lived
// document) and a 20-row view painted, and a repaint after scrolling by one row.
// Chromium's side (the same options laid out in a select of 20 rows, timed in the
// page): bench/render/listbox_chromium.py.
#include <benchmark/benchmark.h>

#include "cairodoc.h"
#include "render/forms/formcontrols.h"
#include "rtl/sysutils.h"

namespace {

constexpr int kListRows = 1000;

// A list of the given rows, 300 x 20 rows of 16 px text.
std::unique_ptr<TInternalListBox> MakeBenchList() {
  OpenOnCairo("", "");
  auto l = std::make_unique<TInternalListBox>(nullptr);
  l->Font().SetName(u"DejaVu Sans");
  l->Font().SetHeight(-16);
  l->SetBounds(0, 0, 300, 20 * 24);
  l->HandleNeeded();
  for (int i = 0; i < kListRows; ++i)
    l->Items()->Add(u"<b>Item " + IntToStr(i) + u"</b> with <i>some</i> text");
  return l;
}

void BM_ListBoxMeasureAllAndPaint(benchmark::State& State) {
  auto l = MakeBenchList();
  TCanvas c(300, 20 * 24);
  for (auto _ : State) {
    l->RecreateWnd();  // every row measured again
    for (int i = 0; i < kListRows; ++i) benchmark::DoNotOptimize(l->RowHeight(i));
    l->PaintTo(c);
  }
  // Rows measured by their documents, not left at the list's own height.
  State.counters["row0_px"] = l->RowHeight(0);
}
BENCHMARK(BM_ListBoxMeasureAllAndPaint)->Unit(benchmark::kMillisecond);

void BM_ListBoxScrollOneRow(benchmark::State& State) {
  auto l = MakeBenchList();
  TCanvas c(300, 20 * 24);
  for (int i = 0; i < kListRows; ++i) l->RowHeight(i);
  Integer top = 0;
  for (auto _ : State) {
    top = top + 1 >= kListRows - 20 ? 0 : top + 1;
    l->SetTopIndex(top);
    l->PaintTo(c);
  }
}
BENCHMARK(BM_ListBoxScrollOneRow)->Unit(benchmark::kMillisecond);

}  // namespace
