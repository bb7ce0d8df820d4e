// The canvases' benchmark scene (bordered rounded boxes with gradients and
// one-pixel lines) through the GDI-role canvas, with GDI+ and without; the
// default canvas and plain Cairo run the same scene in canvasdx_bench.cpp.
// Printing 100 glyph-table pages through the GDI-role print canvas; beside it
// tools/check/gdiprint_bench.sh times rsvg-convert making a PDF of the same
// pages from the SVG canvas (written where VM_GDIPRINT_SVG_OUT names).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "backends/canvasdx.h"
#include "backends/canvasgdi.h"
#include "backends/metacanvasdx.h"
#include "backends/metacanvasgdi.h"
#include "boxscene.h"
#include "draw/draw_init.h"
#include "glyphtable.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"
#include "vcl/printers.h"

namespace {

void BM_CanvasGDIBoxesAndLines(benchmark::State& State) {
  static const bool started = (InitializeDraw(), true);
  (void)started;
  THtCanvasGDI c;
  c.AllowGDIP = State.range(0) != 0;
  boxscene::Run(c, State);
}
BENCHMARK(BM_CanvasGDIBoxesAndLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 100 recorded glyph-table pages printed to a PDF file by the print-to-file printer.
void BM_GDIMetaPrint100Pages(benchmark::State& State) {
  static const bool started = (InitializeDraw(), InitializeBackends(), true);
  (void)started;
  std::unique_ptr<THtCanvas> c(THtMetaCanvasGDI::ClassInfo().Create());
  glyphtable::Record(*c, 100);
  c->EndPaging();
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/gdiprint_bench.pdf";
  Printer()->SetPaperSize(210, 297);
  Int64 bytes = 0;
  for (auto _ : State) {
    Printer()->SetFileName(UTF8ToString(file));
    c->Print(nullptr, u"bench");
    State.PauseTiming();
    TFileStream f(UTF8ToString(file), fmOpenRead);
    bytes = f.Size();
    State.ResumeTiming();
  }
  State.counters["pdf_bytes"] = double(bytes);
  if (const char* out = std::getenv("VM_GDIPRINT_SVG_OUT")) {
    // The same pages from the SVG canvas, each a document with its text rules.
    std::unique_ptr<THtCanvas> svg(THtSVGCanvasDX::ClassInfo().Create());
    glyphtable::Record(*svg, 100);
    svg->EndPaging();
    const String style = static_cast<THtSVGCanvas*>(svg.get())->Style();
    for (Integer p = 0; p < svg->PageCount(); ++p) {
      String doc = static_cast<THtPageSVG*>(svg->GetPage(p))->SVG;
      const size_t tag = doc.find(u'>', doc.find(u"<svg"));
      if (tag != String::npos) doc.insert(tag + 1, u"<style>" + style + u"</style>");
      std::ofstream(std::string(out) + "/page-" + std::to_string(1000 + p) + ".svg") << ToUTF8(doc);
    }
  }
}
BENCHMARK(BM_GDIMetaPrint100Pages)->Unit(benchmark::kMillisecond);

}  // namespace
