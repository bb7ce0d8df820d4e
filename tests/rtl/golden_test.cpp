// Number and date text against a table that an independent oracle answered
// (tools/golden/make_rtl_text.py). Doubles travel as the hexadecimal digits of
// their bits; a result "!EClass" means that exception class is raised.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <cmath>
#include <map>

#include "rtl/datetime.h"
#include "rtl/floattext.h"
#include "rtl/sysutils.h"

namespace {

struct TRow {
  int line;
  std::vector<std::string> f;  // kind, fields..., expected
};

std::vector<TRow> LoadRows() {
  std::ifstream in("tests/rtl/golden/rtl_text.tsv");
  std::vector<TRow> rows;
  std::string s;
  int line = 0;
  while (std::getline(in, s)) {
    ++line;
    if (s.empty() || s[0] == '#') continue;
    TRow r{line, {}};
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
      if (i == s.size() || s[i] == '\t') {
        r.f.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    rows.push_back(std::move(r));
  }
  return rows;
}

std::string Unescape(const std::string& s) {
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

double Bits(const std::string& h) {
  const uint64_t q = std::stoull(h, nullptr, 16);
  double d;
  std::memcpy(&d, &q, 8);
  return d;
}

std::string BitsText(double d) {
  uint64_t q;
  std::memcpy(&q, &d, 8);
  return ToUTF8(IntToHex(q, 16));
}

String U(const std::string& s) { return UTF8ToString(s); }

TVarRec Arg(const std::string& a) {
  const std::string v = a.substr(2);
  switch (a[0]) {
    case 'i': return TVarRec(static_cast<int>(std::stol(v)));
    case 'I': return TVarRec(static_cast<long long>(std::stoll(v)));
    case 'e': return TVarRec(Bits(v));
    case 'c': return TVarRec(static_cast<Char>(v[0]));
    case 'b': return TVarRec(v == "1");
    default: return TVarRec(U(v));
  }
}

// Runs one case; the result text or "!" and the exception class.
std::string RunCase(const std::vector<std::string>& f) {
  const std::string& k = f[0];
  try {
    if (k == "FloatToStr") return ToUTF8(FloatToStr(Bits(f[1])));
    if (k == "FloatToStrF")
      return ToUTF8(FloatToStrF(Bits(f[1]), static_cast<TFloatFormat>(std::stoi(f[2])), std::stoi(f[3]),
                                std::stoi(f[4])));
    if (k == "FormatFloat") return ToUTF8(FormatFloat(U(f[1]), Bits(f[2])));
    if (k == "Format") {
      std::vector<TVarRec> args;
      for (size_t i = 2; i + 1 < f.size(); ++i) args.push_back(Arg(f[i]));
      return ToUTF8(Format(U(f[1]), args));
    }
    if (k == "StrToInt") return ToUTF8(IntToStr(StrToInt(U(f[1]))));
    if (k == "StrToInt64") return ToUTF8(IntToStr(StrToInt64(U(f[1]))));
    if (k == "StrToFloat") return BitsText(StrToFloat(U(f[1])));
    if (k == "IntToHex32") return ToUTF8(IntToHex(static_cast<int32_t>(std::stol(f[1])), std::stoi(f[2])));
    if (k == "IntToHex64") return ToUTF8(IntToHex(static_cast<int64_t>(std::stoll(f[1])), std::stoi(f[2])));
    if (k == "FormatDateTime") return ToUTF8(FormatDateTime(U(f[1]), Bits(f[2])));
    if (k == "StrToDateTime") return BitsText(StrToDateTime(U(f[1])));
    if (k == "StrToDate") return BitsText(StrToDate(U(f[1])));
    if (k == "StrToTime") return BitsText(StrToTime(U(f[1])));
  } catch (const Exception& e) {
    return "!" + ToUTF8(e.ClassName());
  }
  return "?" + k;
}

// Where the oracle shows a fault of its own, the library does the sound thing
// instead: these are the expected results that differ, keyed by the case's
// fields without the oracle's answer.
const std::map<std::string, std::string>& Deliberate() {
  static const std::map<std::string, std::string> m = [] {
    std::map<std::string, std::string> r = {
        // An unknown directive or a lone "%" is an error, not silently dropped.
        {"Format\t%z\ti:1", "!EConvertError"},
        {"Format\t%\ti:1", "!EConvertError"},
        {"Format\t%3$s\ts:a", "!EConvertError"},
        // Integers out of range are an error, never wrapped.
        {"StrToInt\t2147483648", "!EConvertError"},
        {"StrToInt\t-2147483649", "!EConvertError"},
        {"StrToInt\t$100000000", "!EConvertError"},
        {"StrToInt\t4294967295", "!EConvertError"},
        {"StrToInt\t99999999999", "!EConvertError"},
        // A number needs a digit in its mantissa and in any exponent, and one too
        // large for a double is an error rather than garbage.
        {"StrToFloat\t.", "!EConvertError"},
        {"StrToFloat\te5", "!EConvertError"},
        {"StrToFloat\t.e5", "!EConvertError"},
        {"StrToFloat\t1e+", "!EConvertError"},
        {"StrToFloat\t2.5E+", "!EConvertError"},
        {"StrToFloat\t1e400", "!EConvertError"},
        // Infinity is read in any letter case (the oracle's own TryStrToFloat
        // takes "inf" too; only its StrToFloat refuses the lower-case form).
        {"StrToFloat\tinf", "7FF0000000000000"},
        // %g and %e without a precision print the value as written (the fewest
        // digits that read back as it), as the oracle does for the Extended a
        // literal is there; for a Double it prints the binary value's 17 digits.
        {"Format\t%g\te:3FB999999999999A", "0.1"},
        {"Format\t%g\te:3E7AD7F29ABCAF48", "1E-7"},
    };
    return r;
  }();
  return m;
}

std::string Key(const std::vector<std::string>& f) {
  std::string k;
  for (size_t i = 0; i + 1 < f.size(); ++i) k += (i ? "\t" : "") + f[i];
  return k;
}

std::string Expected(const TRow& r) {
  const std::string key = Key(r.f);
  const auto it = Deliberate().find(key);
  if (it != Deliberate().end()) return it->second;
  // FormatFloat of NaN gives "Nan" and of an infinity "+Inf"/"-Inf" with every
  // mask (the oracle raises EUnderflow, or writes garbage for exponent masks).
  if (r.f[0] == "FormatFloat") {
    const double v = Bits(r.f[2]);
    if (std::isnan(v)) return "Nan";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "+Inf";
  }
  return Unescape(r.f.back());
}

TEST(Golden, MatchesOracle) {
  const std::vector<TRow> rows = LoadRows();
  ASSERT_FALSE(rows.empty()) << "tests/rtl/golden/rtl_text.tsv not found";
  for (const TRow& r : rows) {
    EXPECT_EQ(RunCase(r.f), Expected(r)) << "line " << r.line << ": " << Key(r.f);
  }
}

}  // namespace
