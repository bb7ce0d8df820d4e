// The back end's start-up before the first test and its shut-down after the last,
// as the program runs them; then the rasteriser's process-wide caches go.
#include <gtest/gtest.h>

#include "backends/canvasdx.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"

namespace {

class TBackendsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitializeDraw();
    InitializeBackends();
  }
  void TearDown() override {
    FinalizeBackends();
    FinalizeDraw();
    ReleaseRasterCaches();
  }
};

[[maybe_unused]] ::testing::Environment* const BackendsEnvironment =
    ::testing::AddGlobalTestEnvironment(new TBackendsEnvironment);

}  // namespace
