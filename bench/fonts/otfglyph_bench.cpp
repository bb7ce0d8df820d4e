// The glyph table of the font explorer: TOTFGlyph.AsSVG of every glyph of a
// large TrueType font, as UpdateFontTable asks for it. tools/check/glyphbench.py
// times fontTools drawing the same outlines into SVG path data.
//
// Fonts: NotoSansSignWriting (37,886 glyphs, many of them composites) and
// DroidSansFallbackFull (49,382 CJK glyphs), where installed.
#include <benchmark/benchmark.h>

#include "core/core_init.h"
#include "draw/paths.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "fonts/otftables_head.h"
#include "benchfonts.h"

namespace {

const char* const kDroidFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

bool Load(benchmark::State& state, TOTFFont& font, const char* path) {
  InitializeCore();
  try {
    font.LoadFromFile(UTF8ToString(path));
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return false;
  }
  if (!font.Glyf || !font.Head) {
    state.SkipWithError("no glyph outlines");
    return false;
  }
  return true;
}

void GlyphTableSVG(benchmark::State& state, const char* path) {
  TOTFFont font;
  if (!Load(state, font, path)) return;
  const TOTFGlyphTable& t = *font.Glyf;
  const Integer upm = font.Head->unitsPerEm;
  size_t chars = 0;
  for (auto _ : state) {
    for (const TOTFGlyph& g : t.Glyphs) chars += g.AsSVG(t, u" width=\"50\" height=\"50\" ", upm).size();
  }
  benchmark::DoNotOptimize(chars);
  state.counters["glyphs"] = t.GlyphCount();
  state.SetItemsProcessed(int64_t(state.iterations()) * t.GlyphCount());
}

// The outlines alone, without the SVG text.
void GlyphOutlines(benchmark::State& state, const char* path) {
  TOTFFont font;
  if (!Load(state, font, path)) return;
  const TOTFGlyphTable& t = *font.Glyf;
  size_t recs = 0;
  for (auto _ : state) {
    for (const TOTFGlyph& g : t.Glyphs) {
      THtCustomPath p;
      g.AddToPath(t, 0, 0, p, 1);
      recs += p.Recs.size();
    }
  }
  benchmark::DoNotOptimize(recs);
  state.SetItemsProcessed(int64_t(state.iterations()) * t.GlyphCount());
}

void BM_GlyphTableSVGSignWriting(benchmark::State& state) { GlyphTableSVG(state, kSignWriting); }
void BM_GlyphTableSVGDroidFallback(benchmark::State& state) { GlyphTableSVG(state, kDroidFallback); }
void BM_GlyphOutlinesSignWriting(benchmark::State& state) { GlyphOutlines(state, kSignWriting); }

}  // namespace

BENCHMARK(BM_GlyphTableSVGSignWriting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphTableSVGDroidFallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphOutlinesSignWriting)->Unit(benchmark::kMillisecond);
