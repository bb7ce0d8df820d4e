#include "fonts/fonts_init.h"

#include "fonts/fonttables.h"
#include "fonts/glyphnames.h"
#include "fonts/otftables_layout.h"
#include "fonts/psinterpreter.h"

void fonts_RegisterResources();

void InitializeFonts() {
  fonts_RegisterResources();
  if (!AdobeGlyphList) LoadFontTables();
}

void FinalizeFonts() {
  FreeFeatureDictionary();
  FreeFontTables();
  FreePSCommands();
}
