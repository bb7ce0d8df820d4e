// Floating-point text and rounding with the run-time's semantics. Numbers written
// as text always use "." (FormatSettings()), whatever the process locale.
//
// Digit generation follows the run-time: a value is first taken to a fixed number
// of significant digits (correctly rounded), and those digits are then rounded
// half away from zero to what the format asks for. So FloatToStrF(1.005, ffFixed,
// 15, 2) is "1.01" while Format("%.2f") and FormatFloat("0.00") of it give "1.00"
// (they look at more digits first). Infinities are "+Inf" / "-Inf", NaN is "Nan".
#pragma once

#include "rtl/formatsettings.h"

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format with 15 significant digits (FloatToStr).
String FloatToStr(Extended v);
// FloatToStrF(value, format, precision, digits): precision counts significant
// digits (2..17) for ffGeneral and ffExponent; digits is the minimum exponent
// width for ffExponent and the decimals (0..18) for the fixed formats.
String FloatToStrF(Extended v, TFloatFormat format, int precision, int digits);
String FloatToStrF(Extended v, TFloatFormat format, int precision, int digits,
                   const TFormatSettings& fs);
// Format masks: "0" digit, "#" optional digit, "." decimal point, "," thousands
// grouping, "E+" "E-" "e+" "e-" scientific, '...' and "..." literal text, up to
// three ";"-separated sections (positive; negative; zero). An empty mask or
// section gives the general format. A mask longer than 224 characters raises
// EConvertError "Format string too long".
String FormatFloat(StringView mask, Extended v);
String FormatFloat(StringView mask, Extended v, const TFormatSettings& fs);
// Reads a number written with "." (blanks around it allowed; "INF" and "NAN" in
// any case); raises EConvertError "'%s' is not a valid floating point value".
// A value beyond the range of a double is an error, not an infinity.
Extended StrToFloat(StringView s);
bool TryStrToFloat(StringView s, Extended& v);
Extended StrToFloatDef(StringView s, Extended def);
// A number written with the settings' decimal separator (no other): digits, an
// optional sign and exponent, blanks around it. "INF", "NAN" and hexadecimal
// forms are refused, as is "." when the separator is another character.
bool TryStrToFloat(StringView s, Extended& v, const TFormatSettings& fs);
Extended StrToFloat(StringView s, const TFormatSettings& fs);

// The float argument of Format: type is one of e f g n m, prec -1 for the default.
String FormatFloatArg(Char type, Extended v, int prec);

// Rounding: Round halves to even; Trunc drops the fraction; Ceil and Floor as
// usual. NaN, infinities and results beyond Int64 raise EInvalidOp.
Int64 Round(Extended v);
Int64 Trunc(Extended v);
Int64 Ceil(Extended v);
Int64 Floor(Extended v);
// a * b / c with 64-bit intermediate, rounded halves away from zero; -1 when c is 0.
Integer MulDiv(Integer a, Integer b, Integer c);
// Equal within epsilon (0 picks a tolerance scaled to the magnitudes).
bool SameValue(Extended a, Extended b, Extended epsilon = 0);
