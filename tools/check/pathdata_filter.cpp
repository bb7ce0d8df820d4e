// Reads SVG path data, one per line, from standard input and writes each back as
// the path writes it (or "!" and the error message), one line per input line.
// Used by the path-data checks under tools/check/.
#include <iostream>
#include <string>

#include "draw/paths.h"
#include "rtl/sysutils.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    THtCustomPath p;
    try {
      p.Parse(UTF8ToString(line));
      std::cout << StringToUTF8(p.AsString()) << '\n';
    } catch (const Exception& e) {
      std::cout << '!' << e.what() << '\n';
    }
  }
  return 0;
}
