// Column widths of the tables of debian-reference pages and of a fixture of
// pixel, percentage and automatic columns, spans, fixed layout, collapsed
// borders and spacing, laid out 800 px wide through the Cairo back end, against
// chromium's widths of the cells that span one column (tests/fixtures/render/
// table_columns.txt from tools/golden/table_columns.py), within 2 px or 2 %,
// whichever is larger:
// - every table's width (the sum of its compared columns);
// - each column of a table whose columns reach their maximum widths.
// Where the columns share less room than they ask for, the design takes it from
// the automatic columns first to last and chromium from all in proportion, so
// only the sum is compared there; the design's other differences are a table of
// our own figures below. Tables holding images are left out: the pictures are not
// loaded when the page is laid out here. Skipped without debian-reference-en.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "cairo_page.h"
#include "render/tables/tableelement.h"

namespace {

const char* kColumnsRefDir = "/usr/share/debian-reference/";

// Where the design parts from chromium: page, table, column, our width, why.
struct TDifference {
  const char* Page;
  int Table, Column;
  double Ours;
  const char* Why;
} kDifferences[] = {
    {"table_widths", 4, 0, 96, "a percentage column keeps its rounded-up minimum"},
    {"table_widths", 8, 0, 321, "a spanning cell's need goes whole to the first automatic column"},
    {"table_widths", 8, 1, 30, "a spanning cell's need goes whole to the first automatic column"},
    {"table_widths", 10, 1, 259.4, "fixed layout still measures the content of automatic columns"},
    {"table_widths", 10, 2, 28.6, "fixed layout still measures the content of automatic columns"},
};

const TDifference* Difference(const std::string& Page, int Table, int Column) {
  for (const TDifference& d : kDifferences)
    if (Page == d.Page && Table == d.Table && Column == d.Column) return &d;
  return nullptr;
}

bool NearEnough(double Ours, double Theirs) { return std::fabs(Ours - Theirs) <= std::max(2.0, std::fabs(Theirs) * 0.02); }

class TableColumns : public CairoPageTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(kColumnsRefDir) + "ch01.en.html")) GTEST_SKIP() << "debian-reference-en missing";
    CairoPageTest::SetUp();
  }
};

TEST_F(TableColumns, WidthsAsChromium) {
  // page -> table -> column -> chromium's width
  std::map<std::string, std::map<int, std::map<int, double>>> golden;
  std::istringstream in(ReadFileBytes("tests/fixtures/render/table_columns.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, page;
    int t = 0, c = 0;
    double w = 0;
    if (f >> kind >> page >> t >> c >> w) golden[page][t][c] = w;
  }
  ASSERT_EQ(golden.size(), 4u);
  int columns = 0, sums = 0;
  for (const auto& [page, tables] : golden) {
    NewDocument();
    const bool fixture = page == "table_widths";
    const std::string path = fixture ? "tests/fixtures/render/table_widths.html" : std::string(kColumnsRefDir) + page + ".en.html";
    if (!fixture) Doc->CurrentFile = UTF8ToString(std::string(kColumnsRefDir) + page + ".html");  // the sheet beside it loads
    Doc->Parse(UTF8ToString(ReadFileBytes(path)));
    Doc->CalcSize(800, 600);
    std::vector<TTableElement*> shown;
    for (THtNode* n = Doc.get(); n; n = n->NextNode())
      if (n->Is<TTableElement>() && static_cast<TTableElement*>(n)->GetStyle()->fDisplay != dsNone)
        shown.push_back(static_cast<TTableElement*>(n));
    ASSERT_EQ(shown.size(), tables.rbegin()->first + 1u) << page;
    for (const auto& [index, widths] : tables) {
      TTableElement* t = shown[size_t(index)];
      bool image = false;
      for (THtNode* n = t->NextNode(); n && n->HasAsParent(t) && !image; n = n->NextNode()) image = n->Tag() == u"img";
      if (image) continue;
      t->CalcTableColumns();
      const bool atMaximum =
          t->Columns->TotalMaxWidth() + Single(t->ColCount + 1) * Single(t->HCellSpacing) <= t->Box().InnerWidth + 0.5f;
      double ours = 0, theirs = 0;
      for (const auto& [col, w] : widths) {
        ASSERT_LT(col, t->ColCount) << page << " table " << index;
        const double mine = t->Columns->Cols[size_t(col)].Pixels();
        ours += mine;
        theirs += w;
        if (const TDifference* d = Difference(page, index, col)) {
          EXPECT_NEAR(mine, d->Ours, 0.1) << page << " table " << index << " column " << col << ": " << d->Why;
        } else if (atMaximum) {
          EXPECT_TRUE(NearEnough(mine, w)) << page << " table " << index << " column " << col << ": " << mine << " against "
                                     << w;
          ++columns;
        }
      }
      if (!Difference(page, index, 0) && !Difference(page, index, 1)) {
        EXPECT_TRUE(NearEnough(ours, theirs)) << page << " table " << index << ": " << ours << " against " << theirs;
        ++sums;
      }
    }
  }
  RecordProperty("columns", columns);
  RecordProperty("tables", sums);
}

}  // namespace
