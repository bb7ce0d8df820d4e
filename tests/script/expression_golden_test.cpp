// Expressions over literals and host variables of every kind against the
// oracle's table (tools/golden/script_expressions.py: a Free Pascal program that
// computes each case as the evaluator does). Every row matches or falls under one
// of the variant core's named departures from the oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "hostvalues.h"
#include "script/script_init.h"
#include "script/scriptexpression.h"

namespace {

// Kind name and value as the table writes them ("!" and the error otherwise).
std::pair<std::string, std::string> Engine(const std::string& expr) {
  try {
    TScriptExpression e;
    e.Parse(UTF8ToString(expr));
    e.SetOnGetVar([](TExVariable* v) { ScriptHostValue(v->Name, v->FValue); });
    const Variant r = e.Calc();
    std::string value;
    const TVarType t = r.VType();
    if (t == varDouble || t == varDate || t == varSingle) {
      const double d = t == varSingle ? double(r.RawSingle()) : r.RawDouble();
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      char buf[20];
      std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
      value = buf;
    } else {
      value = StringToUTF8(VarToStr(r));
    }
    return {StringToUTF8(ScriptTypeName(t)), value};
  } catch (const Exception& e) {
    return {"!", StringToUTF8(e.Message())};
  }
}

bool IsReal(const std::string& operand) {
  for (const char* r : {"d", "sg", "dt", "c", "2.5", "0.1", "1e300"})
    if (operand == r) return true;
  return false;
}

// The variant core's departures from the oracle (see the variant table's test).
std::string Departure(const std::string& expr, const std::string& oracleKind, const std::string& engineKind) {
  std::vector<std::string> t;
  std::istringstream in(expr);
  for (std::string w; in >> w;) t.push_back(w);
  auto has = [&](const char* operand) {
    for (const std::string& w : t)
      if (w == operand || w == std::string("-") + operand) return true;
    return false;
  };
  if (has("b") || has("true") || has("false")) return "a boolean beside a number is the ordinal -1/0";
  if (t.size() == 3 && (t[1] == "shl" || t[1] == "shr") && (IsReal(t[0]) || IsReal(t[2])))
    return "a real operand of a shift keeps the 32-bit shift";
  if (has("'1,5'") && engineKind == "!") return "\"1,5\" is no number to the variant core";
  if (t.size() == 3 && t[1] == "/" && oracleKind == "!")
    return "a real division by zero gives an infinity (the oracle traps it)";
  return "";
}

}  // namespace

TEST(ScriptExpressionGolden, MatchesTheOracle) {
  InitializeScript();
  std::ifstream f("tests/script/golden/expressions.tsv");
  ASSERT_TRUE(f.good());
  Integer rows = 0;
  for (std::string line; std::getline(f, line);) {
    if (line.empty()) continue;
    std::istringstream in(line);
    std::string expr, kind, value;
    std::getline(in, expr, '\t');
    std::getline(in, kind, '\t');
    std::getline(in, value);
    ++rows;
    const auto got = Engine(expr);
    const bool same = kind == "!" ? got.first == "!" : got.first == kind && got.second == value;
    if (same) continue;
    const std::string why = Departure(expr, kind, got.first);
    EXPECT_NE(why, "") << expr << "\n  oracle: " << kind << " " << value << "\n  engine: " << got.first << " "
                       << got.second;
  }
  EXPECT_GT(rows, 0);
}
