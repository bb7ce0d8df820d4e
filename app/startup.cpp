#include "app/startup.h"

#include "backends/canvasdx.h"
#include "core/core_init.h"
#include "css/css_init.h"
#include "draw/draw_init.h"
#include "fonts/fonts_init.h"
#include "gdi/raster.h"
#include "images/images_init.h"
#include "panel/panel.h"
#include "pdf/readers_init.h"
#include "render/htglobal.h"
#include "reports/charts/reportcharts_init.h"
#include "render/svg/svgelements.h"
#include "script/adapter/htdefscriptadapter.h"
#include "script/script_init.h"
#include "sheets/sheets_init.h"
#include "slides/slides_init.h"
#include "vcl/displayfonts.h"
#include "word/word_init.h"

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
  InitializePanel();
  InitializeDocumentReaders();
  InitializeSheetReaders();
  InitializeSlideReaders();
  InitializeWordReaders();
  InitializeImages();
  InitializeReportCharts();  // report elements, adapters, script functions, chart kinds
}

void FinalizeGlyphwick() {
  FinalizeReportCharts();
  FinalizeImages();
  FinalizeWordReaders();
  FinalizeSlideReaders();
  FinalizeSheetReaders();
  FinalizeDocumentReaders();
  FinalizePanel();
  FinalizeBackends();
  FinalizeScript();
  FinalizeFonts();
  FinalizeRender();
  FinalizeDraw();
  FinalizeCSS();
  FinalizeCore();
  // Text measuring during layout fills fontconfig's and cairo's caches; they
  // are let go last, once the windows' toolkit holds no font either.
  ReleaseDisplayFonts();
  ReleaseRasterCaches();
}
