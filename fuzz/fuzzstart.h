// The start-up of the targets that read documents: the core, the installed fonts and
// the registered document readers. Each step is done once however often it is called.
#pragma once

#include "core/core_init.h"
#include "fonts/fonts_init.h"
#include "pdf/readers_init.h"

inline void StartDocumentReaders() {
  InitializeCore();
  InitializeFonts();
  InitializeDocumentReaders();
}
