// The start-up and shut-down of what drawing HTML into a picture needs, for the
// tests of the image converter's renderings.
#pragma once

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"
#include "render/htglobal.h"

inline void StartPictureEngine() {
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
}

inline void StopPictureEngine() {
  FinalizeBackends();
  ReleaseRasterCaches();
}
