// A page without its tables: each "<table" up to the first "</table>" after it
// goes (the layout benchmark of ch01 takes them out on both sides, as
// bench/render/doclayout_chromium.py does).
#pragma once

#include <string>

inline std::string TablesOut(const std::string& S) {
  std::string r;
  r.reserve(S.size());
  size_t at = 0;
  for (;;) {
    const size_t i = S.find("<table", at);
    if (i == std::string::npos) break;
    const size_t j = S.find("</table>", i);
    r.append(S, at, i - at);
    at = j == std::string::npos ? S.size() : j + 8;
  }
  r.append(S, at, std::string::npos);
  return r;
}
