#include "script/script_init.h"

#include "script/scriptparser.h"
#include "script/scripttokenizer.h"
#include "script/scriptvisualizers.h"

void InitializeScript() {
  BuildReservedWordTable();
  RegisterStandardVisualizers();
}

// The debugger hook goes first, then the shared library and the visualizers.
void FinalizeScript() {
  SetScriptDebugger(nullptr);
  FreeScriptGlobal();
  FreeVisualizers();
}
