// Rounding to decimal places.
#pragma once

#include "rtl/types.h"

// value rounded to the multiple of 10^digit nearest to it, halves to the even
// multiple; digit -2 keeps two places after the point.
double RoundTo(double value, Integer digit);
// The same with halves away from zero.
double SimpleRoundTo(double value, Integer digit);
