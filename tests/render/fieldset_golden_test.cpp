// Fieldsets and their legends against chromium: the border box of every element
// with an id in tests/fixtures/render/fieldset_boxes.html (golden table
// fieldset_boxes.txt, made by tools/golden/fieldset_boxes.py) within 1 px, laid
// out through the Cairo back end with real fonts. The legend sits on the top
// border at the inline start after the padding, and the fieldset is as tall as
// the legend over its border.
#include <gtest/gtest.h>

#include "cairo_page.h"
#include "golden_boxes.h"

namespace {

class FieldsetGolden : public CairoPageTest {};

TEST_F(FieldsetGolden, LegendAndFieldsetBoxesMatchChromium) {
  NewDocument();
  Doc->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/fieldset_boxes.html")));
  Doc->CalcSize(800, 600);
  int n = 0;
  for (const TGoldenBox& g : ReadGoldenBoxes(ReadFileBytes("tests/fixtures/render/fieldset_boxes.txt"))) {
    ++n;
    TElement* e = GoldenElement(Doc.get(), g.Id);
    ASSERT_NE(e, nullptr) << g.Id;
    const auto ours = DocumentBorderBox(e);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ours[size_t(i)], g.Box[size_t(i)], 1) << g.Id << " " << "xywh"[i];
  }
  EXPECT_GT(n, 20);
}

}  // namespace
