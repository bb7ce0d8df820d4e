// Loading a large font and reading every glyph name and advance width, the job
// of the glyph table of the font explorer. tools/check/fontbench.py times the
// same job with the reference reader.
//
// Fonts: NotoSansSignWriting (37,886 TrueType glyphs with post table names) and
// the first font of NotoSansCJK-Regular.ttc (65,535 CFF glyphs; its post table
// has no names, so the loop reads empty names and the advances).
#include <benchmark/benchmark.h>

#include "core/core_init.h"
#include "fonts/otffont.h"
#include "fonts/otftables_cmap.h"
#include "fonts/otftables_maxp.h"
#include "rtl/streams.h"
#include "benchfonts.h"

namespace {

const char* const kCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Loads the font whose offset table lies at Start (0 for a plain font file, the
// first entry of a collection's header otherwise) and reads every name and
// advance; returns the number of glyphs.
Integer LoadAndList(TStream& S, Int64 Start, size_t& Chars) {
  TOTFFont font;
  S.SetPosition(Start);
  font.LoadFromStream(S);
  const Integer n = font.Maxp ? font.Maxp->numGlyphs : 0;
  Int64 sum = 0;
  for (Integer g = 0; g < n; ++g) {
    Chars += font.GetGlyphName(g).size();
    sum += font.GetAdvanceWidth(g);
  }
  benchmark::DoNotOptimize(sum);
  return n;
}

void Run(benchmark::State& state, const char* path, bool collection) {
  TMemoryStream file;
  try {
    file.LoadFromFile(UTF8ToString(path));
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return;
  }
  Int64 start = 0;
  if (collection) {
    uint8_t head[16];
    file.SetPosition(0);
    file.ReadBuffer(head, 16);
    start = Int64(head[12]) << 24 | head[13] << 16 | head[14] << 8 | head[15];
  }
  Integer glyphs = 0;
  size_t chars = 0;
  for (auto _ : state) glyphs = LoadAndList(file, start, chars);
  state.counters["glyphs"] = glyphs;
  state.SetItemsProcessed(int64_t(state.iterations()) * glyphs);
}

void BM_LoadAndListSignWriting(benchmark::State& state) { Run(state, kSignWriting, false); }
void BM_LoadAndListCJK(benchmark::State& state) { Run(state, kCJK, true); }

// Every glyph's character, as the glyph table shows it next to the name.
void BM_GlyphToCharAllGlyphs(benchmark::State& state) {
  TOTFFont font;
  try {
    font.LoadFromFile(UTF8ToString(kSignWriting));
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return;
  }
  const Integer n = font.Maxp->numGlyphs;
  for (auto _ : state) {
    // A fresh table each round, so the first-use work is measured too.
    state.PauseTiming();
    TOTFFont f;
    f.LoadFromFile(UTF8ToString(kSignWriting));
    state.ResumeTiming();
    Cardinal sum = 0;
    for (Integer g = 0; g < n; ++g) sum += f.Cmap->GlyphToChar(Word(g));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}

}  // namespace

BENCHMARK(BM_LoadAndListSignWriting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndListCJK)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphToCharAllGlyphs)->Unit(benchmark::kMillisecond);
