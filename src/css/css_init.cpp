#include "css/css_init.h"

#include "core/core_init.h"
#include "css/builtinsheets.h"
#include "css/cssproperties.h"

void InitializeCSS() {
  InitializeCore();
  BuildCSSPropertyTable();
  BuildBuiltinStyleSheets();
}

// Documents assigned the built-in sheets keep them alive past this point.
void FinalizeCSS() {
  FreeBuiltinStyleSheets();
  FreeCSSPropertyTable();
  TCSSExtension::FreeExtensions();
}
