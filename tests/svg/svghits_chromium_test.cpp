// Path hit tests of DejaVuSans glyphs against chromium's isPointInFill
// (tests/fixtures/svg/glyph_hits.txt, made by tools/golden/svg_hits.py).
#include <fstream>
#include <string>

#include "svg_test_util.h"

namespace {

using SvgHitsChromium = SvgTest;

TEST_F(SvgHitsChromium, GlyphOutlinesHitAsInChromium) {
  std::ifstream f("tests/fixtures/svg/glyph_hits.txt");
  ASSERT_TRUE(f) << "fixture missing";
  std::string line;
  Integer glyphs = 0;
  while (std::getline(f, line)) {
    ASSERT_EQ(line.rfind("glyph ", 0), 0u) << line;
    const std::string name = line.substr(6);
    std::string box, d;
    std::getline(f, box);
    std::getline(f, d);
    double x0, y0, w, h;
    ASSERT_EQ(sscanf(box.c_str(), "box %lf %lf %lf %lf", &x0, &y0, &w, &h), 4);
    NewDocument();
    Load(u"<svg width=200 height=200 viewBox=\"" + UTF8ToString(box.substr(4)) + u"\"><path id=p d=\"" +
         UTF8ToString(d.substr(2)) + u"\" /></svg>");
    auto* p = As<TSVGPathElement>("p");
    ASSERT_TRUE(p);
    Integer compared = 0;
    for (Integer j = 0; j < 64; ++j) {
      std::string row;
      std::getline(f, row);
      ASSERT_EQ(row.size(), 64u);
      for (Integer i = 0; i < 64; ++i) {
        if (row[size_t(i)] == 'n') continue;
        const Single x = Single(x0 + (i + 0.5) * w / 64), y = Single(y0 + (j + 0.5) * h / 64);
        EXPECT_EQ(p->HitTestLineBlocks(x, y, 0, 0, false, false), row[size_t(i)] == '1')
            << name << " at " << x << "," << y;
        ++compared;
      }
    }
    EXPECT_GT(compared, 3500) << name;
    ++glyphs;
  }
  EXPECT_EQ(glyphs, 5);
}

}  // namespace
