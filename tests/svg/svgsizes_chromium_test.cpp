// Box sizes of inline svg against chromium's getBoundingClientRect
// (tests/fixtures/svg/sizes.txt, made by tools/golden/svg_sizes.py).
#include <cmath>
#include <fstream>
#include <string>

#include "svg_test_util.h"

namespace {

using SvgSizesChromium = SvgTest;

TEST_F(SvgSizesChromium, SizesAsInChromium) {
  // A block svg with only a viewBox takes the viewBox's size (chromium: the
  // container's width).
  struct Departure {
    const char* Attrs;
    Integer W, H;
  };
  const Departure departures[] = {{"viewBox=\"0 0 100 50\" style=\"display:block\"", 100, 50}};
  std::ifstream f("tests/fixtures/svg/sizes.txt");
  ASSERT_TRUE(f) << "fixture missing";
  std::string line;
  Integer rows = 0;
  while (std::getline(f, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string attrs = line.substr(0, tab);
    double cw = 0, ch = 0;
    ASSERT_EQ(sscanf(line.c_str() + tab + 1, "%lf %lf", &cw, &ch), 2) << line;
    for (const Departure& d : departures)
      if (attrs == d.Attrs) cw = d.W, ch = d.H;
    NewDocument();
    Load(u"<div><svg id=s " + UTF8ToString(attrs) + u"></svg></div>");
    auto* s = As<TSVGElement>("s");
    ASSERT_TRUE(s && s->Container());
    s->Container()->WritableBox().InnerWidth = 400;
    Integer w = -1, h = -1;
    bool keep = false;
    s->CalcIntrinsicSize(w, h, keep);
    EXPECT_LE(std::fabs(w - cw), 1) << attrs;
    EXPECT_LE(std::fabs(h - ch), 1) << attrs;
    ++rows;
  }
  EXPECT_GE(rows, 15);
}

}  // namespace
