// The GDI+-role canvas's measuring beside the default canvas's and plain Pango's
// logical extents, in one run: 20,000 distinct words, uncached and cached. (The
// glyph-table page on both canvases is in bench/glyphwick_core.) Then its paged
// output: the PDF of 100 recorded glyph-table pages beside the same pages painted
// straight onto a Cairo PDF surface, and EndPaging of 250 and 1,000 pages; and
// the font list each role makes for its first page.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/canvasgp.h"
#include "backends/canvasgpmeta.h"
#include "benchwords.h"
#include "glyphtable.h"
#include "draw/draw_init.h"
#include "gdi/devicecontext.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "vcl/graphics.h"

namespace {

constexpr Integer kGPWords = 20000;

void GPStartUp() {
  static const bool started = [] {
    InitializeDraw();
    InitializeBackends();
    return true;
  }();
  (void)started;
}

const std::vector<String>& GPWords() {
  static const std::vector<String> words = BenchWords(kGPWords);
  return words;
}

THtFont* GPBenchFont(const THtCanvasMeta& Cls) {
  GPStartUp();
  return Cls.SharedFontCollection()->GetFont(u"DejaVu Sans", 16, {}, {});
}

void MeasureWords(benchmark::State& State, const THtCanvasMeta& Cls, bool Cached) {
  THtFont* f = GPBenchFont(Cls);
  const THtTextStyle st;
  for (const String& w : GPWords()) Cls.MeasureString(w, f, st, 1, 1, Integer(w.size()));
  for (auto _ : State) {
    if (!Cached) {
      State.PauseTiming();
      f->Widths().Clear();
      State.ResumeTiming();
    }
    for (const String& w : GPWords())
      benchmark::DoNotOptimize(Cls.MeasureString(w, f, st, 1, 1, Integer(w.size())));
  }
}

void BM_GPMeasureStringUncached(benchmark::State& S) { MeasureWords(S, THtCanvasGP::ClassInfo(), false); }
void BM_GPMeasureStringCached(benchmark::State& S) { MeasureWords(S, THtCanvasGP::ClassInfo(), true); }
void BM_DXMeasureStringUncachedBeside(benchmark::State& S) { MeasureWords(S, THtCanvasDX::ClassInfo(), false); }
BENCHMARK(BM_GPMeasureStringUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPMeasureStringCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXMeasureStringUncachedBeside)->Unit(benchmark::kMillisecond);

// Plain Pango with unhinted metrics and unrounded positions: one layout a word.
void BM_GPPangoLayoutExtentsBeside(benchmark::State& State) {
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  PangoContext* ctx = pango_font_map_create_context(map);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(ctx, fo);
  cairo_font_options_destroy(fo);
  pango_context_set_round_glyph_positions(ctx, FALSE);
  PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
  pango_font_description_set_absolute_size(desc, 16 * PANGO_SCALE);
  std::vector<std::string> words;
  for (const String& w : GPWords()) words.push_back(StringToUTF8(w));
  for (auto _ : State) {
    for (const std::string& w : words) {
      PangoLayout* l = pango_layout_new(ctx);
      pango_layout_set_font_description(l, desc);
      pango_layout_set_text(l, w.data(), int(w.size()));
      PangoRectangle logical;
      pango_layout_get_extents(l, nullptr, &logical);
      benchmark::DoNotOptimize(logical.width);
      g_object_unref(l);
    }
  }
  pango_font_description_free(desc);
  g_object_unref(ctx);
  g_object_unref(map);
}
BENCHMARK(BM_GPPangoLayoutExtentsBeside)->Unit(benchmark::kMillisecond);

// ---- Paged output --------------------------------------------------------------------------

std::unique_ptr<THtCanvasGPMeta> RecordGlyphPages(Integer Pages) {
  auto c = std::make_unique<THtCanvasGPMeta>();
  glyphtable::Record(*c, Pages);
  return c;
}

// 100 recorded pages: the PDF document from their metafiles.
void BM_GPSavetoPDFStream100Pages(benchmark::State& State) {
  GPStartUp();
  auto c = RecordGlyphPages(100);
  c->EndPaging();
  Int64 bytes = 0;
  for (auto _ : State) {
    TBytesStream st;
    c->SavetoPDFStream(&st);
    bytes = st.Size();
  }
  State.counters["pdf_bytes"] = double(bytes);
}

// Beside it: the same pages painted by the GDI+-role canvas straight onto a
// Cairo PDF surface, a page at a time.
void BM_GPStraightToCairoPDF100PagesBeside(benchmark::State& State) {
  GPStartUp();
  size_t bytes = 0;
  for (auto _ : State) {
    TBytes out;
    IPtr<TRasterSurface> pdf = TRasterSurface::CreatePdf(
        [&out](const Byte* D, size_t N) { out.insert(out.end(), D, D + N); }, 595, 842);
    for (Integer p = 0; p < 100; ++p) {
      HDC dc = CreateSurfaceDC(pdf.get());
      cairo_scale(static_cast<cairo_t*>(CairoFromDC(dc)), 0.75, 0.75);
      TCanvas target;
      target.BeginPaint(CairoFromDC(dc), {0, 0, 794, 1123});
      {
        THtCanvasGP c;
        THtCanvasScene s;
        s.Init(&target, {0, 0, 794, 1123});
        c.BeginScene(s);
        glyphtable::Page(c, p % 40);
        c.EndScene();
      }
      target.EndPaint();
      DeleteDC(dc);
      pdf->NextPage();
    }
    pdf->Finish();
    bytes = out.size();
  }
  State.counters["pdf_bytes"] = double(bytes);
}

// EndPaging over N recorded pages (the count patched into each footer).
void BM_GPEndPaging(benchmark::State& State) {
  GPStartUp();
  for (auto _ : State) {
    State.PauseTiming();
    auto c = RecordGlyphPages(Integer(State.range(0)));
    State.ResumeTiming();
    c->EndPaging();
    State.PauseTiming();
    c.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}

BENCHMARK(BM_GPSavetoPDFStream100Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPStraightToCairoPDF100PagesBeside)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GPEndPaging)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The installed families as the first page through a role lists them (its
// AllFonts is filled once from GetFonts), beside the default canvas: one list
// call to the font configuration, not a match per family.
void FontList(benchmark::State& State, const THtCanvasMeta& Cls) {
  GPStartUp();
  for (auto _ : State) {
    TStringList names;
    Cls.GetFonts(&names);
    benchmark::DoNotOptimize(names.Count());
  }
}
void BM_GPFontList(benchmark::State& S) { FontList(S, THtCanvasGP::ClassInfo()); }
void BM_GDIFontList(benchmark::State& S) { FontList(S, THtCanvasGDI::ClassInfo()); }
void BM_DXFontListBeside(benchmark::State& S) { FontList(S, THtCanvasDX::ClassInfo()); }
BENCHMARK(BM_GPFontList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GDIFontList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DXFontListBeside)->Unit(benchmark::kMillisecond);

}  // namespace
