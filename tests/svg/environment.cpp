// After the last test the back end shuts down and the rasteriser's process-wide
// caches (fontconfig's, cairo's) go, so the sanitizer builds' leak check sees
// only leaks of ours: pages painted whole draw text.
#include <gtest/gtest.h>

#include "backends/canvasdx.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"

namespace {

class TSvgEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    FinalizeBackends();
    FinalizeDraw();
    ReleaseRasterCaches();
  }
};

[[maybe_unused]] ::testing::Environment* const SvgEnvironment = ::testing::AddGlobalTestEnvironment(new TSvgEnvironment);

}  // namespace
