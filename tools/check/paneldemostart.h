// The start-up of the panel demo programs: the application, then the engine layers
// under a panel. False without a display (the caller says so and ends with 1).
#pragma once

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "panel/panel.h"
#include "render/htglobal.h"
#include "vcl/forms.h"

// ABeforePanel starts what the demo's pages need beyond the engine (a script
// adapter), before the panel layer.
inline bool StartPanelDemo(void (*ABeforePanel)() = nullptr) {
  Application()->Initialize();
  if (!Application()->HasDisplay()) return false;
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeBackends();
  InitializeRender();
  if (ABeforePanel) ABeforePanel();
  InitializePanel();
  return true;
}
