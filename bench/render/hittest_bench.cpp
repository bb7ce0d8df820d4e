// Hit tests and bounding rectangles over a glyph table: 6,253 and 49,000 inline
// blocks of 80 x 80 pixels (each with a picture inside) laid out 12 to a line,
// their boxes set by hand as layout would place them.
#include <benchmark/benchmark.h>

#include <memory>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "hitwalk.h"
#include "render/document.h"

namespace {

// Cells holds raw pointers into the tree under Doc, in document order, so they are valid only
// while Doc lives. Moving the struct keeps them good, as the document itself stays put.
struct TGlyphTable {
  std::unique_ptr<THtDocument> Doc;
  std::vector<TElement*> Cells;
  Integer Lines = 0;
};

TGlyphTable MakeTable(Integer N) {
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  TGlyphTable t;
  t.Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  t.Doc->Styles->Parse(
      u"body{margin:8px} .cell{display:inline-block;width:80px;height:80px;border:1px solid #ccc;margin:2px}"
      u" .pic{display:block;width:80px;height:60px} .name{display:block;font-size:10px}");
  String html = u"<body><div id=table>";
  for (Integer i = 0; i < N; ++i) html += u"<div class=cell><svg class=pic></svg><span class=name>a</span></div>";
  html += u"</div></body>";
  t.Doc->AddHTML(html);
  t.Doc->CalcStyle(t.Doc->Styles.get());
  TElement* table = nullptr;
  for (THtNode* n = t.Doc.get(); n; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n)) {
      // Nothing is painted here, so the drawn flag is set by hand.
      e->Flags.Include(efDrawn);
      if (e->GetAttribute(u"id") == u"table") table = e;
      if (e->HasClass(u"cell")) t.Cells.push_back(e);
    }
  const Single cell = 86;  // 80 + borders + margins
  // Rounds up, so a part-filled last line counts: 6,253 cells give 6264 / 12 = 522 lines, the last
  // holding one cell.
  t.Lines = (N + 11) / 12;
  const Single h = t.Lines * cell;
  // The table and its ancestors below the document share one box, 12 * 86 = 1032 wide.
  for (TElement* e = table; e && e != t.Doc.get(); e = e->GetParent())
    e->WritableBox().OuterRect = {0, 0, 12 * cell, h};
  t.Doc->WritableBox().OuterRect = {0, 0, 12 * cell + 16, h + 16};
  for (Integer i = 0; i < N; ++i) {
    TElement* c = t.Cells[size_t(i)];
    // The integer division picks the line before the scaling: cell 13 lands at x = 86, y = 86.
    const Single x = (i % 12) * cell, y = (i / 12) * cell;
    c->WritableBox().OuterRect = {x, y, x + cell, y + cell};
    c->EnsureSelfFlow();
    // Margin 2 plus border 1 puts the 80-pixel content at 3 to 83.
    c->SelfFlow()->ContentRect = {3, 3, 83, 83};
    for (THtNode* k : c->Children())
      if (auto* e = dynamic_cast<TElement*>(k)) e->WritableBox().OuterRect = {0, 0, 80, 60};
  }
  // Runs last, once every box above has been set.
  for (THtNode* n = t.Doc.get(); n; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n)) e->CalcRects();
  return t;
}

void BM_HitTestGlyphTable(benchmark::State& state) {
  TGlyphTable t = MakeTable(Integer(state.range(0)));
  uint32_t seed = 7;
  Integer found = 0;
  for (auto _ : state) {
    // Unsigned wraparound from a fixed seed gives each run the same points.
    seed = seed * 1664525 + 1013904223;
    // The low bits of such a generator repeat quickly, so y takes higher ones; the 22 left exceed
    // the tallest table, 4084 * 86 = 351,224.
    const Single x = Single(seed % 1032), y = Single((seed >> 10) % uint32_t(t.Lines * 86));
    found += ElementAt(t.Doc.get(), x + 8, y + 8) != nullptr;
  }
  state.counters["cells"] = Single(t.Cells.size());
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_HitTestGlyphTable)->Arg(6253)->Arg(49000)->Unit(benchmark::kMicrosecond);

void BM_BoundingRectsGlyphTable(benchmark::State& state) {
  TGlyphTable t = MakeTable(Integer(state.range(0)));
  Single sum = 0;
  // One iteration covers the whole tree, not one cell.
  for (auto _ : state)
    for (THtNode* n = t.Doc.get(); n; n = n->NextNode())
      if (auto* e = dynamic_cast<TElement*>(n)) sum += e->GetBoundingClientRect().Left;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BoundingRectsGlyphTable)->Arg(6253)->Arg(49000)->Unit(benchmark::kMillisecond);

}  // namespace
