// The window's work on a large font: opening DroidSansFallbackFull (about 49,000
// glyphs) through the open dialog up to its glyph table's document, and saving
// the font after a point move (tools/check/glyphwick_speed.sh times fontTools'
// save of the same font beside it).
#include <benchmark/benchmark.h>

#include "app/mainform.h"
#include "app/startup.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "rtl/streams.h"

namespace {

const char16_t* const kDroid = u"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char16_t* const kDejaVu = u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct TWindow {
  TWindow() {
    InitializeGlyphwick();
    SetDialogHook([](TDialogRequest& R) {
      R.FileName = kDroid;
      return R.Kind == dkOpen ? mrOk : mrCancel;
    });
    Form = std::make_unique<TMainForm>();
    Form->InitInheritedComponent();
  }
  ~TWindow() { SetDialogHook(nullptr); }
  std::unique_ptr<TMainForm> Form;
};

void BM_OpenLargeFontToItsGlyphTable(benchmark::State& state) {
  TWindow W;
  for (auto _ : state) {
    W.Form->OpenFontFile(u"");
    benchmark::DoNotOptimize(W.Form->GlyphTable->Document());
  }
  if (!W.Form->Font || !W.Form->Font->Glyf) state.SkipWithError("font not installed");
  else state.counters["glyphs"] = W.Form->Font->Glyf->GlyphCount();
}
BENCHMARK(BM_OpenLargeFontToItsGlyphTable)->Unit(benchmark::kMillisecond);

void BM_SaveEditedFont(benchmark::State& state) {
  InitializeGlyphwick();
  TOTFFont F;
  F.LoadFromFile(kDejaVu);
  F.Glyf->Glyphs[68].MovePoint(3, 37, -23);
  for (auto _ : state) {
    TBytesStream S;
    F.SaveToStream(S);
    benchmark::DoNotOptimize(S.Size());
  }
}
BENCHMARK(BM_SaveEditedFont)->Unit(benchmark::kMillisecond);

}  // namespace
