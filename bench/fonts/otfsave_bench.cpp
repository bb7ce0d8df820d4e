// Saving fonts as sfnt and WOFF without edits: a large TrueType font, and a
// hostile directory of 65,535 tiny tables, whose save must stay linear.
#include <benchmark/benchmark.h>

#include "core/core_init.h"
#include "fonts/otffont.h"
#include "rtl/streams.h"
#include "benchfonts.h"

namespace {


void SaveBoth(TOTFFont& font, benchmark::State& state) {
  for (auto _ : state) {
    TBytesStream sfnt, woff;
    font.SaveToStream(sfnt);
    font.SaveToWOFFStream(woff);
    benchmark::DoNotOptimize(sfnt.Size() + woff.Size());
  }
}

void BM_SaveSignWriting(benchmark::State& state) {
  InitializeCore();
  TOTFFont font;
  try {
    font.LoadFromFile(UTF8ToString(kSignWriting));
  } catch (const Exception&) {
    state.SkipWithError("font not installed");
    return;
  }
  SaveBoth(font, state);
}

void BM_SaveManyTables(benchmark::State& state) {
  InitializeCore();
  const Cardinal n = 65535;
  TBytes file(12 + 16 * size_t(n) + 4, 0);
  file[0] = 0;
  file[1] = 1;
  file[4] = uint8_t(n >> 8);
  file[5] = uint8_t(n);
  for (Cardinal i = 0; i < n; ++i) {
    uint8_t* r = &file[12 + 16 * size_t(i)];
    // The required tables read as zeros from the shared 4 bytes; the rest are
    // distinct unknown tags.
    const Cardinal required[] = {OTFTag("head"), OTFTag("hhea"), OTFTag("loca"), OTFTag("maxp")};
    const Cardinal tag = i < 4 ? required[i] : 0x61616161 + i;
    for (int k = 0; k < 4; ++k) r[k] = uint8_t(tag >> (24 - 8 * k));
    const Cardinal offset = Cardinal(file.size() - 4);
    for (int k = 0; k < 4; ++k) r[8 + k] = uint8_t(offset >> (24 - 8 * k));
    r[15] = 4;
  }
  TOTFFont font;
  try {
    font.LoadFromBytes(file);
  } catch (const Exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  SaveBoth(font, state);
}

}  // namespace

BENCHMARK(BM_SaveSignWriting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveManyTables)->Unit(benchmark::kMillisecond);
