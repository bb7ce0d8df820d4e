// Test files assembled from object texts.
#pragma once

#include <cstdio>
#include <map>
#include <string>

// A PDF file assembled from object texts: "N 0 obj ... endobj" each, a classic
// table over them and a trailer.
struct TFileMaker {
  std::string Text = "%PDF-1.7\n";
  std::map<int, size_t> Offsets;
  void Obj(int n, const std::string& body, int gen = 0) {
    Offsets[n] = Text.size();
    Text += std::to_string(n) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
  }
  // A table of the objects added since the last table, then the trailer.
  size_t Table(const std::string& trailer, std::map<int, size_t> entries = {}) {
    if (entries.empty()) entries = Offsets;
    size_t at = Text.size();
    Text += "xref\n";
    for (auto& [n, off] : entries) {
      char line[32];
      snprintf(line, sizeof line, "%010zu 00000 n \n", off);
      Text += std::to_string(n) + " 1\n" + line;
    }
    Text += "trailer\n" + trailer + "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return at;
  }
};
