// Border boxes of a page without text against chromium's (tests/fixtures/render/
// layout_boxes.txt, made by tools/golden/layout_boxes.py from layout_boxes.html):
// every box within 1 px, but for the divergences listed here.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <span>
#include <sstream>

#include "golden_boxes.h"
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
} kLayoutDivergences[] = {
    {"r2", {0, 234, 30, 5}, "relative right and bottom offsets are not applied (chromium: x -10, y 230)"},
};

// Where a page's box differs from chromium's in one figure: 'x', 'y', 'w' or 'h'
// (ours given).
struct TPageDivergence {
  const char* Page;
  const char* Id;
  char Field;
  Single Ours;
  const char* Why;
};

class LayoutGolden : public RenderTest {
 protected:
  int CompareWithChromium(const std::string& Table, const std::string& Dir,
                          std::span<const TPageDivergence> Divergences = {});
};

TEST_F(LayoutGolden, TextFreeBoxesMatchChromium) {
  Load(UTF8ToString(ReadFile("tests/fixtures/render/layout_boxes.html")));
  Doc->CalcSize(800, 600);
  int n = 0;
  for (const TGoldenBox& g : ReadGoldenBoxes(ReadFile("tests/fixtures/render/layout_boxes.txt"))) {
    const std::string& id = g.Id;
    const auto [x, y, w, h] = g.Box;
    ++n;
    TElement* e = E(id.c_str());
    ASSERT_NE(e, nullptr) << id;
    const auto [ox, oy, ow, oh] = DocumentBorderBox(e);
    bool known = false;
    for (const auto& d : kLayoutDivergences)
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
const TPageDivergence kRootDivergences[] = {
    {"quirks-h1", "body", 'y', 21.44f, "without a DOCTYPE only a paragraph loses its margin at the body's top; "
                                  "chromium drops every default margin there (8)"},
    {"quirks-h1", "a", 'y', 21.44f, "likewise (chromium: 8)"},
    {"quirks-h1", "b", 'y', 62.88f, "likewise (chromium: 49.44)"},
};

// Every row of a golden table (PAGE ID X Y W H, pages under Dir, laid out at
// 400 x 300) within 1 px; the body's height is left out (here it fills the html
// element). Returns the number of rows read.
int LayoutGolden::CompareWithChromium(const std::string& Table, const std::string& Dir,
                                      std::span<const TPageDivergence> Divergences) {
  std::istringstream golden(ReadFile(Table));
  std::string line, loaded;
  int n = 0;
  while (std::getline(golden, line)) {
    std::istringstream f(line);
    std::string page, id;
    double x, y, w, h;
    if (!(f >> page >> id >> x >> y >> w >> h)) continue;
    if (page != loaded) {
      Load(UTF8ToString(ReadFile(Dir + "/" + page + ".html")));
      Doc->CalcSize(400, 300);
      loaded = page;
    }
    ++n;
    TElement* e = E(id.c_str());
    EXPECT_NE(e, nullptr) << page << " " << id;
    if (!e) continue;
    const TRectF b = e->BorderRect();
    const double ours[4] = {e->GetRealLeft() + b.Left, e->GetRealTop() + b.Top, b.Right - b.Left, b.Bottom - b.Top};
    const double theirs[4] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) {
      if (i == 3 && id == "body") continue;
      bool known = false;
      for (const auto& d : Divergences)
        if (page == d.Page && id == d.Id && d.Field == "xywh"[i]) {
          known = true;
          EXPECT_NEAR(ours[i], d.Ours, 0.5) << page << " " << id << " " << d.Field << ": " << d.Why;
        }
      if (!known) {
        EXPECT_NEAR(ours[i], theirs[i], 1) << page << " " << id << " " << "xywh"[i];
      }
    }
  }
  return n;
}

TEST_F(LayoutGolden, MarginsAtTheRootAsChromium) {
  EXPECT_EQ(CompareWithChromium("tests/fixtures/render/root_margins.txt", "tests/fixtures/render/roots",
                                kRootDivergences),
            33);
}

// Absolutely positioned boxes against chromium's (tests/fixtures/render/
// absolute_boxes.txt, made by tools/golden/absolute_boxes.py): without a
// positioned ancestor the viewport holds them, also for percentages; in a
// positioned box its padding box is the base of their percentages.

TEST_F(LayoutGolden, AbsoluteBoxesAsChromium) {
  EXPECT_GT(CompareWithChromium("tests/fixtures/render/absolute_boxes.txt", "tests/fixtures/render/absolute"), 0);
}

// Scroll sizes against chromium's scrollWidth and scrollHeight (tests/fixtures/
// render/scroll_extent.txt, made by tools/golden/scroll_extent.py, 400 x 300):
// the document's, which the panel scrolls over, and those of boxes that clip.
TEST_F(LayoutGolden, ScrollSizesAsChromium) {
  const struct {
    const char *Page, *Id;
    Single OursW;
    const char* Why;
  } kDivergences[] = {
      {"hidden", "h", 200, "overflow-x hidden keeps no horizontal content width, as no bar scrolls it (chromium: 510)"},
  };
  std::istringstream golden(ReadFile("tests/fixtures/render/scroll_extent.txt"));
  std::string line, loaded;
  int n = 0;
  while (std::getline(golden, line)) {
    std::istringstream f(line);
    std::string page, id;
    double w, h;
    if (!(f >> page >> id >> w >> h)) continue;
    if (page != loaded) {
      Load(UTF8ToString(ReadFile("tests/fixtures/render/extent/" + page + ".html")));
      Doc->CalcSize(400, 300);
      loaded = page;
    }
    ++n;
    SCOPED_TRACE(page + " " + id);
    if (id == "document") {
      EXPECT_NEAR(Doc->DocumentWidth, w, 1);
      EXPECT_NEAR(Doc->DocumentHeight, h, 1);
      // What the panel scrolls over.
      EXPECT_NEAR(std::max(Doc->Box().OuterRect.Bottom, Doc->Box().ContentHeight), h, 1);
      EXPECT_NEAR(Doc->Box().OuterRect.Right, w, 1);
      continue;
    }
    TElement* e = E(id.c_str());
    ASSERT_NE(e, nullptr);
    Single ow = std::max(e->Box().InnerWidth, e->Box().ContentWidth) + e->PaddingLeft() + e->PaddingRight();
    const Single oh =
        std::max(e->Box().InnerHeight, e->Box().ContentHeight) + e->Box().PaddingTop + e->Box().PaddingBottom;
    for (const auto& d : kDivergences)
      if (page == d.Page && id == d.Id) {
        EXPECT_NEAR(ow, d.OursW, 0.5) << d.Why;
        ow = Single(w);
      }
    EXPECT_NEAR(ow, w, 1);
    EXPECT_NEAR(oh, h, 1);
  }
  EXPECT_GT(n, 10);
}

// Margins collapsing with negative values, through empty blocks and beside
// clearance, and percentage widths resolved late in boxes that shrink to fit,
// against chromium's (tests/fixtures/render/collapse_boxes.txt, made by
// tools/golden/collapse_boxes.py).
TEST_F(LayoutGolden, CollapsedMarginsAsChromium) {
  EXPECT_GT(CompareWithChromium("tests/fixtures/render/collapse_boxes.txt", "tests/fixtures/render/collapse"), 0);
}

// Margins between blocks and inherited line heights against chromium's
// (tests/fixtures/render/flow_margins.txt, made by tools/golden/flow_margins.py).
const TPageDivergence kFlowDivergences[] = {
    {"nested-lists", "dd", 'x', 0, "dd indents by padding-left 40px (chromium: margin-left, box at 40)"},
    {"nested-lists", "dd", 'w', 400, "likewise (chromium: 360)"},
};

TEST_F(LayoutGolden, FlowMarginsAsChromium) {
  EXPECT_GT(CompareWithChromium("tests/fixtures/render/flow_margins.txt", "tests/fixtures/render/flow", kFlowDivergences),
            0);
}

// Percentage margins and paddings (of the containing block's width on every
// side), auto margins of absolutely positioned boxes on both axes, and fixed
// boxes against the viewport, against chromium's (tests/fixtures/render/
// margin_boxes.txt, made by tools/golden/margin_boxes.py).
TEST_F(LayoutGolden, PercentAndAutoMarginsAsChromium) {
  EXPECT_GT(CompareWithChromium("tests/fixtures/render/margin_boxes.txt", "tests/fixtures/render/margins"), 0);
}

// Floats in flex containers and flex items, stretched items under max-height,
// blocks ending in a clearing element and the negative-margin sidebar, against
// chromium's (tests/fixtures/render/float_boxes.txt, made by
// tools/golden/float_boxes.py).
TEST_F(LayoutGolden, FloatsAsChromium) {
  EXPECT_GT(CompareWithChromium("tests/fixtures/render/float_boxes.txt", "tests/fixtures/render/floats"), 0);
}

// A fixed box keeps its place in the view while the page scrolls under it: at
// the bottom of the 300 px view, so on the page as far down as the scroll (the
// page's own boxes stay where they are).
TEST_F(LayoutGolden, FixedBoxesStayInViewOnScroll) {
  Load(UTF8ToString(ReadFile("tests/fixtures/render/margins/fixed.html")));
  Doc->CalcSize(400, 300);
  TElement* f = E("f");
  TElement* a = E("abs");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(a, nullptr);
  for (const Integer scroll : {0, 200, 690}) {
    Doc->SetScrollTop(scroll);
    SCOPED_TRACE(scroll);
    EXPECT_NEAR(f->GetBoundingClientRect().Top, 270 + scroll, 0.5);
    EXPECT_NEAR(f->GetRealTop() + f->BorderRect().Top, 270 + scroll, 0.5);
    EXPECT_NEAR(a->GetBoundingClientRect().Top, 280, 0.5);
  }
}

}  // namespace
