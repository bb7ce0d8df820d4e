// Pixel counts from computed doubles: a NaN or infinite figure gives 0 and huge
// ones stay within the integer range, so sizes from hostile styles never wrap.
#pragma once

#include <algorithm>
#include <cmath>

#include "rtl/types.h"

inline Integer RoundI(double V) { return std::isfinite(V) ? Integer(std::nearbyint(std::clamp(V, -1e9, 1e9))) : 0; }
