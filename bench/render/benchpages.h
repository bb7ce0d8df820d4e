// What several render benchmarks share: the window size they lay pages out in,
// the debian-reference pages they read, and the heap figure they report.
#pragma once

#include <malloc.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../core/bench_html.h"
#include "rtl/types.h"

inline constexpr Integer kBenchViewW = 1024, kBenchViewH = 768;

inline const char* const kDebianReferenceDir = "/usr/share/debian-reference/";

inline std::string ReadBenchFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

