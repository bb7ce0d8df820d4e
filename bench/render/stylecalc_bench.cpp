// Style computation of whole documents: the 10 MB text of the markup benchmarks
// (python3-doc pages) with debian-reference.css, restyled from scratch; one hover
// on a cell of a glyph table (the state change restyles the row's subtree); and
// the heap the elements and their computed styles hold, per element.
// tools/check/stylecalc_chromium.py times chromium on the same page.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../core/bench_html.h"
#include "css/css_init.h"
#include "render/document.h"
#include "tests/render/fixedcanvas.h"

namespace {

String SheetText() {
  std::ifstream f("/usr/share/debian-reference/debian-reference.css");
  std::stringstream ss;
  ss << f.rdbuf();
  return UTF8ToString(ss.str());
}

Integer CountElements(THtDocument& D) {
  Integer n = 0;
  for (THtNode* x = D.NextNode(); x; x = x->NextNode())
    if (!x->Tag().empty()) ++n;
  return n;
}

std::unique_ptr<THtDocument> MakeDocument(const String& Html, const String& Css) {
  auto d = std::make_unique<THtDocument>(&TFixedCanvas::ClassInfo());
  d->ClientWidth = 1200;
  d->DeviceWidth = 1200;
  d->Styles->Parse(Css);
  d->Parse(Html);
  return d;
}

void BM_CalcStyle10MB(benchmark::State& state) {
  InitializeCSS();
  InitializeRender();
  const String html = UTF8ToString(BenchHtml());
  auto d = MakeDocument(html, SheetText());
  d->CalcStyle(d->Styles.get());
  for (auto _ : state) {
    d->Flags.Exclude(efStyleCalculated);  // everything computed again
    benchmark::DoNotOptimize(d->CalcStyle(d->Styles.get()));
  }
  state.counters["elements"] = CountElements(*d);
}
BENCHMARK(BM_CalcStyle10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// A glyph table: 256 rows of 16 cells, a hover rule on the cells.
void BM_HoverGlyphCell(benchmark::State& state) {
  InitializeCSS();
  InitializeRender();
  String html = u"<html><body><table class=glyphs>";
  for (int r = 0; r < 256; ++r) {
    html += u"<tr>";
    for (int c = 0; c < 16; ++c) html += u"<td class=g title=\"U+" + IntToStr(r * 16 + c) + u"\">&#" + IntToStr(0x4E00 + r * 16 + c) + u";</td>";
    html += u"</tr>";
  }
  html += u"</table></body></html>";
  auto d = MakeDocument(html, u"td.g {padding:2px; border:1px solid #ccc} td.g:hover {background-color:#def}");
  d->CalcStyle(d->Styles.get());
  TElement* cell = nullptr;
  for (THtNode* x = d->NextNode(); x; x = x->NextNode())
    if (x->Tag() == u"td" && x->GetAttribute(u"title") == u"U+2000") cell = static_cast<TElement*>(x);
  bool on = true;
  for (auto _ : state) {
    cell->SetPseudoClass(pcHover, on, false);
    on = !on;
    benchmark::DoNotOptimize(d->CalcStyle(d->Styles.get()));
  }
}
BENCHMARK(BM_HoverGlyphCell)->Unit(benchmark::kMicrosecond);

// Heap per element: the parsed document, then after its first style pass.
void BM_HeapPerElement(benchmark::State& state) {
  InitializeCSS();
  InitializeRender();
  const String html = UTF8ToString(BenchHtml());
  const String css = SheetText();
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto d = MakeDocument(html, css);
    const size_t parsed = mallinfo2().uordblks;
    d->CalcStyle(d->Styles.get());
    const size_t styled = mallinfo2().uordblks;
    const double n = CountElements(*d);
    double nodes = 0;
    for (THtNode* x = d->NextNode(); x; x = x->NextNode()) ++nodes;
    state.counters["elements"] = n;
    state.counters["nodes"] = nodes;
    state.counters["styled_bytes_per_node"] = double(styled - before) / nodes;
    state.counters["parsed_bytes_per_element"] = double(parsed - before) / n;
    state.counters["styled_bytes_per_element"] = double(styled - before) / n;
  }
}
BENCHMARK(BM_HeapPerElement)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
