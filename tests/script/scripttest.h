// What the script tests share: a print routine that collects its output, and
// golden programs run beside the output the oracle gave for them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "script/scriptparser.h"

namespace scripttest {

inline std::string U8(const String& s) { return StringToUTF8(s); }

// What print wrote since the last clear.
inline std::string gOut;

// print(a, ...): the arguments' texts and a line break.
inline void Print(THtScriptParser*, TScriptStack& s, Integer top, Integer n, Variant&) {
  for (Integer i = 0; i < n; ++i) gOut += U8(VarToStr(s[size_t(top - n + 1 + i)]->GetValue()));
  gOut += '\n';
}

inline String ReadText(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return UTF8ToString(ss.str());
}

// Runs every NAME.vt of Dir and expects the text of NAME.out beside it.
inline void ExpectGoldenPrograms(const char* Dir, const std::function<std::string(const String&)>& Run) {
  Integer n = 0;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) {
    if (e.path().extension() != ".vt") continue;
    std::filesystem::path out = e.path();
    out.replace_extension(".out");
    EXPECT_EQ(Run(ReadText(e.path())), U8(ReadText(out))) << e.path();
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace scripttest
