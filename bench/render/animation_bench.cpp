// One frame of 1,000 running colour transitions on a 1024 x 768 page: the
// animation thread's step alone, and the step with the main thread's share
// (effects handed over, restyle when needed, repaint into a bitmap). Chromium's
// frame interval for the same page comes from animation_chromium.py.
#include <benchmark/benchmark.h>

#include <memory>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/docanimation.h"
#include "render/document.h"
#include "render/htglobal.h"
#include "vcl/graphics.h"
#include "benchpages.h"

namespace {


// The same page animation_chromium.py times.
String Page() {
  String html = u"<body>";
  for (int i = 0; i < 1000; ++i) html += u"<div class=c>ab</div>";
  return html + u"</body>";
}

const String Css =
    u"body{margin:4px;font:12px 'DejaVu Sans'} .c{display:inline-block;width:24px;height:16px;margin:2px;"
    u"color:#ff0000;transition:color 100s linear} .c.h{color:#0000ff}";

struct TAnimatedPage {
  std::unique_ptr<THtDocument> Doc;
  std::unique_ptr<TBitmap> Target;
  TAnimationThread Thread;  // never started: the benchmark steps the document itself

  TAnimatedPage() {
    static const bool init = (InitializeCSS(), InitializeDraw(), InitializeBackends(), InitializeRender(), true);
    (void)init;
    GetAnimationThread()->Disabled = true;
    Doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
    Doc->ClientWidth = kBenchViewW;
    Doc->DeviceWidth = kBenchViewW;
    Doc->Styles->Parse(Css);
    Doc->Parse(Page());
    Doc->CalcSize(kBenchViewW, kBenchViewH);
    Target = std::make_unique<TBitmap>();
    Target->SetPixelFormat(pf32bit);
    Target->SetSize(kBenchViewW, kBenchViewH);
    Doc->OnRepaint = [this](TObject*) {
      const TRect all{0, 0, kBenchViewW, kBenchViewH};
      Doc->Draw(&Target->Canvas(), all, all, 0, 0, 0);
    };
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->GetAttribute(u"class") == u"c") static_cast<TElement*>(n)->SetAttribute(u"class", u"c h");
    Doc->CalcStyle(Doc->Styles.get());
  }
  ~TAnimatedPage() {
    Doc.reset();
    GetAnimationThread()->Disabled = false;
  }
};

void BM_Animate1000ColoursStep(benchmark::State& state) {
  TAnimatedPage p;
  bool changed = false;
  for (auto _ : state) p.Thread.AnimateDoc(p.Doc.get(), 10, changed);
  state.counters["animations"] = p.Doc->AnimationCount();
}
// 100 s transitions: a fixed number of 10 ms steps keeps every one running.
BENCHMARK(BM_Animate1000ColoursStep)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_Animate1000ColoursFrame(benchmark::State& state) {
  TAnimatedPage p;
  bool changed = false;
  for (auto _ : state) {
    p.Thread.AnimateDoc(p.Doc.get(), 10, changed);
    p.Thread.RepaintDoc(p.Doc.get());
  }
  state.counters["animations"] = p.Doc->AnimationCount();
}
BENCHMARK(BM_Animate1000ColoursFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
