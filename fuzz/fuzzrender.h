// The start-up that targets painting documents need before their first input,
// and its shut-down in reverse order at exit: the font map and the font caches
// go, so the leak check finds nothing of theirs.
#pragma once

#include <cstdlib>

#include "backends/canvasdx.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "gdi/raster.h"
#include "render/document.h"

inline void StartRendering() {
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
  std::atexit([] {
    FinalizeRender();
    FinalizeBackends();
    FinalizeDraw();
    FinalizeCSS();
    ReleaseRasterCaches();
  });
}
