#include "script/script_init.h"

#include "script/scripttokenizer.h"

void InitializeScript() { BuildReservedWordTable(); }

void FinalizeScript() {}
