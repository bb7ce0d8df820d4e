// Bounding rectangles, laid-out boxes and scroll positions against chromium's
// (tests/fixtures/render/geometry_chromium.txt, made by
// tools/golden/geometry_chromium.py from tests/fixtures/render/geometry/), on a
// page laid out and painted through the Cairo back end at 800 x 600.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "cairo_page.h"
#include "vcl/graphics.h"
#include "vcl/stdctrls.h"

namespace {

// Reads expected geometry rows from a fixture and checks them against one page that is parsed,
// laid out and painted once. Each row names an element by id and, by its kind, is compared as a
// scroll position, a bounding rectangle or a laid-out border box, within 1 unit. Layout and
// painting must both come before the row loop.
struct TRow {
  std::string Kind, Id, Target;
  double V[4] = {};
};

// Empty lines and lines starting with # are skipped; the leading page name is read only to step
// past it.
std::vector<TRow> ReadRows() {
  std::vector<TRow> r;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/geometry_chromium.txt"));
  std::string line, page;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    TRow row;
    f >> page >> row.Kind >> row.Id;
    // A scroll row holds a target id, the starting scroll top and the expected one, so V[2] and
    // V[3] stay 0.
    if (row.Kind == "scroll") f >> row.Target >> row.V[0] >> row.V[1];
    else f >> row.V[0] >> row.V[1] >> row.V[2] >> row.V[3];
    r.push_back(row);
  }
  return r;
}

class GeometryGolden : public CairoPageTest {
 protected:
  TElement* E(const std::string& Id) {
    const String id = UTF8ToString(Id);
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->Is<TElement>() && static_cast<TElement*>(n)->GetAttribute(u"id") == id) return static_cast<TElement*>(n);
    return nullptr;
  }
};

TEST_F(GeometryGolden, RectsBoxesAndScrollingFollowChromium) {
  // A (windowless) host gives overflow boxes their scroll bars.
  TWinControl host(nullptr);
  NewDocument()->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/geometry/transforms.html")));
  Doc->Control = &host;
  Doc->CalcSize(800, 600);
  // Painting joins the transforms that bounding rectangles go through.
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(800, 600);
  const TRect all{0, 0, 800, 600};
  Doc->Draw(&bmp.Canvas(), all, all, 0, 0, 0);
  const auto rows = ReadRows();
  // Without this, an empty fixture would pass with nothing compared.
  ASSERT_GT(rows.size(), 40u);
  for (const TRow& r : rows) {
    TElement* e = E(r.Id);
    ASSERT_NE(e, nullptr) << r.Id;
    if (r.Kind == "scroll") {
      TElement* t = E(r.Target);
      ASSERT_NE(t, nullptr) << r.Target;
      e->SetScrollTop(Integer(r.V[0]));
      e->ScrollIntoView(t);
      EXPECT_NEAR(e->ScrollTop(), r.V[1], 1) << r.Target << " from " << r.V[0];
      // Undo the scroll so that later rows are measured from an unscrolled element.
      e->SetScrollTop(0);
      continue;
    }
    TRectF ours;
    if (r.Kind == "rect") {
      ours = e->GetBoundingClientRect();
    } else {
      const TRectF b = e->BorderRect();
      const Single x = e->GetRealLeft(), y = e->GetRealTop();
      // The border box is relative to the element's origin: origin (105, 55) with box {0, 0, 190,
      // 20} gives edges {105, 55, 295, 75}, compared below as left 105, top 55, width 190, height
      // 20.
      ours = {x + b.Left, y + b.Top, x + b.Right, y + b.Bottom};
    }
    const double got[4] = {ours.Left, ours.Top, ours.Right - ours.Left, ours.Bottom - ours.Top};
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], r.V[i], 1) << r.Kind << " " << r.Id << " [" << i << "]";
  }
}

}  // namespace
