// debian-reference's chapters joined into one page of at least 10 MB, tables
// taken out, for the benchmarks of large documents.
#pragma once

#include <string>

#include "benchpages.h"
#include "tests/render/tables_out.h"

inline std::string DebrefTenMBPage() {
  const std::string first = ReadBenchFile(std::string(kDebianReferenceDir) + "ch01.en.html");
  std::string page = first.substr(0, first.find('>', first.find("<body")) + 1);
  const char* names[] = {"ch01", "ch02", "ch03", "ch04", "ch05", "ch06", "ch07", "ch08",
                         "ch09", "ch10", "ch11", "ch12", "apa",  "index", "pr01"};
  std::string bodies;
  for (const char* n : names) {
    const std::string s = ReadBenchFile(std::string(kDebianReferenceDir) + n + ".en.html");
    const size_t b = s.find('>', s.find("<body")), e = s.rfind("</body>");
    if (b != std::string::npos && e != std::string::npos && e > b) bodies += s.substr(b + 1, e - b - 1);
  }
  while (!bodies.empty() && page.size() < (10u << 20)) page += bodies;
  return TablesOut(page) + "</body></html>\n";
}
