// Locale-free number reading and writing, with "." as the decimal separator, and
// small numeric helpers.
#pragma once

#include "rtl/types.h"

// Reads a decimal number ("." or "," before the fraction, optional exponent);
// 0 on any failure, including characters left over. Leading spaces are skipped.
// Only 7 fraction and 7 exponent digits count, an exponent above 16 gives 0, and
// the power of ten is taken in single precision.
Double ParseFloat(StringView S);
// Hexadecimal text without validation: "0x" prefix and one trailing "h" allowed;
// each character counts its index in 0-9a-z (ASCII case ignored), -1 when outside;
// wraps at 32 bits.
Integer HexStrToInt(StringView S);
// At most Decimals decimals, halves to even, no trailing zeros, no leading zero
// before the point; raises EIntOverflow for 19 or more decimals.
String FloatToStrDot(Extended Value, Integer Decimals);
// FormatFloat with "." as the decimal and a space as the thousands separator.
String FormatFloatDot(StringView Format, Extended Value);
// Halves away from zero.
Int64 RoundAway(Double X);
inline bool IntInRange(Integer Value, Integer Min, Integer Max) { return Min <= Value && Value <= Max; }
inline bool FloatInRange(Single Value, Single Min, Single Max) { return Min <= Value && Value <= Max; }
void FillInteger(Integer Value, Integer* Dest, Integer Count);
