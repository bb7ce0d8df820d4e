#include "script/script_init.h"

#include "script/scriptparser.h"
#include "script/scripttokenizer.h"

void InitializeScript() { BuildReservedWordTable(); }

// The debugger hook goes first, then the shared library.
void FinalizeScript() {
  SetScriptDebugger(nullptr);
  FreeScriptGlobal();
}
