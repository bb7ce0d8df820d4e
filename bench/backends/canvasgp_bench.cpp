// The GDI+-role canvas's measuring beside the default canvas's and plain Pango's
// logical extents, in one run: 20,000 distinct words, uncached and cached. (The
// glyph-table page on both canvases is in bench/glyphwick_core.)
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "backends/canvasdx.h"
#include "backends/canvasgp.h"
#include "benchwords.h"
#include "draw/draw_init.h"
#include "rtl/sysutils.h"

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
      f->Widths()->Clear();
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

}  // namespace
