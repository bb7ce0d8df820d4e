// Floating-point text and rounding with the run-time's semantics. Numbers written
// as text always use "." as the decimal separator, whatever the locale.
#pragma once

#include "rtl/types.h"

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format with 15 significant digits (FloatToStr).
String FloatToStr(Extended v);
// FloatToStrF(value, format, precision, digits).
String FloatToStrF(Extended v, TFloatFormat format, int precision, int digits);
// FormatFloat masks: "0", "#", ".", ",", "E+"/"E-"/"e+"/"e-", quoted text, ";" sections.
String FormatFloat(StringView mask, Extended v);
// Reads a number written with "." (blanks around it allowed); raises EConvertError
// "'%s' is not a valid floating point value".
Extended StrToFloat(StringView s);
bool TryStrToFloat(StringView s, Extended& v);
Extended StrToFloatDef(StringView s, Extended def);

// The float argument of Format: type is one of e f g n m, prec -1 for the default.
String FormatFloatArg(Char type, Extended v, int prec);

// Rounding: Round halves to even; Trunc drops the fraction; Ceil and Floor as usual.
Int64 Round(Extended v);
Int64 Trunc(Extended v);
Int64 Ceil(Extended v);
Int64 Floor(Extended v);
// a * b / c with 64-bit intermediate, rounded halves away from zero; -1 when c is 0.
Integer MulDiv(Integer a, Integer b, Integer c);
// Equal within epsilon (0 picks a tolerance scaled to the magnitudes).
bool SameValue(Extended a, Extended b, Extended epsilon = 0);
