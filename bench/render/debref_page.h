// The debian-reference pages the document benchmarks read, and the big page
// made of all their bodies (the same bytes as tools/check/docparse_lxml.py and
// docsave_lxml.py build for lxml).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "benchpages.h"

// The head of ch01 up to its body, then the bodies of every page (sorted by name)
// again and again until Bytes, then the closing tags.
inline std::string DebRefPageOf(size_t Bytes) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(kDebianReferenceDir))
    if (e.path().string().ends_with(".en.html")) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> bodies;
  for (const std::string& n : names) {
    const std::string s = ReadBenchFile(n);
    const size_t b = s.find('>', s.find("<body"));
    const size_t e = s.rfind("</body>");
    if (b != std::string::npos && e != std::string::npos && e > b) bodies.push_back(s.substr(b + 1, e - b - 1));
  }
  const std::string first = ReadBenchFile(std::string(kDebianReferenceDir) + "ch01.en.html");
  std::string r = first.substr(0, first.find('>', first.find("<body")) + 1);
  for (size_t i = 0; r.size() < Bytes && !bodies.empty(); ++i) r += bodies[i % bodies.size()];
  r += "</body></html>\n";
  return r;
}

inline const std::string& DebRefTenMBPage() {
  static const std::string page = DebRefPageOf(10u << 20);
  return page;
}
