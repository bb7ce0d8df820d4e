// Clocks and waiting. The tick counters are monotonic: they never jump with the
// wall clock.
#pragma once

#include "rtl/types.h"

// Milliseconds since an arbitrary start (boot).
UInt64 GetTickCount64();
// The same, wrapping at 32 bits.
Cardinal GetTickCount();
// High-resolution counter and its ticks per second (nanoseconds here); both
// always succeed.
bool QueryPerformanceCounter(Int64& count);
bool QueryPerformanceFrequency(Int64& frequency);
// Suspends the calling thread for at least ms milliseconds.
void Sleep(Cardinal ms);
