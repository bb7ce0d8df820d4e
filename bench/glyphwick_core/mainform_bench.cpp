// The window's work on a large font: opening DroidSansFallbackFull (about 49,000
// glyphs) through the open dialog up to its glyph table's laid-out document, the
// table's first paint in the panel's 919 x 362 view and frames scrolled by a
// screen each, and saving the font after a point move
// (tools/check/glyphwick_speed.sh times fontTools' save of the same font beside it).
#include <benchmark/benchmark.h>

#include "app/mainform.h"
#include "app/startup.h"
#include "fonts/otffont.h"
#include "fonts/otftables_glyf.h"
#include "render/flow.h"
#include "rtl/streams.h"
#include "vcl/graphics.h"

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

// The glyph table's view as the panel paints it, DocOffsetY pixels down.
void PaintTable(THtDocument* D, TBitmap& B, Integer DocOffsetY) {
  const TRect r{0, 0, B.Width(), B.Height()};
  D->Draw(&B.Canvas(), r, r, 0, Single(-DocOffsetY), 0);
}

// Opening the font up to the end of the table's first paint (the open repeated
// for each measurement).
void BM_LargeFontToTheTablesFirstPaint(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  B.SetSize(919, 362);
  for (auto _ : state) {
    W.Form->OpenFontFile(u"");
    THtDocument* d = W.Form->GlyphTable->Document();
    if (!d) break;
    PaintTable(d, B, 0);
  }
  if (!W.Form->Font || !W.Form->Font->Glyf) state.SkipWithError("font not installed");
}
BENCHMARK(BM_LargeFontToTheTablesFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(2);

// The large font opened and its table painted once at the top (nil, with the
// benchmark skipped, when the font is not installed).
THtDocument* OpenAndPaintLargeTable(TWindow& W, TBitmap& B, benchmark::State& state) {
  W.Form->OpenFontFile(u"");
  THtDocument* d = W.Form->GlyphTable->Document();
  if (!d) {
    state.SkipWithError("font not installed");
    return nullptr;
  }
  B.SetSize(919, 362);
  PaintTable(d, B, 0);
  return d;
}

// One frame per screen scrolled through the table, each at a new place (cells
// painted for the first time).
void BM_LargeFontTableScrollFrame(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  THtDocument* d = OpenAndPaintLargeTable(W, B, state);
  if (!d) return;
  Integer y = 0;
  for (auto _ : state) {
    y += 362;
    if (y > Integer(d->DocumentHeight) - 362) y = 0;
    PaintTable(d, B, y);
  }
  state.counters["height"] = d->DocumentHeight;
}
BENCHMARK(BM_LargeFontTableScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(100);

// A frame after a restyle (a cell entered by the pointer restyles it): the paint
// rebuilds the culling index of the table's flow.
void BM_LargeFontTableFrameAfterRestyle(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  THtDocument* d = OpenAndPaintLargeTable(W, B, state);
  if (!d) return;
  for (auto _ : state) {
    InvalidatePaintBounds();
    PaintTable(d, B, 3620);
  }
}
BENCHMARK(BM_LargeFontTableFrameAfterRestyle)->Unit(benchmark::kMillisecond)->Iterations(20);

// A frame after the pointer entered or left a cell in view: the restyle of its
// hover colours and the paint.
void BM_LargeFontTableHoverFrame(benchmark::State& state) {
  TWindow W;
  TBitmap B;
  THtDocument* d = OpenAndPaintLargeTable(W, B, state);
  if (!d) return;
  PaintTable(d, B, 3620);
  TElement* cell = nullptr;
  for (THtNode* n = d; n && !cell; n = n->NextNode())
    if (auto* e = dynamic_cast<TElement*>(n); e && e->HasClass(u"glyph") && e->GetRealTop() > 3700) cell = e;
  if (!cell) {
    state.SkipWithError("no cell in view");
    return;
  }
  bool in = false;
  for (auto _ : state) {
    in = !in;
    if (in) cell->MouseEnter(0, 0, {});
    else cell->MouseLeave(0, 0, {});
    PaintTable(d, B, 3620);
  }
}
BENCHMARK(BM_LargeFontTableHoverFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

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
