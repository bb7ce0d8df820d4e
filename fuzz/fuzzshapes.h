// Start-up of the shape fuzz targets, whose inputs begin with a flag byte.
#pragma once

#include <cstddef>

#include "core/core_init.h"

// Starts the core once; false for an empty input (no flag byte).
inline bool ShapeFuzzReady(size_t Size) {
  static const bool started = [] {
    InitializeCore();
    return true;
  }();
  (void)started;
  return Size > 0;
}
