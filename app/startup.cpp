#include "app/startup.h"

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "images/images_init.h"
#include "pdf/readers_init.h"
#include "render/htglobal.h"
#include "render/svgelements.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"

void InitializeGlyphwick() {
  InitializeCore();
  InitializeCSS();
  InitializeDraw();
  InitializeRender();  // element classes by tag, then the document engine's services
  InitializeSVG();
  InitializeFonts();
  InitializeScript();
  InitializeScriptAdapter();
  InitializeBackends();
  InitializeDocumentReaders();
  InitializeImages();
}

void FinalizeGlyphwick() {
  FinalizeImages();
  FinalizeDocumentReaders();
  FinalizeBackends();
  FinalizeScript();
  FinalizeFonts();
  FinalizeRender();
  FinalizeDraw();
  FinalizeCSS();
  FinalizeCore();
}
