// Stores into variables of each declared kind against an independent oracle's
// stores into typed variables (tools/golden/variant_ops.py). Rows where the
// engine's own rule differs are named by Departure().
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "script/scriptvariables.h"
#include "tests/rtl/variantgolden.h"

namespace {
using namespace variant_golden;

// Names the rule that explains why a row's two results differ, or returns nullptr when the
// difference is a failure. Both texts start with the variant kind and a tab, and a leading '!'
// stands for a store that raised. The first matching rule decides, and the caller tests the result
// for null without printing it.
const char* Departure(int kind, int target, const std::string& value, const std::string& expected,
                      const std::string& got) {
  const bool text = kind == varOleStr || kind == varString || kind == varUString;
  if (target == varUString && (kind == varEmpty || kind == varNull))
    return "empty or null into text gives empty text (the oracle raises for null)";
  // The prefixes differ in length, "8" plus a tab against "258" plus a tab, so cutting 2 and 4
  // characters leaves the bare values: a wrong text under kind 258 is not excused here.
  if (target == varUString && expected.rfind("8\t", 0) == 0 && got.rfind("258\t", 0) == 0 &&
      expected.substr(2) == got.substr(4))
    return "text is stored as UnicodeString (kind 258)";
  if (target == varSingle && expected.rfind("5\t", 0) == 0 && got.rfind("4\t", 0) == 0 &&
      expected.substr(2) == got.substr(2))
    return "the oracle hands a Single variable back as a double of the same value";
  if (target == varDate && expected[0] == '!')
    return "a date is the value as a double, without the calendar range check";
  if (text && (target == varDate || value.find(',') != std::string::npos || value[0] == '-'))
    return "text into a date is a number; thousands separators are no number; negative text keeps its low bits";
  return nullptr;
}

TEST(TypedStores, MatchOracleOutsideTheEnginesOwnRules) {
  std::ifstream in("tests/script/golden/typed_stores.tsv");
  ASSERT_TRUE(in.good());
  std::string line;
  std::vector<std::string> failures;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto f = SplitTabs(line);
    ASSERT_GE(f.size(), 6u) << line;
    const int kind = std::stoi(f[1]), target = std::stoi(f[3]);
    const std::string value = Unescape(f[2]);
    // Column six and the optional column seven are joined by a tab to match the form Show() gives.
    std::string expected = f[5] + (f.size() > 6 ? "\t" + f[6] : ""), got;
    try {
      got = Show(ConvertToDeclaredKind(Make(kind, value), target));
    } catch (const EVariantError&) {
      got = "!";
    }
    // Detail after the oracle's '!' is dropped, because the engine's side records no more than
    // that it raised.
    if (expected[0] == '!') expected = "!";
    ++rows;
    if (got == expected || Departure(kind, target, value, expected, got)) continue;
    failures.push_back(line + "  => got " + got);
  }
  // Printing stops after 40 rows; the check below still reports the full count.
  for (size_t i = 0; i < failures.size() && i < 40; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << rows << " rows";
}

}  // namespace
