#include "rtl/floattext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "rtl/sysutils.h"

namespace {

// Significant digits as the two-step generation of the run-time needs them.
struct TDigits {
  bool negative = false;
  std::string d;  // decimal digits, leading digit non-zero; empty for zero
  int exp = 0;    // value = 0.d1d2d3... * 10^exp
};

// Correctly rounded n significant digits (n >= 1) of a finite v; with n = 0 the
// fewest digits that read back as v.
TDigits SigDigits(double v, int n) {
  TDigits r;
  r.negative = std::signbit(v);
  if (v == 0) return r;
  char buf[80];
  const auto res = n > 0 ? std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, n - 1)
                         : std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') r.d.push_back(*p);
  int e = 0;
  std::from_chars(p + 1 + (p[1] == '+'), res.ptr, e);
  r.exp = e + 1;
  return r;
}

// Rounds half away from zero to `keep` significant digits (keep <= 0 leaves at
// most a carry into a new leading digit), then drops trailing zeros.
void RoundAway(TDigits& r, int keep) {
  if (keep < static_cast<int>(r.d.size())) {
    const bool up = keep >= 0 && r.d[keep] >= '5';
    r.d.resize(keep < 0 ? 0 : keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && r.d[i] == '9') r.d[i--] = '0';
      if (i >= 0) {
        ++r.d[i];
      } else {
        r.d.insert(r.d.begin(), '1');
        ++r.exp;
      }
    }
  }
  while (!r.d.empty() && r.d.back() == '0') r.d.pop_back();
  if (r.d.empty()) r.exp = 0;
}

// Exponent of the leading digit plus one (the count of integer digits of |v|).
int IntDigits(double v) { return SigDigits(v, 17).exp; }

// How many significant digits the first step takes for a fixed-point result that
// needs `needed` of them.
enum TStage : uint8_t {
  stDouble,   // FloatToStrF: 15, or up to 17 when more are needed
  stFormat,   // Format %f %n %m: at least 18, up to 21
  stMask,     // FormatFloat: 17
};

int StageDigits(TStage st, int needed) {
  switch (st) {
    case stDouble:
      return needed <= 15 ? 15 : std::min(needed, 17);
    case stFormat:
      return std::clamp(needed, 18, 21);
    default:
      return 17;
  }
}

// Digits of v rounded to `decimals` places.
TDigits FixedDigits(double v, int decimals, TStage st) {
  const int needed = IntDigits(v) + decimals;
  TDigits r = SigDigits(v, StageDigits(st, needed));
  RoundAway(r, r.exp + decimals);
  r.negative = std::signbit(v);
  return r;
}

String Ascii(std::string_view s) { return Latin1ToString(s); }

// Integer and fraction digit texts of a rounded value.
void SplitDigits(const TDigits& r, int decimals, std::string& ip, std::string& fp) {
  ip.clear();
  fp.clear();
  if (r.d.empty()) {
    fp.assign(decimals, '0');
    return;
  }
  if (r.exp > 0) {
    ip = r.d.substr(0, std::min<size_t>(r.exp, r.d.size()));
    if (static_cast<int>(ip.size()) < r.exp) ip.append(r.exp - ip.size(), '0');
    if (static_cast<int>(r.d.size()) > r.exp) fp = r.d.substr(r.exp);
  } else {
    fp.assign(-r.exp, '0');
    fp += r.d;
  }
  fp.resize(decimals, '0');
}

// Inserts the thousands separator into the integer part of a number text (the
// part before the decimal separator, after a leading "-").
String GroupThousands(const String& s, const TFormatSettings& fs) {
  const size_t start = !s.empty() && s[0] == u'-' ? 1 : 0;
  size_t end = s.find(fs.DecimalSeparator);
  if (end == String::npos) end = s.size();
  String r = s.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) r.push_back(fs.ThousandSeparator);
    r.push_back(s[i]);
  }
  r.append(s, end, String::npos);
  return r;
}

String SpecialText(double v) {
  if (std::isnan(v)) return u"Nan";
  return v < 0 ? u"-Inf" : u"+Inf";
}

String ExponentDigits(int e, int minDigits) {
  String s = IntToStr(e < 0 ? -e : e);
  if (static_cast<int>(s.size()) < minDigits) s.insert(0, minDigits - s.size(), u'0');
  return s;
}

// General format: precision significant digits, fixed notation while the leading
// digit's exponent is in -5 .. precision-1, else d.dddE[-]x.
// Shortest takes the fewest digits that read back as v instead.
String GeneralText(double v, int precision, bool extended, const TFormatSettings& fs, bool shortest = false) {
  if (!std::isfinite(v)) return SpecialText(v);
  precision = std::clamp(precision, 2, 17);
  TDigits r = SigDigits(v, shortest ? 0 : extended ? 17 : std::max(precision, 15));
  RoundAway(r, precision);
  if (r.d.empty()) return u"0";
  String s = r.negative ? u"-" : u"";
  const int e10 = r.exp - 1;
  if (e10 >= precision || e10 < -5) {
    s += static_cast<Char>(r.d[0]);
    if (r.d.size() > 1) {
      s += fs.DecimalSeparator;
      s += Ascii(std::string_view(r.d).substr(1));
    }
    s += u'E';
    if (e10 < 0) s += u'-';
    s += IntToStr(e10 < 0 ? -e10 : e10);
    return s;
  }
  if (r.exp <= 0) {
    s += u'0';
    s += fs.DecimalSeparator;
    s.append(-r.exp, u'0');
    s += Ascii(r.d);
    return s;
  }
  std::string ip = r.d.substr(0, std::min<size_t>(r.exp, r.d.size()));
  if (static_cast<int>(ip.size()) < r.exp) ip.append(r.exp - ip.size(), '0');
  s += Ascii(ip);
  if (static_cast<int>(r.d.size()) > r.exp) {
    s += fs.DecimalSeparator;
    s += Ascii(std::string_view(r.d).substr(r.exp));
  }
  return s;
}

// d.dddE+xxx with precision digits and at least minExp exponent digits; with no
// minimum, an exponent of 0 is left out.
String ExponentText(double v, int precision, int minExp, bool extended, const TFormatSettings& fs,
                    bool shortest = false) {
  if (!std::isfinite(v)) return SpecialText(v);
  precision = std::clamp(precision, 2, 17);
  TDigits r = SigDigits(v, shortest ? 0 : extended ? 17 : std::max(precision, 15));
  RoundAway(r, precision);
  std::string d = r.d;
  const int e10 = d.empty() ? 0 : r.exp - 1;
  d.resize(precision, '0');
  String s = !r.d.empty() && r.negative ? u"-" : u"";
  s += static_cast<Char>(d[0]);
  s += fs.DecimalSeparator;
  s += Ascii(std::string_view(d).substr(1));
  minExp = std::min(minExp, 4);
  if (e10 != 0 || minExp > 0) {
    s += u'E';
    s += e10 < 0 ? u'-' : u'+';
    s += ExponentDigits(e10, minExp);
  }
  return s;
}

// Fixed notation with `decimals` places; "-" only when a non-zero digit shows.
// Results longer than the run-time's 255-character buffer fall back to a short
// exponent form.
String FixedText(double v, int decimals, TStage st, const TFormatSettings& fs, bool* huge = nullptr) {
  if (!std::isfinite(v)) return SpecialText(v);
  const TDigits r = FixedDigits(v, decimals, st);
  if (r.exp + 1 + decimals > 255) {
    if (huge) *huge = true;
    TDigits m = SigDigits(v, 17);
    RoundAway(m, 2);
    m.d.resize(2, '0');
    String s = m.negative ? u"-" : u"";
    s += static_cast<Char>(m.d[0]);
    s += fs.DecimalSeparator;
    s += static_cast<Char>(m.d[1]);
    s += u"E+";
    s += ExponentDigits(m.exp - 1, st == stFormat ? 4 : 3);
    return s;
  }
  std::string ip, fp;
  SplitDigits(r, decimals, ip, fp);
  String s = r.negative && !r.d.empty() ? u"-" : u"";
  s += ip.empty() ? u"0" : Ascii(ip);
  if (decimals > 0) {
    s += fs.DecimalSeparator;
    s += Ascii(fp);
  }
  return s;
}

String CurrencyText(double v, int decimals, TStage st, const TFormatSettings& fs) {
  bool huge = false;
  String s = FixedText(v, decimals, st, fs, &huge);
  if (!huge) s = GroupThousands(s, fs);
  const bool neg = !s.empty() && s[0] == u'-';
  if (neg) s.erase(0, 1);
  else if (huge) s.insert(s.begin(), u' ');
  const String& c = fs.CurrencyString;
  if (!neg) {
    switch (fs.CurrencyFormat) {
      case 0: return c + s;
      case 1: return s + c;
      case 2: return c + u" " + s;
      default: return s + u" " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return u"(" + c + s + u")";
    case 1: return u"-" + c + s;
    case 2: return c + u"-" + s;
    case 3: return c + s + u"-";
    case 4: return u"(" + s + c + u")";
    case 5: return u"-" + s + c;
    case 6: return s + u"-" + c;
    case 7: return s + c + u"-";
    case 8: return u"-" + s + u" " + c;
    case 9: return u"-" + c + u" " + s;
    case 10: return s + u" " + c + u"-";
    case 11: return c + u" " + s + u"-";
    case 12: return c + u" -" + s;
    case 13: return s + u"- " + c;
    case 14: return u"(" + c + u" " + s + u")";
    default: return u"(" + s + u" " + c + u")";
  }
}

}  // namespace

String FloatToStrF(Extended v, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
  if (digits < 0) digits = 2;
  if (digits > 18) digits = 18;
  switch (format) {
    case ffGeneral:
      return GeneralText(v, precision, false, fs);
    case ffExponent:
      return ExponentText(v, precision, digits, false, fs);
    case ffFixed:
      return FixedText(v, digits, stDouble, fs);
    case ffNumber: {
      bool huge = false;
      String s = FixedText(v, digits, stDouble, fs, &huge);
      return huge ? s : GroupThousands(s, fs);
    }
    case ffCurrency:
      return CurrencyText(v, digits, stDouble, fs);
  }
  return String();
}

String FloatToStrF(Extended v, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(v, format, precision, digits, FormatSettings());
}

String FloatToStr(Extended v) { return GeneralText(v, 15, false, FormatSettings()); }

String FormatFloatArg(Char type, Extended v, int prec) {
  const TFormatSettings& fs = FormatSettings();
  const int decimals = prec < 0 ? 2 : std::min(prec, 18);
  switch (type) {
    // Without a precision the digits are the value as written (the shortest that
    // read back as it), not the binary value's 17: 0.00001, not 0.000010000000000000001.
    case u'e':
      return ExponentText(v, prec < 0 ? 17 : prec, 3, true, fs, prec < 0);
    case u'g':
      return GeneralText(v, prec < 0 ? 17 : prec, true, fs, prec < 0);
    case u'f':
      return FixedText(v, decimals, stFormat, fs);
    case u'n': {
      bool huge = false;
      String s = FixedText(v, decimals, stFormat, fs, &huge);
      return huge ? s : GroupThousands(s, fs);
    }
    default:
      return CurrencyText(v, decimals, stFormat, fs);
  }
}

// ---- Format masks ---------------------------------------------------------------

namespace {

// One ";" section of a mask, as the formatter reads it.
struct TMaskSection {
  StringView text;
  int intCount = 0;     // digit placeholders before the decimal point
  int intRequired = 0;  // of those, from the first "0" on
  int decMin = 0;       // placeholders after the point up to the last "0"
  int decMax = 0;       // all placeholders after the point
  bool thousands = false;
  bool scientific = false;
  int expDigits = 0;
};

// Length of the scientific marker at i ("E+", "e-" ...), 0 when there is none.
size_t ScientificAt(StringView s, size_t i) {
  if (i + 1 < s.size() && (s[i] == u'E' || s[i] == u'e') && (s[i + 1] == u'+' || s[i + 1] == u'-') &&
      i + 2 < s.size() && s[i + 2] == u'0')
    return 2;
  return 0;
}

TMaskSection ScanSection(StringView t) {
  TMaskSection m;
  m.text = t;
  bool afterPoint = false;
  int firstZero = -1;
  for (size_t i = 0; i < t.size(); ++i) {
    const Char c = t[i];
    if (c == u'"' || c == u'\'') {
      while (i + 1 < t.size() && t[i + 1] != c) ++i;
      ++i;
    } else if (m.scientific) {
      // Only the exponent's digits follow the marker.
      if (c == u'0') ++m.expDigits;
    } else if (c == u'0' || c == u'#') {
      if (afterPoint) {
        ++m.decMax;
        if (c == u'0') m.decMin = m.decMax;
      } else {
        if (c == u'0' && firstZero < 0) firstZero = m.intCount;
        ++m.intCount;
      }
    } else if (c == u'.') {
      afterPoint = true;
    } else if (c == u',') {
      m.thousands = true;
    } else if (const size_t n = ScientificAt(t, i)) {
      m.scientific = true;
      i += n - 1;
    }
  }
  m.intRequired = firstZero < 0 ? 0 : m.intCount - firstZero;
  return m;
}

// Splits the mask into up to three sections at ";" outside quotes.
int SplitSections(StringView mask, StringView out[3]) {
  int n = 0;
  size_t start = 0;
  for (size_t i = 0; i <= mask.size(); ++i) {
    if (i < mask.size() && (mask[i] == u'"' || mask[i] == u'\'')) {
      const Char q = mask[i];
      while (i + 1 < mask.size() && mask[i + 1] != q) ++i;
      ++i;
      continue;
    }
    if (i == mask.size() || mask[i] == u';') {
      if (n < 3) out[n++] = mask.substr(start, i - start);
      start = i + 1;
      if (n == 3) break;
    }
  }
  return n;
}

// Writes a section for the magnitude of v (the caller writes any sign).
String ApplySection(const TMaskSection& m, double v, const TFormatSettings& fs) {
  const double a = std::fabs(v);
  std::string ip, fp;
  String expText;
  int decShown = m.decMax;
  if (m.scientific) {
    const int intPlaces = std::max(m.intCount, 1);
    TDigits r = SigDigits(a, 17);
    RoundAway(r, intPlaces + m.decMax);
    const int e = r.d.empty() ? 0 : r.exp - intPlaces;
    std::string d = r.d;
    d.resize(intPlaces + m.decMax, '0');
    ip = d.substr(0, intPlaces);
    fp = d.substr(intPlaces);
    while (decShown > m.decMin && fp[decShown - 1] == '0') --decShown;
    if (e < 0) expText.push_back(u'-');
    expText += ExponentDigits(e, m.expDigits);
  } else {
    const TDigits r = FixedDigits(a, m.decMax, stMask);
    SplitDigits(r, m.decMax, ip, fp);
    // Optional decimals drop their trailing zeros, except that a value too small
    // to show keeps them all.
    if (!(r.d.empty() && a != 0))
      while (decShown > m.decMin && fp[decShown - 1] == '0') --decShown;
    if (static_cast<int>(ip.size()) < m.intRequired) ip.insert(0, m.intRequired - ip.size(), '0');
  }
  // Integer digits go to the integer placeholders from the right; surplus digits
  // go with the first placeholder.
  String out;
  int placeholder = 0;  // integer placeholders seen so far
  int decSeen = 0;
  bool afterPoint = false;
  const int ilen = static_cast<int>(ip.size());
  int nextDigit = 0;
  auto putDigit = [&](int k) {
    out.push_back(static_cast<Char>(ip[k]));
    const int right = ilen - 1 - k;
    if (m.thousands && !m.scientific && right > 0 && right % 3 == 0) out.push_back(fs.ThousandSeparator);
  };
  const StringView t = m.text;
  for (size_t i = 0; i < t.size(); ++i) {
    const Char c = t[i];
    if (c == u'"' || c == u'\'') {
      size_t j = i + 1;
      while (j < t.size() && t[j] != c) ++j;
      out.append(t.substr(i + 1, j - i - 1));
      i = j;
    } else if ((c == u'0' || c == u'#') && !afterPoint && expText.empty() == !m.scientific) {
      ++placeholder;
      // Digits for this placeholder: all surplus for the first, else one.
      const int slotFromRight = m.intCount - placeholder;  // placeholders after this one
      const int upto = ilen - slotFromRight;               // digits [nextDigit, upto) go here
      for (; nextDigit < upto; ++nextDigit) putDigit(nextDigit);
    } else if ((c == u'0' || c == u'#') && afterPoint) {
      if (decSeen < decShown) out.push_back(static_cast<Char>(fp[decSeen]));
      ++decSeen;
    } else if (c == u'.' && !afterPoint) {
      afterPoint = true;
      if (m.intCount == 0)
        for (; nextDigit < ilen; ++nextDigit) putDigit(nextDigit);
      if (decShown > 0) out.push_back(fs.DecimalSeparator);
    } else if (c == u',') {
      // grouping only
    } else if (m.scientific && ScientificAt(t, i)) {
      if (m.intCount == 0 && !afterPoint)
        for (; nextDigit < ilen; ++nextDigit) putDigit(nextDigit);
      out.push_back(c);
      if (t[i + 1] == u'+' && expText[0] != u'-') out.push_back(u'+');
      out += expText;
      ++i;
      while (i + 1 < t.size() && (t[i + 1] == u'0' || t[i + 1] == u'#')) ++i;
      afterPoint = true;
      decSeen = m.decMax;
    } else {
      out.push_back(c);
    }
  }
  // A mask with placeholders only after the point still shows the integer digits;
  // one without any placeholder shows its text alone.
  if (m.intCount == 0 && !afterPoint && m.decMax > 0)
    for (; nextDigit < ilen; ++nextDigit) putDigit(nextDigit);
  return out;
}

}  // namespace

String FormatFloat(StringView mask, Extended v, const TFormatSettings& fs) {
  // The run-time formats into a fixed buffer and refuses masks it cannot hold.
  if (mask.size() > 224) throw EConvertError(u"Format string too long");
  if (!std::isfinite(v)) return SpecialText(v);
  StringView sections[3];
  const int n = SplitSections(mask, sections);
  StringView section = sections[0];
  bool writeSign = v < 0;
  if (v < 0 && n >= 2) {
    section = sections[1];
    writeSign = section.empty();
  } else if (v == 0 && n >= 3) {
    section = sections[2];
  }
  if (section.empty()) return GeneralText(v, 15, false, fs);
  const TMaskSection m = ScanSection(section);
  // Values too large for the digits a fixed mask can show take the general form.
  if (!m.scientific && std::fabs(v) >= 1e17) return GeneralText(v, 15, false, fs);
  String s = ApplySection(m, v, fs);
  return writeSign ? u"-" + s : s;
}

String FormatFloat(StringView mask, Extended v) { return FormatFloat(mask, v, FormatSettings()); }

namespace {

// strtod pinned to the "C" locale, so the process locale never changes how text reads.
double StrToDoubleC(const char* s, char** end) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(s, end, c);
}

}  // namespace

namespace {

// [blanks][sign](digits[sep digits]|sep digits)[(E|e)[sign]digits][blanks] as C text
// with "." for sep; false when s has another form.
bool FloatSyntax(StringView s, Char sep, std::string& a) {
  size_t i = 0, n = s.size();
  while (i < n && s[i] <= u' ') ++i;
  while (n > i && s[n - 1] <= u' ') --n;
  a.clear();
  if (i < n && (s[i] == u'+' || s[i] == u'-')) a.push_back(static_cast<char>(s[i++]));
  size_t digits = 0;
  auto take = [&](size_t& count) {
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
      a.push_back(static_cast<char>(s[i++]));
      ++count;
    }
  };
  take(digits);
  if (i < n && s[i] == sep) {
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
  return i == n;
}

bool TryStrToFloatSep(StringView s, Char sep, Extended& v) {
  std::string a;
  if (!FloatSyntax(s, sep, a)) return false;
  char* end = nullptr;
  const double r = StrToDoubleC(a.c_str(), &end);
  // Too large for a double is an error, not infinity.
  if (std::isinf(r)) return false;
  v = r;
  return true;
}

}  // namespace

bool TryStrToFloat(StringView s, Extended& v, const TFormatSettings& fs) {
  return TryStrToFloatSep(s, fs.DecimalSeparator, v);
}

Extended StrToFloat(StringView s, const TFormatSettings& fs) {
  Extended v;
  if (!TryStrToFloat(s, v, fs))
    throw EConvertError(Format(u"'%s' is not a valid floating point value", {String(s)}));
  return v;
}

bool TryStrToFloat(StringView s, Extended& v) {
  // The settings' form with ".", or INF / NAN.
  size_t i = 0, n = s.size();
  while (i < n && s[i] <= u' ') ++i;
  while (n > i && s[n - 1] <= u' ') --n;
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
      v = -std::nan("");  // the sign bit set, as the run-time's NaN has it
      return true;
    }
  }
  return TryStrToFloatSep(s, u'.', v);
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
