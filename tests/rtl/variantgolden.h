// Reading and writing the rows of the variant golden tables made by
// tools/golden/variant_ops.py: tab-separated fields with escapes, doubles as
// their bit patterns, a value as its kind and text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/variant.h"

namespace variant_golden {

// Empty fields are kept, so positions hold: a, tab, tab, b gives three fields, and an empty line
// gives one. The loop goes one step past the last character to store the final field.
inline std::vector<std::string> SplitTabs(const std::string& s) {
  std::vector<std::string> f;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '\t') {
      f.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return f;
}

// Applied to single fields after SplitTabs, so that an escaped tab does not split a row. An
// unknown escape gives the character itself, and a lone backslash at the end stays.
inline std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      r.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

inline std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\\') r += "\\\\";
    else if (c == '\t') r += "\\t";
    else if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else r.push_back(c);
  }
  return r;
}

inline double FromBits(const std::string& h) {
  const uint64_t q = std::stoull(h, nullptr, 16);
  double d;
  std::memcpy(&d, &q, 8);
  return d;
}

// Sixteen padded hex digits, 1.5 being 3FF8000000000000, so results are compared bit by bit, with
// -0 apart from 0.
inline std::string Bits(double d) {
  uint64_t q;
  std::memcpy(&q, &d, 8);
  char buf[20];
  snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(q));
  return buf;
}

inline Variant Make(int kind, const std::string& t) {
  switch (kind) {
    case varEmpty: return Variant();
    case varNull: return NullVariant();
    // Singles are written as double bits, in which every float value is exact.
    case varSingle: return Variant(static_cast<float>(FromBits(t)));
    case varDouble: return Variant(FromBits(t));
    case varCurrency: return Variant(Currency{std::stoll(t)});
    case varDate: return Variant::FromDate(FromBits(t));
    case varOleStr: return Variant::FromOleStr(UTF8ToString(t));
    // Any text but True, even true, makes False.
    case varBoolean: return Variant(t == "True");
    // Parsed unsigned, as stoll throws above 9223372036854775807; the cast keeps the bits and Show
    // casts them back.
    case varUInt64: return Variant::FromInt(static_cast<Int64>(std::stoull(t)), varUInt64);
    case varString: return Variant::FromAnsi(t);
    case varUString: return Variant(UTF8ToString(t));
    default: return Variant::FromInt(std::stoll(t), static_cast<TVarType>(kind));
  }
}

// The counterpart of Make: kind number, tab, value text; Empty and Null leave the text empty.
inline std::string Show(const Variant& v) {
  const TVarType k = v.VType();
  std::string s;
  switch (k) {
    case varEmpty: case varNull: break;
    case varSingle: s = Bits(v.RawSingle()); break;
    case varDouble: case varDate: s = Bits(v.RawDouble()); break;
    case varCurrency: s = std::to_string(v.RawInt64()); break;
    case varBoolean: s = v.RawBoolean() ? "True" : "False"; break;
    case varOleStr: case varString: case varUString: s = Escape(ToUTF8(VarToStr(v))); break;
    case varUInt64: s = std::to_string(static_cast<uint64_t>(v.RawInt64())); break;
    default: s = std::to_string(v.RawInt64());
  }
  return std::to_string(k) + "\t" + s;
}
}  // namespace variant_golden
