/*
 * Converts numbers to and from text, rounds and fills arrays. ParseFloat makes one forward pass
 * through sign, digits, fraction and exponent, while HexStrToInt works from the last digit back.
 * The two formatters hand the digit work to the decimal text and FormatFloat helpers.
 */
#include "core/numutils.h"

#include <cmath>

#include "core/decimaltext.h"
#include "rtl/floattext.h"
#include "rtl/formatsettings.h"

namespace {
inline bool IsDecDigit(Char c) { return c >= u'0' && c <= u'9'; }
}  // namespace

Double ParseFloat(StringView S) {
  const size_t n = S.size();
  size_t i = 0;
  while (i < n && S[i] == u' ') ++i;
  if (i == n) return 0;
  bool negative = false;
  if (S[i] == u'+' || S[i] == u'-') {
    negative = S[i] == u'-';
    ++i;
  } else if (S[i] != u',' && S[i] != u'.' && !IsDecDigit(S[i])) {
    return 0;
  }
  double value = 0;
  for (; i < n && IsDecDigit(S[i]); ++i) value = value * 10 + (S[i] - u'0');
  if (i < n && (S[i] == u'.' || S[i] == u',')) {
    ++i;
    int64_t num = 0, den = 1;
    // Digits past the seventh are consumed but not counted, so num and den stay within 10^7 and
    // are exact as doubles.
    for (int k = 0; i < n && IsDecDigit(S[i]); ++i, ++k)
      if (k < 7) {
        num = num * 10 + (S[i] - u'0');
        den *= 10;
      }
    value += double(num) / double(den);
  }
  if (i < n && (S[i] == u'E' || S[i] == u'e')) {
    ++i;
    bool expNegative = false;
    if (i < n && S[i] == u'-') {
      expNegative = true;
      ++i;
    }
    int e = 0;
    for (int k = 0; i < n && IsDecDigit(S[i]); ++i, ++k)
      if (k < 7) e = e * 10 + (S[i] - u'0');
    // Tested before the sign applies, so 1e17 and 1e-17 both give 0.
    if (e > 16) {
      value = 0;
    } else {
      const float factor = float(std::pow(10.0, expNegative ? -e : e));
      value *= double(factor);
    }
  }
  // A trailing space counts as left over too, so "12 " gives 0.
  if (i < n) return 0;
  return negative ? -value : value;
}

Integer HexStrToInt(StringView S) {
  if (S.empty()) return 0;
  size_t start = 0, end = S.size();
  if (S.size() >= 2 && S[0] == u'0' && S[1] == u'x') start = 2;
  if (end > start && (S[end - 1] == u'h' || S[end - 1] == u'H')) --end;
  uint32_t result = 0, place = 1;
  for (size_t i = end; i > start; --i) {
    Char c = S[i - 1];
    if (c >= u'A' && c <= u'Z') c = Char(c + 32);
    int32_t digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'z')
      digit = c - u'a' + 10;
    // A digit of -1 wraps and so subtracts its place: "1-" gives 16 - 1 = 15.
    result += uint32_t(digit) * place;
    place *= 16;
  }
  return Integer(result);
}

String FloatToStrDot(Extended Value, Integer Decimals) {
  char buf[kDecimalTextMax];
  const Integer n = DecimalToChars(Value, Decimals, buf);
  return String(buf, buf + n);
}

String FormatFloatDot(StringView Format, Extended Value) {
  // Built on the first call and kept, so later changes to the settings don't reach it.
  static const TFormatSettings fs = [] {
    TFormatSettings s = FormatSettings();
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u' ';
    return s;
  }();
  return FormatFloat(Format, Value, fs);
}

// Trunc cuts toward zero, so -2.5 becomes -3.0 and gives -3.
Int64 RoundAway(Double X) { return X < 0 ? Trunc(X - 0.5) : Trunc(X + 0.5); }

void FillInteger(Integer Value, Integer* Dest, Integer Count) {
  for (Integer i = 0; i < Count; ++i) Dest[i] = Value;
}
