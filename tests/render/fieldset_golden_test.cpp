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
  const auto boxes = MatchGoldenBoxes(Doc.get(), ReadFileBytes("tests/fixtures/render/fieldset_boxes.txt"));
  for (const TGoldenMatch& m : boxes)
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(m.Ours[i], m.Golden.Box[i], 1) << m.Golden.Id << " " << "xywh"[i];
  EXPECT_GT(boxes.size(), 20u);
}

}  // namespace
