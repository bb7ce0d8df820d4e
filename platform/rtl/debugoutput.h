// The debugger output channel. Linux has none, so lines go to a settable sink:
// standard error by default, a test's collector when one is installed.
#pragma once

#include <functional>

#include "rtl/types.h"

// Writes one line to the current sink; safe from any thread.
void OutputDebugString(const String& S);
// Installs the sink (nil restores standard error); returns the previous one.
using TDebugOutputSink = std::function<void(const String& S)>;
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink ASink);
