// Locale-free fixed-point number text shared by the string builders and the
// number utilities: "." as the separator, halves to even, no trailing fraction
// zeros, no leading zero before the point (.25, -.5), whole values without a point.
#pragma once

#include "rtl/types.h"

// Room for the longest text DecimalToChars writes (a whole double has up to 309
// digits).
constexpr int kDecimalTextMax = 400;

// Writes the text of v with at most `digits` decimals (negative counts as 0) and
// returns its length. NaN and infinities give "NAN", "INF", "-INF". Raises
// EIntOverflow for 19 or more decimals (10^digits leaves the 64-bit range).
Integer DecimalToChars(Extended v, Integer digits, char* out);

// Decimal text of a signed 64-bit integer; returns its length (at most 20).
Integer IntToChars(Int64 v, char* out);
