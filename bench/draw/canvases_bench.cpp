// The SVG canvas beside Cairo's own SVG surface, both given the same drawing (the
// glyph pages of DejaVu Sans recorded once: paths, clips, transforms, texts), and
// the recorded drawing stream's size and speed on 100,000 records.
#include <benchmark/benchmark.h>
#include <cairo-svg.h>
#include <malloc.h>

#include <memory>

#include "../../tests/draw/painter.h"
#include "cairoreplay.h"
#include "draw/metacanvas.h"
#include "draw/svgcanvas.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace {

// Plays one recorded document through two SVG writers, then saves and loads a much longer record
// list. Recorded() and Large() build their data on first use and share it among the benchmarks,
// which call them before the timed loop so that building isn't measured. Large() reuses the
// records of Recorded(), so that recording must stay alive. kPages both limits the recording and
// divides the per-page counters.
constexpr Integer kPages = 4;

// The glyph pages, recorded once.
THtMetaCanvas& Recorded() {
  // The canvas is never deleted, and the painter and font collection are static too, so the fonts
  // that text records point to outlast the lambda.
  static THtMetaCanvas* rec = [] {
    static TGlyphPainter painter("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    static std::unique_ptr<THtFontCollection> fonts(THtCanvas::ClassInfo().CreateFontCollection());
    auto* c = new THtMetaCanvas();
    painter.PaintDocument(c, fonts.get(), nullptr, kPages);
    return c;
  }();
  return *rec;
}

void BM_SVGCanvas(benchmark::State& state) {
  THtMetaCanvas& rec = Recorded();
  size_t chars = 0;
  for (auto _ : state) {
    THtSVGCanvas svg;
    // An A4 page in millimetres at 96 dpi: 210 / 25.4 * 96 is about 794 and 297 / 25.4 * 96 about
    // 1123, the pixel size used for the scene and for the Cairo surface.
    svg.BeginPaging(210, 297, 96);
    for (Integer p = 0; p < rec.PageCount(); ++p) {
      // Page 0 is used without a NewPage call, so only later pages ask for one.
      if (p) svg.NewPage(coDefault);
      THtCanvasScene s;
      s.Init(nullptr, TRect{0, 0, 794, 1123});
      svg.BeginScene(s);
      static_cast<THtPageMeta*>(rec.GetPage(p))->Meta->Play(&svg, 1);
      svg.EndScene();
      chars += static_cast<THtPageSVG*>(svg.GetPage(p))->SVG.size();
    }
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations() * kPages), benchmark::Counter::kIsRate);
  state.counters["chars/page"] = double(chars) / double(state.iterations() * kPages);
}
BENCHMARK(BM_SVGCanvas)->Unit(benchmark::kMillisecond);

void BM_CairoSVGSurface(benchmark::State& state) {
  THtMetaCanvas& rec = Recorded();
  size_t bytes = 0;
  for (auto _ : state) {
    // The callback counts the bytes and drops them, so no disk access enters the timing. The total
    // grows over all rounds, hence the division by iterations times pages.
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(
        [](void* c, const unsigned char*, unsigned int n) {
          *static_cast<size_t*>(c) += n;
          return CAIRO_STATUS_SUCCESS;
        },
        &bytes, 794, 1123);
    cairo_t* cr = cairo_create(s);
    for (Integer p = 0; p < rec.PageCount(); ++p) {
      ReplayOnCairo(cr, static_cast<THtPageMeta*>(rec.GetPage(p))->Meta);
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing makes Cairo write out what is still pending, so it belongs inside the timed loop
    // and must come before the byte count is used.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
  }
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations() * kPages), benchmark::Counter::kIsRate);
  state.counters["bytes/page"] = double(bytes) / double(state.iterations() * kPages);
}
BENCHMARK(BM_CairoSVGSurface)->Unit(benchmark::kMillisecond);

// 100,000 records of the glyph pages' mix: paths, texts, clips, states, matrices.
THtMetaList& Large() {
  static THtMetaList* big = [] {
    auto* l = new THtMetaList(false);
    THtMetaCanvas& rec = Recorded();
    // The limit is tested at all three levels, so the list stops at exactly 100,000 records, even
    // in the middle of a page.
    while (l->Count() < 100000)
      for (Integer p = 0; p < rec.PageCount() && l->Count() < 100000; ++p) {
        THtMetaList* m = static_cast<THtPageMeta*>(rec.GetPage(p))->Meta;
        for (Integer i = 0; i < m->Count() && l->Count() < 100000; ++i) l->Add(m->GetRec(i));
      }
    return l;
  }();
  return *big;
}

void BM_MetaSave(benchmark::State& state) {
  THtMetaList& l = Large();
  Int64 size = 0;
  for (auto _ : state) {
    TMemoryStream st;
    l.SavetoStream(&st);
    size = st.Size();
  }
  state.counters["bytes/record"] = double(size) / l.Count();
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * l.Count(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MetaSave)->Unit(benchmark::kMillisecond);

void BM_MetaLoad(benchmark::State& state) {
  THtMetaList& l = Large();
  TMemoryStream st;
  l.SavetoStream(&st);
  std::unique_ptr<THtFontCollection> fonts(THtCanvas::ClassInfo().CreateFontCollection());
  double held = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous load has moved the position, so the stream is rewound before each round.
    st.SetPosition(0);
    const size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    THtMetaList loaded;
    loaded.LoadfromStream(&st, &THtCanvas::ClassInfo(), fonts.get());
    state.PauseTiming();
    // Measured while the loaded list is still alive. The list is destroyed after timing resumes,
    // so the time covers freeing it as well as loading it.
    held = double(mallinfo2().uordblks - before) / loaded.Count();
    state.ResumeTiming();
  }
  state.counters["heap bytes/record"] = held;
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * l.Count(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MetaLoad)->Unit(benchmark::kMillisecond);

}  // namespace
