#include "css/css_init.h"

#include "core/core_init.h"
#include "css/cssproperties.h"

void InitializeCSS() {
  InitializeCore();
  BuildCSSPropertyTable();
}

void FinalizeCSS() { FreeCSSPropertyTable(); }
