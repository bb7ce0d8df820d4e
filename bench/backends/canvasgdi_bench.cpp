// The canvases' benchmark scene (bordered rounded boxes with gradients and
// one-pixel lines) through the GDI-role canvas, with GDI+ and without; the
// default canvas and plain Cairo run the same scene in canvasdx_bench.cpp.
#include <benchmark/benchmark.h>

#include "backends/canvasgdi.h"
#include "boxscene.h"
#include "draw/draw_init.h"

namespace {

void BM_CanvasGDIBoxesAndLines(benchmark::State& State) {
  static const bool started = (InitializeDraw(), true);
  (void)started;
  THtCanvasGDI c;
  c.AllowGDIP = State.range(0) != 0;
  boxscene::Run(c, State);
}
BENCHMARK(BM_CanvasGDIBoxesAndLines)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
