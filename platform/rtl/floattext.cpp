#include "rtl/floattext.h"

#include <cmath>
#include <charconv>
#include <clocale>
#include <locale.h>
#include <cstdlib>

#include "rtl/sysutils.h"

namespace {

String Ascii(const char* s) { return Latin1ToString(s); }

// Decimal digits of v: sign, up to `prec` significant digits, decimal exponent.
struct TFloatRec {
  bool negative = false;
  bool special = false;  // NaN or infinity: digits holds the text
  int exponent = 0;      // value = 0.d1d2d3... * 10^exponent
  std::string digits;    // no trailing zeros; empty for zero
};

TFloatRec FloatToDecimal(double v, int prec) {
  TFloatRec r;
  if (std::isnan(v)) {
    r.special = true;
    r.digits = "NAN";
    return r;
  }
  if (std::isinf(v)) {
    r.special = true;
    r.negative = v < 0;
    r.digits = "INF";
    return r;
  }
  r.negative = std::signbit(v);
  if (v == 0) return r;
  if (prec < 1) prec = 1;
  if (prec > 18) prec = 18;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific, prec - 1);
  *res.ptr = 0;
  // buf: d.ddddde[+-]xx
  std::string d;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.push_back(*p);
  const int e = std::atoi(p + 1);
  while (!d.empty() && d.back() == '0') d.pop_back();
  r.digits = d;
  r.exponent = e + 1;
  return r;
}

String ExponentText(int e, int minDigits) {
  String s = e < 0 ? u"-" : u"+";
  String digits = IntToStr(e < 0 ? -e : e);
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), u'0');
  return s + digits;
}

String GroupThousands(const String& intPart) {
  String r;
  const int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) r.push_back(u',');
    r.push_back(intPart[i]);
  }
  return r;
}

String FixedText(double v, int decimals, bool thousands) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::fixed, decimals);
  *res.ptr = 0;
  String s = Ascii(buf);
  const size_t dot = s.find(u'.');
  String ip = dot == String::npos ? s : s.substr(0, dot);
  String fp = dot == String::npos ? String() : s.substr(dot);
  if (thousands) ip = GroupThousands(ip);
  bool allZero = true;
  for (Char c : s)
    if (c >= u'1' && c <= u'9') allZero = false;
  return (v < 0 && !allZero ? u"-" : u"") + ip + fp;
}

}  // namespace

String FloatToStrF(Extended v, TFloatFormat format, int precision, int digits) {
  if (std::isnan(v)) return u"NAN";
  if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
  if (precision > 18) precision = 18;
  switch (format) {
    case ffGeneral: {
      const TFloatRec r = FloatToDecimal(v, precision);
      if (r.digits.empty()) return u"0";
      String s = r.negative ? u"-" : u"";
      if (r.exponent > precision || r.exponent < -4) {
        s += static_cast<Char>(r.digits[0]);
        if (r.digits.size() > 1) {
          s += u'.';
          s += Ascii(r.digits.c_str() + 1);
        }
        s += u'E';
        s += ExponentText(r.exponent - 1, digits);
        return s;
      }
      if (r.exponent <= 0) {
        s += u"0.";
        s.append(-r.exponent, u'0');
        s += Ascii(r.digits.c_str());
        return s;
      }
      String d = Ascii(r.digits.c_str());
      if (static_cast<int>(d.size()) <= r.exponent) {
        d.append(r.exponent - d.size(), u'0');
        return s + d;
      }
      return s + d.substr(0, r.exponent) + u"." + d.substr(r.exponent);
    }
    case ffExponent: {
      TFloatRec r = FloatToDecimal(v, precision);
      String s = r.negative && !r.digits.empty() ? u"-" : u"";
      std::string d = r.digits;
      if (d.empty()) {
        d = "0";
        r.exponent = 1;
      }
      d.resize(precision < 1 ? 1 : precision, '0');
      s += static_cast<Char>(d[0]);
      if (d.size() > 1) {
        s += u'.';
        s += Ascii(d.c_str() + 1);
      }
      s += u'E';
      s += ExponentText(r.exponent - 1, digits);
      return s;
    }
    case ffFixed:
    case ffCurrency:
      return FixedText(v, digits, false);
    case ffNumber:
      return FixedText(v, digits, true);
  }
  return String();
}

String FloatToStr(Extended v) { return FloatToStrF(v, ffGeneral, 15, 0); }

String FormatFloatArg(Char type, Extended v, int prec) {
  switch (type) {
    case u'e':
      return FloatToStrF(v, ffExponent, prec < 0 ? 15 : prec, 3);
    case u'f':
      return FloatToStrF(v, ffFixed, 18, prec < 0 ? 2 : prec);
    case u'g':
      return FloatToStrF(v, ffGeneral, prec < 0 ? 15 : prec, 3);
    case u'n':
      return FloatToStrF(v, ffNumber, 18, prec < 0 ? 2 : prec);
    default:
      return FloatToStrF(v, ffCurrency, 18, prec < 0 ? 2 : prec);
  }
}

String FormatFloat(StringView mask, Extended v) {
  // Placeholder-free masks and the common "0.00" / "#,##0.###" forms.
  String m(mask);
  const size_t dot = m.find(u'.');
  int minDec = 0, maxDec = 0;
  if (dot != String::npos)
    for (size_t i = dot + 1; i < m.size(); ++i) {
      if (m[i] == u'0') ++minDec, ++maxDec;
      else if (m[i] == u'#') ++maxDec;
      else break;
    }
  const bool thousands = m.find(u',') != String::npos;
  String s = FixedText(v, maxDec, thousands);
  if (maxDec > minDec) {
    while (!s.empty() && s.back() == u'0' && maxDec > minDec) {
      s.pop_back();
      --maxDec;
    }
    if (!s.empty() && s.back() == u'.') s.pop_back();
  }
  return s;
}

namespace {

// strtod pinned to the "C" locale, so the process locale never changes how text reads.
double StrToDoubleC(const char* s, char** end) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(s, end, c);
}

}  // namespace

bool TryStrToFloat(StringView s, Extended& v) {
  // [blanks][sign](digits[.digits]|.digits)[(E|e)[sign]digits][blanks], or INF / NAN.
  size_t i = 0, n = s.size();
  while (i < n && s[i] <= u' ') ++i;
  while (n > i && s[n - 1] <= u' ') --n;
  std::string a;
  a.reserve(n - i);
  bool neg = false;
  if (i < n && (s[i] == u'+' || s[i] == u'-')) {
    neg = s[i] == u'-';
    ++i;
  }
  const StringView body = s.substr(i, n - i);
  if (body.size() == 3) {
    const String u = UpperCase(body);
    if (u == u"INF") {
      v = neg ? -HUGE_VAL : HUGE_VAL;
      return true;
    }
    if (u == u"NAN") {
      v = std::nan("");
      return true;
    }
  }
  if (neg) a.push_back('-');
  size_t digits = 0;
  auto take = [&](size_t& count) {
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
      a.push_back(static_cast<char>(s[i++]));
      ++count;
    }
  };
  take(digits);
  if (i < n && s[i] == u'.') {
    a.push_back('.');
    ++i;
    take(digits);
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == u'e' || s[i] == u'E')) {
    a.push_back('e');
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) a.push_back(static_cast<char>(s[i++]));
    size_t ed = 0;
    take(ed);
    if (ed == 0) return false;
  }
  if (i != n) return false;
  char* end = nullptr;
  const double r = StrToDoubleC(a.c_str(), &end);
  // Too large for a double is an error, not infinity.
  if (std::isinf(r)) return false;
  v = r;
  return true;
}

Extended StrToFloat(StringView s) {
  Extended v;
  if (!TryStrToFloat(s, v))
    throw EConvertError(Format(u"'%s' is not a valid floating point value", {String(s)}));
  return v;
}

Extended StrToFloatDef(StringView s, Extended def) {
  Extended v;
  return TryStrToFloat(s, v) ? v : def;
}

namespace {

// The conversions below raise EInvalidOp for NaN, infinities and results beyond Int64.
Int64 ToInt64(double r) {
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw EInvalidOp(u"Invalid floating point operation");
  return static_cast<Int64>(r);
}

}  // namespace

Int64 Round(Extended v) {
  // Halves go to the even neighbour, whatever the floating-point rounding mode.
  const double f = std::floor(v);
  const double d = v - f;
  double r = f;
  if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  return ToInt64(r);
}
Int64 Trunc(Extended v) { return ToInt64(std::trunc(v)); }
Int64 Ceil(Extended v) { return ToInt64(std::ceil(v)); }
Int64 Floor(Extended v) { return ToInt64(std::floor(v)); }

Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  const Int64 p = static_cast<Int64>(a) * b;
  Int64 q = p / c;
  const Int64 r = p % c;
  // Halves away from zero.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<Int64>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  return static_cast<Integer>(q);
}

bool SameValue(Extended a, Extended b, Extended epsilon) {
  if (epsilon == 0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= epsilon;
}
