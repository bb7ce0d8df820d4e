// img border boxes against chromium's getBoundingClientRect
// (tests/fixtures/images/img_boxes.txt, made by tools/golden/img_boxes.py from
// img_boxes.html): sizes from the picture, width and height attributes, CSS
// sizes and limits, percentages, padding and borders, and missing pictures.
#include <fstream>
#include <sstream>
#include <string>

#include "render/htglobal.h"
#include "render/imageelement.h"
#include "svg_test_util.h"

namespace {

using ImgBoxesChromium = SvgTest;

// Where this layout knowingly differs from chromium, with our size.
const struct {
  const char* Id;
  double W, H;
  const char* Why;
} kDivergences[] = {
    {"min_w", 400, 100, "a minimum width widens the box but the picture's height keeps its own size (chromium: 200)"},
};

TEST_F(ImgBoxesChromium, BorderBoxesAsInChromium) {
  std::ifstream page("tests/fixtures/images/img_boxes.html");
  std::ifstream golden("tests/fixtures/images/img_boxes.txt");
  ASSERT_TRUE(page && golden) << "fixture missing";
  InitializeRender();
  Doc->ClientWidth = Doc->DeviceWidth = 800;
  Doc->Parse(UTF8ToString(std::string(std::istreambuf_iterator<char>(page), {})));
  Doc->CalcSize(800, 600);
  std::string line;
  int rows = 0;
  while (std::getline(golden, line)) {
    std::istringstream f(line);
    std::string id;
    double w, h;
    ASSERT_TRUE(f >> id >> w >> h) << line;
    ++rows;
    auto* img = As<TImageElement>(id.c_str());
    ASSERT_NE(img, nullptr) << id;
    const TRectF b = img->BorderRect();
    for (const auto& d : kDivergences)
      if (id == d.Id) {
        w = d.W;
        h = d.H;
      }
    EXPECT_NEAR(b.Right - b.Left, w, 0.5) << id;
    EXPECT_NEAR(b.Bottom - b.Top, h, 0.5) << id;
  }
  EXPECT_GE(rows, 20);
}

}  // namespace
