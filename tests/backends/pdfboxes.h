// The page boxes of a PDF's bytes as "w x h" in whole points, in page order.
#pragma once

#include <cmath>
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> MediaBoxes(const std::string& Pdf) {
  std::vector<std::string> out;
  static const std::regex box(R"(/MediaBox \[ *0 0 ([0-9.]+) ([0-9.]+) *\])");
  for (auto it = std::sregex_iterator(Pdf.begin(), Pdf.end(), box); it != std::sregex_iterator(); ++it)
    out.push_back(std::to_string(std::lround(std::stod((*it)[1]))) + "x" +
                  std::to_string(std::lround(std::stod((*it)[2]))));
  return out;
}
