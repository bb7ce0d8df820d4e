// The font engine's start-up cost for its built-in tables, and glyph-name lookups
// as a PDF or Type 1 font with a few thousand named glyphs makes them.
#include <benchmark/benchmark.h>

#include <vector>

#include "fonts/fonts_init.h"
#include "fonts/fonttables.h"
#include "fonts/glyphnames.h"
#include "rtl/sysutils.h"

namespace {

void BM_LoadFontTables(benchmark::State& state) {
  InitializeFonts();
  for (auto _ : state) {
    LoadFontTables();
    benchmark::DoNotOptimize(AdobeGlyphList);
  }
}
BENCHMARK(BM_LoadFontTables)->Unit(benchmark::kMillisecond);

void BM_GetUnicode(benchmark::State& state) {
  InitializeFonts();
  std::vector<String> names;
  for (Integer i = 0; i < MacGlyphNameCount; ++i) names.emplace_back(MacGlyphNames[i]);
  for (Integer i = 0; i < MacGlyphNameCount; ++i) names.push_back(String(MacGlyphNames[i]) + u".sc");
  for (Integer i = 0; i < 256; ++i) names.push_back(u"glyph" + IntToStr(i));  // unknown names
  for (auto _ : state)
    for (const String& n : names) benchmark::DoNotOptimize(AdobeGlyphList->GetUnicode(n));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_GetUnicode);

}  // namespace
