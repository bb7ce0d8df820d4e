// 2,000 SVG text labels in one svg laid out and painted at 1024 x 768 (the peer,
// rsvg-convert on the same SVG, runs beside it in tools/check/svgtext_bench.sh,
// which has this program write the SVG through VM_SVGTEXT_OUT), and reading the
// object text of 1,000 components.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "render/document.h"
#include "render/svg/svgelements.h"
#include "vcl/graphics.h"
#include "vcl/persistent.h"

namespace {

// Labels on a 40 x 50 grid with every anchor, some tspans and fills.
std::string LabelsSvg() {
  std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"768\" font-family=\"DejaVu Sans\">";
  const char* const anchors[] = {"start", "middle", "end"};
  for (int i = 0; i < 2000; ++i) {
    const int x = 10 + (i % 40) * 25, y = 12 + (i / 40) * 15;
    s += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" font-size=\"" +
         std::to_string(8 + i % 5) + "\" text-anchor=\"" + anchors[i % 3] + "\" fill=\"#" +
         (i % 2 ? "204080" : "802040") + "\">L" + std::to_string(i) +
         (i % 4 == 0 ? "<tspan dx=\"2\" dy=\"1\">s</tspan>" : "") + "</text>";
  }
  return s + "</svg>";
}

void BM_SvgTextLabels(benchmark::State& state) {
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeSVG();
  const std::string svg = LabelsSvg();
  if (const char* out = std::getenv("VM_SVGTEXT_OUT")) std::ofstream(out) << svg;
  const String html = u"<body style='margin:0'>" + UTF8ToString(svg) + u"</body>";
  TBitmap bitmap;
  bitmap.SetSize(1024, 768);
  for (auto _ : state) {
    THtDocument doc(&THtCanvasDX::ClassInfo());
    doc.Parse(html);
    doc.DoubleBuffered = false;
    doc.CalcSize(1024, 768);
    doc.Draw(&bitmap.Canvas(), TRect{0, 0, 1024, 768});
  }
}
BENCHMARK(BM_SvgTextLabels)->Unit(benchmark::kMillisecond);

void BM_ObjectText1000Components(benchmark::State& state) {
  RegisterControlClasses();
  String text = u"object Outer: TPanel\n  Width = 800\n  Height = 600\n";
  for (int i = 0; i < 999; ++i)
    text += u"  object Field" + IntToStr(i) + u": TEdit\n    Left = " + IntToStr(i % 40 * 20) + u"\n    Top = " +
            IntToStr(i / 40 * 24) + u"\n    Width = 18\n    Text = 'Field '#" + IntToStr(48 + i % 10) +
            u"\n    Align = alNone\n  end\n";
  text += u"end\n";
  // tools/check/svgtext_bench.sh times an fpc reader on the same text.
  if (const char* out = std::getenv("VM_OBJECTTEXT_OUT")) std::ofstream(out) << StringToUTF8(text);
  for (auto _ : state) {
    std::unique_ptr<TComponent> c(ReadComponentFromText(text, nullptr, nullptr));
    benchmark::DoNotOptimize(c.get());
  }
}
BENCHMARK(BM_ObjectText1000Components)->Unit(benchmark::kMillisecond);

}  // namespace
