// Reads lines "left top right bottom path-data" from standard input; for each,
// builds the GDI-role path from the data and writes the pixels of the box that
// its region holds, row by row, as '1' and '0', then the path's bounds as
// "left top right bottom". Used by tools/check/pathgdi_glyphs.py.
#include <iostream>
#include <sstream>
#include <string>

#include "backends/pathgdi.h"
#include "rtl/sysutils.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    int l, t, r, b;
    in >> l >> t >> r >> b;
    std::string data;
    std::getline(in, data);
    THtPathGDI p;
    try {
      p.Parse(UTF8ToString(data));
    } catch (const Exception&) {
    }
    HRGN rgn = p.GetRegion();
    std::string bits;
    bits.reserve(size_t(r - l) * size_t(b - t));
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) bits += PtInRegion(rgn, x, y) ? '1' : '0';
    TRectF bounds;
    p.GetBounds(bounds, nullptr);
    std::cout << bits << ' ' << bounds.Left << ' ' << bounds.Top << ' ' << bounds.Right << ' ' << bounds.Bottom
              << '\n';
  }
  return 0;
}
