// The library's built-in functions with stack access, and its fixed bounds.
#pragma once

#include "rtl/types.h"

class THtScriptGlobal;

// The longest text or array a library routine makes: past it the routine fails
// instead of allocating gigabytes.
constexpr Int64 MaxScriptLength = 1 << 24;

// MakeArray to FreeAndNil, the asynchronous three among them.
void RegisterMagicFunctions(THtScriptGlobal* Global);
