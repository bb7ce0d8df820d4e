// Full layout (style, boxes, lines, placement) of two pages, first at 1000 x 800
// and then again at a new width (800 and 1000 in turn): a text-free page of
// 20,000 boxes (blocks, inline-blocks, floats, relative and absolute boxes) and
// the DejaVuSans glyph table as Glyphwick shows it. The first layout is timed
// from a parsed, unstyled document (as chromium's first layout of a subtree that
// was display:none); the heap the layout adds (flows, lines, line blocks) is
// given per element. bench/glyphwick_core/layout_chromium.py times chromium on
// the same pages (VM_LAYOUT_PAGES=dir makes this program write them there).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/glyphpages.h"
#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "render/document.h"
#include "tablesheet.h"

namespace {

const char16_t* const BoxSheet =
    u"body {margin: 8px}\n"
    u".sec {margin: 4px 0; padding: 2px; border: 1px solid #ccc}\n"
    u".row {padding: 3px; margin: 2px 10px}\n"
    u".cell {display: inline-block; width: 40px; height: 20px; margin: 2px; border: 1px solid #888}\n"
    u".bar {height: 6px; width: 50%; margin-left: auto}\n"
    u".rel {position: relative; top: 2px; left: 3px; height: 5px; max-width: 300px}\n"
    u".fl {float: left; width: 12px; height: 12px; margin-right: 4px}\n"
    u".abs {position: absolute; right: 4px; top: 2px; width: 8px; height: 8px}\n"
    u".sec {position: relative}\n";

// 2,000 sections of ten boxes each, no text.
String BoxPage() {
  String s = u"<!DOCTYPE html><html><body>";
  for (int i = 0; i < 2000; ++i)
    s += u"<div class=sec><div class=row><div class=cell></div><div class=cell></div><div class=cell></div>"
         u"<div class=cell></div></div><div class=fl></div><div class=bar></div><div class=rel></div>"
         u"<div class=abs></div></div>";
  return s + u"</body></html>";
}

// Writes a page with its sheet, for the chromium script.
void Keep(const char* Name, const String& Html, const char16_t* Sheet) {
  const char* dir = std::getenv("VM_LAYOUT_PAGES");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/" + Name + ".html") << ToUTF8(Html);
  std::ofstream(std::string(dir) + "/" + Name + ".css") << ToUTF8(String(Sheet));
}

std::unique_ptr<THtDocument> Parsed(const String& Html, const char16_t* Sheet) {
  InitializeTablePage();
  auto d = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  d->ClientWidth = 1000;
  d->DeviceWidth = 1000;
  d->Styles->Parse(Sheet);
  d->Parse(Html);
  return d;
}

Integer Elements(THtDocument& D) {
  Integer n = 0;
  ForEachElement(&D, [&](TElement* E) { n += !E->IsText(); });
  return n;
}

// Style and layout of a parsed page; the layout's own time and heap per element
// as counters.
void FirstLayout(benchmark::State& State, const String& Html, const char16_t* Sheet) {
  if (Html.empty()) {
    State.SkipWithError("font not installed");
    return;
  }
  double layout = 0, heap = 0, elements = 0, height = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto d = Parsed(Html, Sheet);
    malloc_trim(0);
    State.ResumeTiming();
    d->CalcStyle(d->Styles.get());
    const size_t before = mallinfo2().uordblks;
    const auto t0 = std::chrono::steady_clock::now();
    d->CalcSize(1000, 800);
    layout += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const size_t after = mallinfo2().uordblks;
    State.PauseTiming();
    elements = double(Elements(*d));
    heap = (double(after) - double(before)) / elements;
    height = d->DocumentHeight;
    d.reset();
    State.ResumeTiming();
  }
  State.counters["layout_ms"] = layout / double(State.iterations());
  State.counters["heap_per_element"] = heap;
  State.counters["elements"] = elements;
  State.counters["height"] = height;
}

void Relayout(benchmark::State& State, const String& Html, const char16_t* Sheet) {
  if (Html.empty()) {
    State.SkipWithError("font not installed");
    return;
  }
  auto d = Parsed(Html, Sheet);
  d->CalcSize(1000, 800);
  bool wide = true;
  for (auto _ : State) {
    d->CalcSize(wide ? 800 : 1000, 800);
    wide = !wide;
  }
}

void BM_Layout20kBoxesFirst(benchmark::State& State) {
  static const String page = BoxPage();
  Keep("boxes", page, BoxSheet);
  FirstLayout(State, page, BoxSheet);
}
BENCHMARK(BM_Layout20kBoxesFirst)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Layout20kBoxesNewWidth(benchmark::State& State) { Relayout(State, BoxPage(), BoxSheet); }
BENCHMARK(BM_Layout20kBoxesNewWidth)->Unit(benchmark::kMillisecond);

void BM_LayoutGlyphTableFirst(benchmark::State& State) {
  Keep("glyphs", TablePage(DejaVu), TableSheet);
  FirstLayout(State, TablePage(DejaVu), TableSheet);
}
BENCHMARK(BM_LayoutGlyphTableFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayoutGlyphTableNewWidth(benchmark::State& State) { Relayout(State, TablePage(DejaVu), TableSheet); }
BENCHMARK(BM_LayoutGlyphTableNewWidth)->Unit(benchmark::kMillisecond);

}  // namespace
