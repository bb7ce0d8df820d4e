// Border boxes of a page without text against chromium's (tests/fixtures/render/
// layout_boxes.txt, made by tools/golden/layout_boxes.py from layout_boxes.html):
// every box within 1 px, but for the divergences listed here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "render_test_util.h"

namespace {

std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Where this layout knowingly differs from chromium, with both figures (x, y, w, h).
const struct {
  const char* Id;
  TRectF Ours;  // left, top, width, height
  const char* Why;
} kDivergences[] = {
    {"r2", {0, 234, 30, 5}, "relative right and bottom offsets are not applied (chromium: x -10, y 230)"},
};

class LayoutGolden : public RenderTest {};

TEST_F(LayoutGolden, TextFreeBoxesMatchChromium) {
  Load(UTF8ToString(ReadFile("tests/fixtures/render/layout_boxes.html")));
  Doc->CalcSize(800, 600);
  std::istringstream golden(ReadFile("tests/fixtures/render/layout_boxes.txt"));
  std::string line;
  int n = 0;
  while (std::getline(golden, line)) {
    std::istringstream f(line);
    std::string id;
    double x, y, w, h;
    if (!(f >> id >> x >> y >> w >> h)) continue;
    ++n;
    TElement* e = E(id.c_str());
    ASSERT_NE(e, nullptr) << id;
    const TRectF b = e->BorderRect();
    const double ox = e->GetRealLeft() + b.Left, oy = e->GetRealTop() + b.Top;
    const double ow = b.Right - b.Left, oh = b.Bottom - b.Top;
    bool known = false;
    for (const auto& d : kDivergences)
      if (id == d.Id) {
        known = true;
        EXPECT_NEAR(ox, d.Ours.Left, 0.5) << id << ": " << d.Why;
        EXPECT_NEAR(oy, d.Ours.Top, 0.5) << id << ": " << d.Why;
        EXPECT_NEAR(ow, d.Ours.Right, 0.5) << id << ": " << d.Why;
        EXPECT_NEAR(oh, d.Ours.Bottom, 0.5) << id << ": " << d.Why;
      }
    if (known) continue;
    EXPECT_NEAR(ox, x, 1) << id;
    EXPECT_NEAR(oy, y, 1) << id;
    EXPECT_NEAR(ow, w, 1) << id;
    EXPECT_NEAR(oh, h, 1) << id;
  }
  EXPECT_GT(n, 20);
}

// Margins at the top of the body and the html element against chromium's
// (tests/fixtures/render/root_margins.txt, made by tools/golden/root_margins.py
// from the pages in tests/fixtures/render/roots/, 400 px wide). The body's height
// is left out: here it fills the html element.
const struct {
  const char* Page;
  const char* Id;
  Single Y;  // ours
  const char* Why;
} kRootDivergences[] = {
    {"negative", "body", 8, "a negative first margin moves the child, not the body (chromium: body at -12)"},
    {"empty-first", "body", 12, "an empty first block's margins do not collapse through it (chromium: 21.44)"},
    {"empty-first", "e", 12, "likewise (chromium: 21.44)"},
    {"empty-first", "a", 33.44f, "likewise (chromium: 21.44)"},
    {"empty-first", "b", 74.88f, "likewise (chromium: 62.88)"},
    {"quirks-h1", "body", 21.44f, "without a DOCTYPE only a paragraph loses its margin at the body's top; "
                                  "chromium drops every default margin there (8)"},
    {"quirks-h1", "a", 21.44f, "likewise (chromium: 8)"},
    {"quirks-h1", "b", 62.88f, "likewise (chromium: 49.44)"},
};

TEST_F(LayoutGolden, MarginsAtTheRootAsChromium) {
  std::istringstream golden(ReadFile("tests/fixtures/render/root_margins.txt"));
  std::string line, loaded;
  int n = 0;
  while (std::getline(golden, line)) {
    std::istringstream f(line);
    std::string page, id;
    double x, y, w, h;
    if (!(f >> page >> id >> x >> y >> w >> h)) continue;
    if (page != loaded) {
      Load(UTF8ToString(ReadFile("tests/fixtures/render/roots/" + page + ".html")));
      Doc->CalcSize(400, 300);
      loaded = page;
    }
    ++n;
    TElement* e = E(id.c_str());
    ASSERT_NE(e, nullptr) << page << " " << id;
    const TRectF b = e->BorderRect();
    const double ox = e->GetRealLeft() + b.Left, oy = e->GetRealTop() + b.Top;
    EXPECT_NEAR(ox, x, 1) << page << " " << id;
    EXPECT_NEAR(b.Right - b.Left, w, 1) << page << " " << id;
    if (id != "body") EXPECT_NEAR(b.Bottom - b.Top, h, 1) << page << " " << id;
    bool known = false;
    for (const auto& d : kRootDivergences)
      if (page == d.Page && id == d.Id) {
        known = true;
        EXPECT_NEAR(oy, d.Y, 0.5) << page << " " << id << ": " << d.Why;
      }
    if (!known) EXPECT_NEAR(oy, y, 1) << page << " " << id;
  }
  EXPECT_EQ(n, 33);
}

}  // namespace
