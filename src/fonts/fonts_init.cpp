/*
 * Builds the font tables and registers the font service, skipping whichever already exists;
 * shutdown frees the feature dictionary, the tables and the PostScript commands.
 */
#include "fonts/fonts_init.h"

#include "fonts/fontservice.h"
#include "fonts/fonttables.h"
#include "fonts/glyphnames.h"
#include "fonts/otftables_layout.h"
#include "fonts/psinterpreter.h"

void fonts_RegisterResources();

void InitializeFonts() {
  fonts_RegisterResources();
  if (!AdobeGlyphList) LoadFontTables();
  if (!THtCanvasMeta::FontService()) THtCanvasMeta::RegisterFontService(new THtFontService());
}

void FinalizeFonts() {
  FreeFeatureDictionary();
  FreeFontTables();
  FreePSCommands();
}
