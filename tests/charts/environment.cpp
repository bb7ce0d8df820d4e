// The chart tests measure legend texts with the Cairo back end; after the last
// test the back end and the rasteriser's process-wide caches go, so the
// sanitizer builds' leak check sees only leaks of ours.
#include <gtest/gtest.h>

#include "backends/canvasdx.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"
#include "tests/charts/chartframekind.h"

namespace {

class TChartEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeDraw();
    InitializeBackends();
    RegisterFrameChartKinds();
  }
  void TearDown() override {
    FinalizeChartTypes();
    FinalizeBackends();
    FinalizeDraw();
    ReleaseRasterCaches();
  }
};

[[maybe_unused]] ::testing::Environment* const ChartEnvironment =
    ::testing::AddGlobalTestEnvironment(new TChartEnvironment);

}  // namespace
