// What a table paints, read back from pixels through the Cairo back end: cell
// backgrounds (a row's background shows through cells without their own, never
// in the spacing), the table's background and border, and the table's top
// border colour as its cells' default border colour.
#include <gtest/gtest.h>

#include "cairo_page.h"
#include "render/tables/tableelement.h"
#include "vcl/graphics.h"

namespace {

// RGB of a pixel of a 32-bit bitmap (blue first).
Cardinal Rgb(TBitmap& B, Integer X, Integer Y) {
  const Byte* p = B.ScanLine(Y) + 4 * X;
  return Cardinal(p[2]) << 16 | Cardinal(p[1]) << 8 | p[0];
}

class TablePaint : public CairoPageTest {
 protected:
  std::unique_ptr<TBitmap> Paint(const String& Sheet, const String& Html) {
    LayOut(u"body{margin:0} td{padding:0;width:40px;height:20px}" + Sheet, Html, 200, 120);
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(200, 120);
    Doc->Draw(&b->Canvas(), TRect{0, 0, 200, 120});
    return b;
  }
};

TEST_F(TablePaint, BackgroundsOfCellsRowsAndTable) {
  // Border 2, spacing 4: row 1 from y 6 to 26, row 2 from 30 to 50; the first
  // column from x 6 to 46, the second from 50 to 90.
  auto b = Paint(u"table{border-spacing:4px;background:#00ff00;border:2px solid #0000ff}"
                 u".r{background:#ff0000} .g{background:#ffff00}",
                 u"<table><tr class=g><td class=r></td><td></td></tr><tr><td></td><td></td></tr></table>");
  const struct {
    Integer X, Y;
    Cardinal Rgb;
    const char* What;
  } cases[] = {
      {26, 16, 0xff0000, "a cell's own background"},
      {70, 16, 0xffff00, "the row's background in a cell without one"},
      {48, 16, 0x00ff00, "the spacing shows the table, not the row"},
      {26, 40, 0x00ff00, "a cell without background over the table's"},
      {1, 30, 0x0000ff, "the table's border"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rgb(*b, c.X, c.Y), c.Rgb) << c.What;
}

TEST_F(TablePaint, WithoutSpacingTheRowBackgroundFillsTheRow) {
  auto b = Paint(u"table{border-spacing:0;background:#00ff00} .g{background:#ffff00}",
                 u"<table><tr class=g><td></td><td></td></tr><tr><td></td><td></td></tr></table>");
  EXPECT_EQ(Rgb(*b, 40, 10), 0xffff00u);
  EXPECT_EQ(Rgb(*b, 40, 30), 0x00ff00u);
}

TEST_F(TablePaint, CellBordersTakeTheTablesTopBorderColour) {
  auto b = Paint(u"table{border-spacing:0;border-top:1px solid #ff0000} td{border-width:3px;border-style:solid}",
                 u"<table><tr><td></td></tr></table>");
  // The cell's left border, below the table's top border.
  EXPECT_EQ(Rgb(*b, 1, 12), 0xff0000u);
}

// The editor's insertion marks: a blue disc with a white plus sign on the
// boundary where a row or a column would go in, and a bar along it.
TEST_F(TablePaint, InsertionMarksOnRowAndColumnBoundaries) {
  LayOut(u"body{margin:0} td{padding:0;width:40px;height:20px} table{border-spacing:0;margin:20px}",
         u"<table><tr><td></td><td></td></tr><tr><td></td><td></td></tr></table>", 200, 120);
  TTableElement* t = nullptr;
  for (THtNode* n = Doc.get(); n && !t; n = n->NextNode()) t = dynamic_cast<TTableElement*>(n);
  ASSERT_NE(t, nullptr);
  Doc->DesignerSelectionColor = 0xFF0000FF;
  const auto paint = [&] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(200, 120);
    Doc->Draw(&b->Canvas(), TRect{0, 0, 200, 120});
    return b;
  };
  // No mark: nothing but white round the boundary.
  auto none = paint();
  EXPECT_EQ(Rgb(*none, 24, 36), 0xffffffu);
  // Row 1 starts at (20, 40): the disc is centred there, the bar runs right.
  t->AddRowMark = 1;
  auto row = paint();
  EXPECT_EQ(Rgb(*row, 20, 40), 0xffffffu) << "the plus sign";
  EXPECT_EQ(Rgb(*row, 24, 36), 0x0000ffu) << "the disc";
  EXPECT_EQ(Rgb(*row, 70, 39) & 0xff, 0xffu) << "the bar";
  EXPECT_LT(Rgb(*row, 70, 39) >> 16, 0x80u) << "the bar";
  // Column 1 starts at x 60; its mark sits 8 px above the table.
  t->AddRowMark = -1;
  t->AddColMark = 1;
  auto col = paint();
  EXPECT_EQ(Rgb(*col, 60, 12), 0xffffffu) << "the plus sign";
  EXPECT_EQ(Rgb(*col, 64, 8), 0x0000ffu) << "the disc";
  EXPECT_EQ(Rgb(*col, 24, 36), 0xffffffu) << "no row mark";
}

}  // namespace
