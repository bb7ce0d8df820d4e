// The glyph table of a whole font as Glyphwick shows it: one cell per glyph with
// its outline as inline svg (DejaVuSans, about 6,000 cells; DroidSansFallbackFull,
// about 49,000). Parsing with the table's style sheet and the first style pass; sizing
// of every svg from its attributes; the first paint of a 1000 x 800 view with the
// cells placed in rows of twelve; the heap each cell holds.
// tools/check/svg_glyphtable_chromium.py times chromium on the same page
// (VM_GLYPHTABLE_HTML=file makes this program write it there;
// VM_GLYPHTABLE_HTML_LARGE likewise for the 49k-glyph font).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "../countingnew.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "../draw/cairoreplay.h"
#include "../render/hitwalk.h"
#include "app/glyphpages.h"
#include "backends/canvasdx.h"
#include "backends/canvasgp.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "render/document.h"
#include "tablesheet.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

std::unique_ptr<THtDocument> Build(const String& Html, THtCanvasClass Canvas = &THtCanvasDX::ClassInfo()) {
  auto d = std::make_unique<THtDocument>(Canvas);
  d->ClientWidth = 1000;
  d->DeviceWidth = 1000;
  d->Styles->Parse(TableSheet);
  d->Parse(Html);
  d->CalcStyle(d->Styles.get());
  return d;
}

std::vector<TSVGElement*> Svgs(THtDocument& D) {
  std::vector<TSVGElement*> r;
  for (THtNode* n = D.NextNode(); n; n = n->NextNode())
    if (n->Is<TSVGElement>()) r.push_back(static_cast<TSVGElement*>(n));
  return r;
}

// Sizes every svg and places it where the table's cells put it: 82 px cells
// (80 and a border), twelve to a row, the svg below the name line.
void SizeAndPlace(const std::vector<TSVGElement*>& S) {
  for (size_t i = 0; i < S.size(); ++i) {
    Integer w, h;
    bool keep;
    S[i]->CalcIntrinsicSize(w, h, keep);
    const Single x = Single(i % 12) * 82 + 1 + 15, y = Single(i / 12) * 82 + 1 + 17;
    S[i]->WritableBox().OuterRect = {x, y, x + Single(w) + 20, y + Single(h) + 20};
    S[i]->CalcRects();
    // The cells' own paint (which needs the page laid out) would hand its
    // opacity down to the svg.
    for (TElement* p = S[i]->GetParent(); p && p->GetStyle(); p = p->GetParent()) p->GetStyle()->CalculatedOpacity = 1;
  }
}

void BM_GlyphTableParseAndStyle(benchmark::State& state) {
  const String& html = TablePage(DejaVu);
  size_t cells = 0;
  for (auto _ : state) {
    auto d = Build(html);
    cells = Svgs(*d).size();
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.counters["cells"] = double(cells);
}
BENCHMARK(BM_GlyphTableParseAndStyle)->Unit(benchmark::kMillisecond);

void BM_GlyphTableSizing(benchmark::State& state) {
  const String& html = TablePage(DejaVu);
  auto d = Build(html);
  const std::vector<TSVGElement*> svgs = Svgs(*d);
  for (auto _ : state) SizeAndPlace(svgs);
}
BENCHMARK(BM_GlyphTableSizing)->Unit(benchmark::kMillisecond);

// The first paint: outlines parsed at attribute time are built into paths on
// the way.
void BM_GlyphTableFirstDraw(benchmark::State& state) {
  const String& html = TablePage(DejaVu);
  TBitmap bitmap;
  bitmap.SetSize(1000, 800);
  for (auto _ : state) {
    state.PauseTiming();
    bitmap.Canvas().SetBrushColor(clWhite);
    bitmap.Canvas().FillRect({0, 0, 1000, 800});
    auto d = Build(html);
    const std::vector<TSVGElement*> svgs = Svgs(*d);
    SizeAndPlace(svgs);
    auto* canvas = static_cast<THtCanvasDX*>(d->Surface.get());
    state.ResumeTiming();
    THtCanvasScene scene;
    scene.Init(&bitmap.Canvas(), {0, 0, 1000, 800});
    canvas->BeginScene(scene);
    for (TSVGElement* s : svgs) {
      // Each in the layer of its stacking context, as the page's paint visits it.
      THtDrawInfo di;
      di.ZIndex = s->GetStyle()->ZIndex;
      s->Draw(nullptr, di);
    }
    canvas->EndScene();
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  // What the paint covered, so that a paint that skipped its cells shows.
  Integer ink = 0;
  for (Integer y = 0; y < 800; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (Integer x = 0; x < 1000; ++x) ink += row[x * 4] < 128;
  }
  state.counters["ink_pixels"] = double(ink);
}
BENCHMARK(BM_GlyphTableFirstDraw)->Unit(benchmark::kMillisecond);

// The page as the window shows it: parsed and styled, laid out by CalcSize and
// painted through the document's Draw into a 1000 x 800 view.
void PageLayoutAndDraw(benchmark::State& state, const char16_t* File,
                       THtCanvasClass Canvas = &THtCanvasDX::ClassInfo()) {
  const String& html = TablePage(File);
  if (html.empty()) {
    state.SkipWithError("font not readable");
    return;
  }
  TBitmap bitmap;
  bitmap.SetSize(1000, 800);
  const TRect view{0, 0, 1000, 800};
  double layout = 0, draw = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto d = Build(html, Canvas);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    d->CalcSize(1000, 800);
    const auto t1 = std::chrono::steady_clock::now();
    d->Draw(&bitmap.Canvas(), view, view, 0, 0, 0);
    const auto t2 = std::chrono::steady_clock::now();
    layout += std::chrono::duration<double, std::milli>(t1 - t0).count();
    draw += std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
  state.counters["layout_ms"] = layout / double(state.iterations());
  state.counters["draw_ms"] = draw / double(state.iterations());
}
void BM_GlyphTablePageDejaVu(benchmark::State& state) { PageLayoutAndDraw(state, DejaVu); }
void BM_GlyphTablePageDroidFallback(benchmark::State& state) { PageLayoutAndDraw(state, DroidFallback); }
// The same page measured and painted by the GDI+-role canvas, for the ratio to
// the default canvas in one run.
void BM_GlyphTablePageDejaVuGP(benchmark::State& state) {
  PageLayoutAndDraw(state, DejaVu, &THtCanvasGP::ClassInfo());
}
BENCHMARK(BM_GlyphTablePageDejaVu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlyphTablePageDejaVuGP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlyphTablePageDroidFallback)->Unit(benchmark::kMillisecond)->Iterations(1);

// The page laid out and painted in a 1146 x 877 view (nil, with the benchmark
// skipped, when the font is not installed), and 200 positions over it.
// VM_HIT_POINTS=file writes the positions there for
// tools/check/hit_speed_chromium.py.
constexpr Integer kViewW = 1146, kViewH = 877;
std::unique_ptr<THtDocument> PointerPage(benchmark::State& state, const char16_t* File, TBitmap& Bitmap,
                                         std::vector<TPoint>& Points) {
  const String& html = TablePage(File);
  if (html.empty()) {
    state.SkipWithError("font not readable");
    return nullptr;
  }
  auto d = Build(html);
  d->ClientWidth = kViewW;
  d->DeviceWidth = kViewW;
  d->CalcSize(kViewW, kViewH);
  Bitmap.SetSize(kViewW, kViewH);
  const TRect view{0, 0, kViewW, kViewH};
  d->Draw(&Bitmap.Canvas(), view, view, 0, 0, 0);
  uint32_t seed = 7;
  for (Integer i = 0; i < 200; ++i) {
    seed = seed * 1664525 + 1013904223;
    Points.push_back({Integer(seed % kViewW), Integer((seed >> 12) % kViewH)});
  }
  if (const char* out = std::getenv("VM_HIT_POINTS")) {
    std::ofstream f(out);
    for (const TPoint& p : Points) f << p.X << " " << p.Y << "\n";
  }
  return d;
}

// Each of the 200 points timed alone through Query (which answers the element
// found): the median and 90th percentile in ms, and how many points fell on a cell.
template <class QueryAt>
void TimePoints(benchmark::State& state, const std::vector<TPoint>& Points, QueryAt&& Query) {
  std::vector<double> times;
  Integer onCells = 0;
  for (auto _ : state) {
    for (const TPoint& p : Points) {
      const auto t0 = std::chrono::steady_clock::now();
      TElement* at = Query(p);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      for (; at && !at->HasClass(u"glyph"); at = at->GetParent()) {
      }
      onCells += at != nullptr;
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["p90_ms"] = times[times.size() * 9 / 10];
  state.counters["on_cells"] = double(onCells) / double(state.iterations());
}

// Pointer moves, as OnMouseMove (the hover restyles of the cells entered and
// left included; the repaint they ask for is left to the frame) or as the hover
// walk alone (what is under the pointer).
void MouseMoves(benchmark::State& state, const char16_t* File, bool WalkOnly) {
  TBitmap bitmap;
  std::vector<TPoint> points;
  std::unique_ptr<THtDocument> d = PointerPage(state, File, bitmap, points);
  if (!d) return;
  d->OnRepaint = [](TObject*) {};
  TimePoints(state, points, [&](const TPoint& p) {
    if (!WalkOnly) {
      d->OnMouseMove(p.X, p.Y, {});
      return d->FHoverElement;
    }
    d->Event->Target = nullptr;
    d->MouseMove(p.X, p.Y, {}, false, THtDrawInfo{});
    return d->Event->Target;
  });
}
void BM_GlyphTableMouseMoveDejaVu(benchmark::State& state) { MouseMoves(state, DejaVu, false); }
void BM_GlyphTableMouseMoveDroidFallback(benchmark::State& state) { MouseMoves(state, DroidFallback, false); }
void BM_GlyphTableHoverWalkDejaVu(benchmark::State& state) { MouseMoves(state, DejaVu, true); }
void BM_GlyphTableHoverWalkDroidFallback(benchmark::State& state) { MouseMoves(state, DroidFallback, true); }
BENCHMARK(BM_GlyphTableMouseMoveDejaVu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlyphTableMouseMoveDroidFallback)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlyphTableHoverWalkDejaVu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlyphTableHoverWalkDroidFallback)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same points through the elements' HitTest (down from the root through the
// last child hit), and the bounding rectangle of every element of the page.
void HitTests(benchmark::State& state, const char16_t* File) {
  TBitmap bitmap;
  std::vector<TPoint> points;
  std::unique_ptr<THtDocument> d = PointerPage(state, File, bitmap, points);
  if (!d) return;
  TimePoints(state, points, [&](const TPoint& p) { return ElementAt(d.get(), Single(p.X), Single(p.Y)); });
}
void BM_GlyphTableHitTestDejaVu(benchmark::State& state) { HitTests(state, DejaVu); }
void BM_GlyphTableHitTestDroidFallback(benchmark::State& state) { HitTests(state, DroidFallback); }
BENCHMARK(BM_GlyphTableHitTestDejaVu)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GlyphTableHitTestDroidFallback)->Unit(benchmark::kMillisecond)->Iterations(3);

void BoundingRects(benchmark::State& state, const char16_t* File) {
  TBitmap bitmap;
  std::vector<TPoint> points;
  std::unique_ptr<THtDocument> d = PointerPage(state, File, bitmap, points);
  if (!d) return;
  Single sum = 0;
  Integer elements = 0;
  for (auto _ : state) {
    elements = 0;
    // Elements as a page's script sees them: text is not one.
    for (THtNode* n = d.get(); n; n = n->NextNode())
      if (n->Is<TElement>() && !static_cast<TElement*>(n)->IsText()) {
        sum += static_cast<TElement*>(n)->GetBoundingClientRect().Left;
        ++elements;
      }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["elements"] = elements;
}
void BM_GlyphTableBoundingRectsDejaVu(benchmark::State& state) { BoundingRects(state, DejaVu); }
void BM_GlyphTableBoundingRectsDroidFallback(benchmark::State& state) { BoundingRects(state, DroidFallback); }
BENCHMARK(BM_GlyphTableBoundingRectsDejaVu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphTableBoundingRectsDroidFallback)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap of the styled and sized table per cell.
void HeapPerCell(benchmark::State& state, const char16_t* File) {
  const String& html = TablePage(File);
  if (html.empty()) state.SkipWithError("font not readable");
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto d = Build(html);
    const std::vector<TSVGElement*> svgs = Svgs(*d);
    SizeAndPlace(svgs);
    const size_t after = mallinfo2().uordblks;
    state.counters["cells"] = double(svgs.size());
    state.counters["bytes_per_cell"] = svgs.empty() ? 0 : double(after - before) / double(svgs.size());
    state.counters["page_bytes_per_cell"] = svgs.empty() ? 0 : double(html.size() * 2) / double(svgs.size());
  }
}
void BM_GlyphTableHeapDejaVu(benchmark::State& state) { HeapPerCell(state, DejaVu); }
void BM_GlyphTableHeapDroidFallback(benchmark::State& state) { HeapPerCell(state, DroidFallback); }
BENCHMARK(BM_GlyphTableHeapDejaVu)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GlyphTableHeapDroidFallback)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The laid-out page's paint beside a replay of its calls ---------------------------------
// The DejaVu Sans table laid out at the window's width, as the window shows it.
// The whole page painted through the document's Draw on Cairo image surfaces
// (in strips of 8,000 rows: Cairo's surfaces stop at 32,767, the page is about
// 47,000 high); the same strips drawn once on the recording canvas and their
// calls played straight into Cairo (the floor); and a 1000 x 700 window of the
// page scrolled to its middle.
constexpr Integer kPageWidth = 1000, kWindowHeight = 700, kStrip = 8000;

std::unique_ptr<THtDocument> LaidOutTable(THtCanvasClass Canvas) {
  InitializeTablePage();
  auto d = std::make_unique<THtDocument>(Canvas);
  d->ClientWidth = kPageWidth;
  d->DeviceWidth = kPageWidth;
  d->Styles->Parse(TableSheet);
  d->Parse(TablePage(DejaVu));
  d->CalcSize(kPageWidth, kWindowHeight);
  return d;
}

// The table painted through Draw in views kPageWidth wide and Height high: down
// the whole page, or the one view at the page's middle.
void PaintViews(benchmark::State& state, Integer Height, bool WholePage) {
  auto d = LaidOutTable(&THtCanvasDX::ClassInfo());
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(kPageWidth, Height);
  const TRect view{0, 0, kPageWidth, Height};
  const Integer first = WholePage ? 0 : d->DocumentHeight / 2;
  const Integer end = WholePage ? d->DocumentHeight : first + 1;
  // The first paint turns the outlines into paths once: timed are repaints, as a
  // window does them (the replay below times only the playing of recorded calls).
  for (Integer top = first; top < end; top += Height) d->Draw(&bitmap.Canvas(), view, view, 0, -Single(top), 0);
  const long news = gAllocs.load();
  for (auto _ : state)
    for (Integer top = first; top < end; top += Height) d->Draw(&bitmap.Canvas(), view, view, 0, -Single(top), 0);
  state.counters["page_height"] = double(d->DocumentHeight);
  // Allocations of a whole-page paint per glyph cell.
  if (WholePage)
    state.counters["allocs_per_cell"] =
        double(gAllocs.load() - news) / double(state.iterations()) / double(std::max<size_t>(1, Svgs(*d).size()));
}

void BM_GlyphTableWholePagePaint(benchmark::State& state) { PaintViews(state, kStrip, true); }
BENCHMARK(BM_GlyphTableWholePagePaint)->Unit(benchmark::kMillisecond);

void BM_GlyphTableWholePageReplay(benchmark::State& state) {
  auto d = LaidOutTable(&THtMetaCanvas::ClassInfo());
  auto* canvas = static_cast<THtMetaCanvas*>(d->Surface.get());
  const TRect strip{0, 0, kPageWidth, kStrip};
  // Records keep page coordinates: the strip's offset is the player's (the root
  // matrix), as the page paint's canvas applies it.
  std::vector<std::unique_ptr<THtMetaList>> strips;
  std::vector<Integer> tops;
  Integer records = 0;
  for (Integer top = 0; top < d->DocumentHeight; top += kStrip) {
    d->Draw(canvas, strip, strip, 0, -Single(top), 0);
    tops.push_back(top);
    strips.emplace_back(canvas->Meta());
    canvas->SetMeta(nullptr);
    if (!strips.back()) {
      state.SkipWithError("nothing recorded");
      return;
    }
    records += strips.back()->Count();
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPageWidth, kStrip);
  for (auto _ : state)
    for (size_t i = 0; i < strips.size(); ++i) {
      cairo_t* cr = cairo_create(s);
      cairo_translate(cr, 0, -double(tops[i]));
      ReplayOnCairo(cr, strips[i].get());
      cairo_destroy(cr);
      cairo_surface_flush(s);
    }
  cairo_surface_destroy(s);
  state.counters["records"] = double(records);
}
BENCHMARK(BM_GlyphTableWholePageReplay)->Unit(benchmark::kMillisecond);

void BM_GlyphTableWindowPaint(benchmark::State& state) { PaintViews(state, kWindowHeight, false); }
BENCHMARK(BM_GlyphTableWindowPaint)->Unit(benchmark::kMillisecond);

}  // namespace
