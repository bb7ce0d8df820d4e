// Opening OpenType fonts with CFF outlines, which converts every glyph to
// TrueType outlines. tools/check/cffbench.py times the reference reader on the
// same job (every glyph drawn through a cubic-to-quadratic pen into a TrueType
// glyph).
#include <benchmark/benchmark.h>

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "rtl/streams.h"

namespace {

void Open(benchmark::State& state, const char* path) {
  InitializeCore();
  InitializeFonts();
  TMemoryStream file;
  try {
    file.LoadFromFile(UTF8ToString(path));
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return;
  }
  Integer glyphs = 0;
  for (auto _ : state) {
    TOTFFont font;
    file.SetPosition(0);
    font.LoadFromStream(file);
    glyphs = font.Glyf ? font.Glyf->GlyphCount() : 0;
  }
  state.counters["glyphs"] = glyphs;
  state.SetItemsProcessed(int64_t(state.iterations()) * glyphs);
}

void BM_OpenUnifontOTF(benchmark::State& state) { Open(state, "/usr/share/fonts/opentype/unifont/unifont.otf"); }
void BM_OpenFreeSerifOTF(benchmark::State& state) { Open(state, "/usr/share/fonts/opentype/freefont/FreeSerif.otf"); }

}  // namespace

BENCHMARK(BM_OpenUnifontOTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFreeSerifOTF)->Unit(benchmark::kMillisecond);
