// A large CFF font (unifont.otf, about 57,000 glyphs) as Glyphwick opens it: the
// outlines stay charstrings until a glyph is shown or edited. The open alone, and
// the open with the text of the whole glyph table (every glyph's picture drawn
// from its charstring, none kept), each with the process's peak resident memory.
// tools/check/glyphwick_cffbench.sh prints these beside fontTools reading the
// same font.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "app/glyphpages.h"
#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "rtl/streams.h"

namespace {

constexpr const char* kUnifont = "/usr/share/fonts/opentype/unifont/unifont.otf";

double PeakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024;
}

void OpenDeferred(benchmark::State& state, bool Table) {
  InitializeCore();
  InitializeFonts();
  TMemoryStream file;
  try {
    file.LoadFromFile(UTF8ToString(kUnifont));
  } catch (const Exception&) {
    state.SkipWithError("unifont.otf not installed (fonts-unifont)");
    return;
  }
  size_t pending = 0, text = 0;
  for (auto _ : state) {
    TOTFFont font;
    font.DeferOutlines = true;
    file.SetPosition(0);
    font.LoadFromStream(file);
    if (Table) text = GlyphTableHTML(&font).size();
    pending = 0;
    for (const TOTFGlyph& g : font.Glyf->Glyphs) pending += g.Pending;
  }
  state.counters["pending_glyphs"] = double(pending);
  state.counters["table_chars"] = double(text);
  state.counters["peak_MB"] = PeakMB();
}

void BM_GlyphwickOpenUnifontOTF(benchmark::State& state) { OpenDeferred(state, false); }
void BM_GlyphwickUnifontOTFTableText(benchmark::State& state) { OpenDeferred(state, true); }
BENCHMARK(BM_GlyphwickOpenUnifontOTF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphwickUnifontOTFTableText)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
