// Row tops and heights, cell rectangles and table heights of the tables of
// tests/fixtures/render/table_rows.html (separate and collapsed borders, spacing,
// row spans taller than their rows, captions and sections, vertical-align in
// cells, definite table and row heights), laid out 800 px wide through the Cairo
// back end, against chromium's border boxes (tests/fixtures/render/
// table_rows.txt, from tools/golden/table_rows.py): within 2 px, but for the
// design's differences listed with our own figures.
#include <gtest/gtest.h>

#include <cmath>

#include "cairo_page.h"
#include "golden_boxes.h"

namespace {

// Where the design parts from chromium: id, the field ('x', 'y', 'w', 'h'), our
// figure, why.
struct TRowDifference {
  const char* Id;
  char Field;
  double Ours;
  const char* Why;
};

const char* kSpan = "a spanning cell's need goes whole to the first automatic column (chromium: spread)";
const char* kCaption = "a caption wider than the columns does not widen the table";
const char* kTall = "a definite table height is shared equally by rows without a set height (chromium: in proportion)";
const char* kCollapsed =
    "collapsed borders: the table keeps its whole border, cells reach half into the table's edges";

const TRowDifference kRowDifferences[] = {
    {"gap", 'w', 128, kSpan},        {"gap-a", 'w', 55, kSpan},       {"gap-b", 'x', 86, kSpan},
    {"gap-b", 'w', 37, kSpan},       {"gap-c", 'w', 102, kSpan},      {"cap", 'w', 96, kCaption},
    {"cap-c", 'w', 94, kCaption},    {"cap-fa", 'w', 90, kCaption},   {"tall-r0", 'h', 91, kTall},
    {"tall-a", 'h', 91, kTall},      {"tall-r1", 'y', 611, kTall},    {"tall-r1", 'h', 101, kTall},
    {"tall-b", 'y', 611, kTall},     {"tall-b", 'h', 101, kTall},     {"col", 'h', 73, kCollapsed},
    {"col-r0", 'y', 1156, kCollapsed}, {"col-r1", 'y', 1184, kCollapsed},
    {"col-a", 'y', 1150, kCollapsed}, {"col-a", 'h', 35, kCollapsed}, {"col-b", 'x', 53, kCollapsed},
    {"col-b", 'y', 1148, kCollapsed}, {"col-b", 'w', 55, kCollapsed}, {"col-b", 'h', 39, kCollapsed},
    {"col-c", 'y', 1183, kCollapsed}, {"col-c", 'h', 38, kCollapsed}, {"col-d", 'y', 1183, kCollapsed},
    {"col-d", 'w', 51, kCollapsed},  {"col-d", 'h', 38, kCollapsed},
};

const TRowDifference* RowDifference(const std::string& Id, char Field) {
  for (const TRowDifference& d : kRowDifferences)
    if (Id == d.Id && Field == d.Field) return &d;
  return nullptr;
}

using TableRows = CairoPageTest;

TEST_F(TableRows, BoxesAsChromium) {
  NewDocument();
  Doc->Parse(UTF8ToString(ReadFileBytes("tests/fixtures/render/table_rows.html")));
  Doc->CalcSize(800, 600);
  const auto boxes = MatchGoldenBoxes(Doc.get(), ReadFileBytes("tests/fixtures/render/table_rows.txt"));
  for (const TGoldenMatch& m : boxes) {
    const std::string& id = m.Golden.Id;
    const auto& ours = m.Ours;
    const auto& theirs = m.Golden.Box;
    // A row spans the table's content box here, from edge to edge: its top and
    // height are compared.
    const bool row = m.Element->Tag() == u"tr";
    for (int i = row ? 1 : 0; i < 4; i += row ? 2 : 1) {
      const char field = "xywh"[i];
      if (const TRowDifference* d = RowDifference(id, field))
        EXPECT_NEAR(ours[i], d->Ours, 0.5) << id << " " << field << ": " << d->Why;
      else if (!(std::fabs(ours[i] - theirs[i]) <= 2))
        ADD_FAILURE() << id << " " << field << ": " << ours[i] << ", chromium " << theirs[i];
    }
  }
  EXPECT_GT(boxes.size(), 60u);
}

}  // namespace
