// Pointer moves over a glyph table of 49,000 cells (each an inline block with a
// picture and a name) laid out in a 1146-pixel window and painted once, and a
// drag step of a glyph-editor point with the svg repainted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"

namespace {

std::unique_ptr<THtDocument> GlyphTable(Integer N) {
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeSVG();
  auto doc = std::make_unique<THtDocument>(&THtCanvasDX::ClassInfo());
  doc->Styles->Parse(
      u"body{margin:0} .cell{display:inline-block;width:80px;height:80px;border:1px solid #ccc;margin:2px}"
      u" .cell:hover{background:#eef} .pic{display:block;width:80px;height:60px} .name{display:block;font-size:10px}");
  String html = u"<body><div id=table>";
  for (Integer i = 0; i < N; ++i) html += u"<div class=cell><svg class=pic></svg><span class=name>a</span></div>";
  html += u"</div></body>";
  doc->Parse(html);
  doc->CalcSize(1146, 877);
  TBitmap bitmap;
  bitmap.SetSize(1146, 877);
  doc->Draw(&bitmap.Canvas(), TRect{0, 0, 1146, 877});
  return doc;
}

void BM_MouseMoveGlyphTable(benchmark::State& state) {
  std::unique_ptr<THtDocument> doc = GlyphTable(Integer(state.range(0)));
  uint32_t seed = 7;
  for (auto _ : state) {
    seed = seed * 1664525 + 1013904223;
    const Integer x = Integer(seed % 1118), y = Integer((seed >> 10) % 877);
    doc->OnMouseMove(x, y, {});
  }
  state.counters["cells"] = Single(state.range(0));
}
BENCHMARK(BM_MouseMoveGlyphTable)->Arg(6253)->Arg(49000)->Unit(benchmark::kMicrosecond);

// A drag step of one point of an editor page (919 x 478, an outline and 40 point
// rectangles under a viewBox of 2048 units) and the svg painted again (0) or the
// whole page through the document's Draw (1).
void BM_DragStepAndDraw(benchmark::State& state) {
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeSVG();
  THtDocument doc(&THtCanvasDX::ClassInfo());
  doc.Styles->Parse(u".point{draggable:true;fill:red} .outline{fill:#444}");
  String html = u"<svg id=s width=919 height=478 viewBox=\"0 -1900 2048 2400\"><path class=outline d=\"";
  for (Integer i = 0; i < 40; ++i)
    html += (i ? u"L" : u"M") + IntToStr(1024 + Integer(800 * std::cos(i * 0.157))) + u"," +
            IntToStr(-700 + Integer(800 * std::sin(i * 0.157))) + u" ";
  html += u"z\" />";
  for (Integer i = 0; i < 40; ++i)
    html += u"<rect class=point x=" + IntToStr(1000 + Integer(800 * std::cos(i * 0.157))) + u" y=" +
            IntToStr(-724 + Integer(800 * std::sin(i * 0.157))) + u" width=48 height=48 />";
  html += u"</svg>";
  doc.Styles->Parse(u"html,body{margin:0} svg{display:block}");
  doc.Parse(u"<body>" + html + u"</body>");
  doc.CalcSize(919, 478);
  auto* svg = static_cast<TSVGElement*>(doc.GetElementbyId(u"s"));
  TBitmap bitmap;
  bitmap.SetSize(919, 478);
  auto* canvas = static_cast<THtCanvasDX*>(doc.Surface.get());
  const auto paint = [&] {
    THtCanvasScene s;
    s.Init(&bitmap.Canvas(), {0, 0, 919, 478});
    canvas->BeginScene(s);
    svg->Draw(nullptr, THtDrawInfo{});
    canvas->EndScene();
  };
  doc.Draw(&bitmap.Canvas(), TRect{0, 0, 919, 478});
  paint();
  // The first point's centre in window pixels.
  const Single ratio = Single(svg->VXRatio);
  Single offX, offY;
  svg->CentringOffsets(offX, offY);
  const Integer px = Integer((1024 + 800 - 0) * ratio + offX), py = Integer((-700 + 1900) * ratio + offY);
  doc.OnMouseDown(px, py, true, {ssLeft});
  Integer step = 0;
  const bool whole = state.range(0) != 0;
  for (auto _ : state) {
    ++step;
    doc.OnMouseMove(px + 11 + step % 40, py + step % 30, {ssLeft});
    if (whole)
      doc.Draw(&bitmap.Canvas(), TRect{0, 0, 919, 478});
    else
      paint();
  }
  state.counters["dragging"] = doc.DragElement != nullptr;
  doc.OnMouseDown(px + 20, py, false, {ssLeft});
}
BENCHMARK(BM_DragStepAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
