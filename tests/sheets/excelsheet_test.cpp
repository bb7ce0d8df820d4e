// The sheet model's HTML and text: the writer's edge cases as one table of
// sheets built through GetCell and the HTML (or the part of it) they give.
#include <functional>

#include "sheetstest.h"

namespace {

// The text stops inside the open style attribute, so a case goes on either with the closing quote,
// when no total width is written, or with a part such as "width:64px;" first.
const std::string kSheetTableStart =
    "<table class=\"sheettable\" id=\"sheet0\" style=\"border-collapse: collapse; table-layout: fixed;";

// Sets text and kind through the reference GetCell returns and leaves XF, spans and flags as they
// were, so a case can set those before or after. The text is assigned directly, without a call to
// SpendText.
void PutText(TExcelSheet& S, Integer R, Integer C, const String& T, TExcelCellKind K = ekText) {
  TExcelCell& c = S.GetCell(R, C);
  c.FText = T;
  c.FKind = K;
}

struct TSheetHTMLCase {
  const char* Name;
  // Runs on a fresh sheet just before GetHTML, so the cases share no state and their order does
  // not matter.
  std::function<void(TExcelSheet&)> Fill;
  std::string Expected;  // the whole HTML, or a part of it when Whole is false
  bool Whole;
};

// Adds nothing to the base class but a suite name; the start-up in SheetsTest::SetUpTestSuite
// still runs before the first test.
class SheetModelTest : public SheetsTest {};

TEST_F(SheetModelTest, HTMLEdgeCases) {
  const TSheetHTMLCase cases[] = {
      {"no rows", [](TExcelSheet&) {}, kSheetTableStart + "\"><colgroup></colgroup></table>", true},
      {"one text cell",
       [](TExcelSheet& s) {
         // With one column the default width gives both numbers in the expected text: 64 on the
         // col element and 64px as the table's total.
         s.FDefColWidth = 64;
         PutText(s, 0, 0, u"a<b");
       },
       kSheetTableStart + "width:64px;\"><colgroup><col width=\"64\"/></colgroup><tr >\r\n"
                          "<td class=\"x0 xp\">a&lt;b</td></tr>\r\n</table>",
       true},
      {"short row completed with the columns' classes",
       [](TExcelSheet& s) {
         for (int c = 0; c < 3; ++c) PutText(s, 0, c, u"v");
         PutText(s, 1, 0, u"w");
         // The columns are indexed after the cells are made, because nothing else in this case
         // gives FCols its three entries. Row 1 has one cell, so its columns 1 and 2 are filled up
         // as x5 and x6, without the xp class.
         s.FCols[1].FXF = 5;
         s.FCols[2].FXF = 6;
       },
       "<td class=\"x0 xp\">w</td><td class=\"x5\"></td><td class=\"x6\"></td></tr>", false},
      {"row XF for cells without one",
       [](TExcelSheet& s) {
         PutText(s, 0, 0, u"v");
         // The cell has no XF of its own, so the row's is used. The class keeps just the low bits:
         // 0x1007 is 4096 + 7 and comes out as x7.
         s.FRows[0].FXF = 0x1007;
       },
       "<td class=\"x7 xp\">v</td>", false},
      {"text before an empty cell runs over",
       [](TExcelSheet& s) {
         PutText(s, 0, 0, u"t");
         // GetCell without a text still makes the cell. It stays empty, which is why the text to
         // its left gets the class xp.
         s.GetCell(0, 1);
         PutText(s, 0, 2, u"x");
       },
       "<td class=\"x0 xp\">t</td>", false},
      {"number before an empty cell",
       [](TExcelSheet& s) {
         // A number gets xpr when its right neighbour is empty, as here, and xr when the neighbour
         // has text, as in the next case.
         PutText(s, 0, 0, u"1", ekNumber);
         s.GetCell(0, 1);
         PutText(s, 0, 2, u"x");
       },
       "<td class=\"x0 xpr\">1</td>", false},
      {"number before a full cell",
       [](TExcelSheet& s) {
         PutText(s, 0, 0, u"1", ekNumber);
         PutText(s, 0, 1, u"x");
       },
       "<td class=\"x0 xr\">1</td><td class=\"x0 xp\">x</td>", false},
      {"2 x 3 merge",
       [](TExcelSheet& s) {
         PutText(s, 0, 0, u"m");
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 3; ++c)
             if (r || c) s.GetCell(r, c).FCovered = true;
         // A covered cell is not written, but its XF still counts: x9 is added to the classes of
         // the merged cell.
         s.GetCell(0, 2).FXF = 9;
         // The spans are set by hand to match the covered flags above. Row 1 then has nothing left
         // to write but an empty tr.
         s.GetCell(0, 0).FColSpan = 3;
         s.GetCell(0, 0).FRowSpan = 2;
       },
       "<tr >\r\n<td class=\"x0 x9 xp\" rowspan=\"2\" colspan=\"3\">m</td></tr>\r\n<tr >\r\n</tr>", false},
      {"row height equal to the default",
       [](TExcelSheet& s) {
         s.FDefRowHeight = 20;
         PutText(s, 0, 0, u"v");
         // A row as high as the default needs no style of its own; the 20px appear once, in the
         // rule for the rows of the table.
         TExcelSheet::SetRowHeightPx(s.FRows[0], 20);
       },
       "<style> #sheet0 tr {height:20px}</style>", false},
      {"row lower than the default",
       [](TExcelSheet& s) {
         s.FDefRowHeight = 20;
         PutText(s, 0, 0, u"v");
         // 10 is less than the default 20, so min-height:0px is written before the height. The
         // higher row in the next case gets the height alone.
         TExcelSheet::SetRowHeightPx(s.FRows[0], 10);
       },
       "<tr style=\"min-height:0px;height:10px\">\r\n", false},
      {"row higher than the default",
       [](TExcelSheet& s) {
         s.FDefRowHeight = 20;
         PutText(s, 0, 0, u"v");
         TExcelSheet::SetRowHeightPx(s.FRows[0], 30);
       },
       "<tr style=\"height:30px\">\r\n", false},
      {"width of one pixel is not written",
       [](TExcelSheet& s) {
         // The col element still gets its width of 1; it is the table's total width that is left
         // out of the style.
         s.FDefColWidth = 1;
         PutText(s, 0, 0, u"v");
       },
       kSheetTableStart + "\"><colgroup><col width=\"1\"/></colgroup>", false},
      {"fractional total width and hidden columns",
       [](TExcelSheet& s) {
         PutText(s, 0, 0, u"a");
         PutText(s, 0, 1, u"b");
         PutText(s, 0, 2, u"c");
         // The total is 10.5 + 20.25 + 0 = 30.75, so the hidden column counts in it, although it
         // gets neither a col nor a td. On the col element 10.5 is cut to 10, and the width 0
         // gives a col without a width.
         s.FCols[0].FWidth = 10.5f;
         s.FCols[1].FWidth = 20.25f;
         s.FCols[1].FHidden = true;
         s.FCols[2].FWidth = 0;
       },
       kSheetTableStart + "width:30.75px;\"><colgroup><col width=\"10\"/><col/></colgroup><tr >\r\n"
                          "<td class=\"x0\">a</td><td class=\"x0 xp\">c</td></tr>\r\n</table>",
       true},
      {"headers",
       [](TExcelSheet& s) {
         // Headers add a column 50 wide for the row numbers, which count from 1 while the rows of
         // the model count from 0. The sheet's own column has no width set and so gives a bare
         // col.
         s.FShowHeaders = true;
         PutText(s, 0, 0, u"v");
       },
       " border=\"1\" bordercolor=\"#eee\"><colgroup><col width=\"50\"/><col/></colgroup><tr >\r\n"
       "<td style=\"font-size: 10px; color: gray\">1</td>",
       false},
      {"name and page size; the name is escaped",
       [](TExcelSheet& s) {
         // The signs <, > and & are escaped in the heading, but the double quotes stay as they
         // are.
         s.FName = u"Q<1> & \"2\"";
         s.FPageSize = u"A4 portrait";
       },
       "<doc-section size=\"A4 portrait\"></doc-section><h2 class=\"sheetname\">Q&lt;1&gt; &amp; \"2\"</h2>", false},
      {"overlay spanning two columns and rows",
       [](TExcelSheet& s) {
         s.FDefColWidth = 40;
         PutText(s, 0, 0, u"");
         PutText(s, 0, 1, u"b");
         PutText(s, 1, 0, u"c");
         TExcelSheet::SetRowHeightPx(s.FRows[0], 30);
         // The box is measured from the cells it spans: two columns of 40 give 80px. Of the 46px
         // of height 30 come from row 0, and the other 16 from row 1, which has no height set.
         TExcelOverlay& o = s.Overlay(0, 0);
         o.FHTML = u"<i>pic</i>";
         o.FCols = 2;
         o.FRows = 2;
       },
       "<td class=\"x0 xp\"><div style=\"position:absolute;width:80px;height:46px;left:0px;top:0px;\">"
       "<i>pic</i></div></td>",
       false},
      {"rich text is written as it stands",
       [](TExcelSheet& s) {
         PutText(s, 0, 0, u"<b>x</b>");
         // The flag turns escaping off for this cell; without it the tags would come out as
         // &lt;b&gt;, as in the first text case.
         s.GetCell(0, 0).FIsHTML = true;
       },
       "<td class=\"x0 xp\"><b>x</b></td>", false},
  };
  for (const TSheetHTMLCase& c : cases) {
    TExcelSheet s(nullptr);
    c.Fill(s);
    const std::string html = ToUTF8(s.GetHTML());
    if (c.Whole)
      EXPECT_EQ(html, c.Expected) << c.Name;
    else
      EXPECT_NE(html.find(c.Expected), std::string::npos) << c.Name << "\n" << html;
  }
}

TEST_F(SheetModelTest, TrailingEmptyRowsAreCutOnlyBeyondRow1000) {
  TExcelSheet s(nullptr);
  PutText(s, 10, 0, u"v");
  // Makes an empty cell far below the text, so the model has 3010 rows while the last text stands
  // in row 10.
  s.GetCell(3009, 0);
  const std::string html = ToUTF8(s.GetHTML());
  size_t rows = 0;
  // The blank after "tr" belongs to the pattern: a row starts either "<tr >" or "<tr style=", so
  // both forms are counted.
  for (size_t p = html.find("<tr "); p != std::string::npos; p = html.find("<tr ", p + 1)) ++rows;
  EXPECT_EQ(rows, 1002u);
  // Text stops at the last row with text; rows without cells add nothing.
  EXPECT_EQ(s.GetText(THtTextCallback()), u"\n\n\n\n\n\n\n\n\n\nv\n");
}

TEST_F(SheetModelTest, TextOfCellsAndOverlays) {
  TExcelSheet s(nullptr);
  PutText(s, 0, 0, u"a");
  s.GetCell(0, 1);
  PutText(s, 0, 2, u"b");
  // The empty cell in the middle keeps its place, hence two tabs between a and b. An empty
  // callback lets the text run to its end.
  EXPECT_EQ(s.GetText(THtTextCallback()), u"a\t\tb\n");
  PutText(s, 1, 0, u"<b>x</b> &amp; y");
  s.GetCell(1, 0).FIsHTML = true;
  s.Overlay(1, 1).FHTML = u"<p>shape</p>";
  // The covered cell leaves no trace in the expected row, not even a tab after "shape". In the
  // same row the rich text loses its tags and &amp; becomes a plain &.
  s.GetCell(1, 2).FCovered = true;
  EXPECT_EQ(s.GetText(THtTextCallback()), u"a\t\tb\nx & y\tshape\n");
  // The callback stops the text after a row.
  Integer calls = 0;
  // The first call makes calls 1, and 1 < 1 is false, so the text stops there. Row 0 is in the
  // result all the same, since the callback is asked after the row's text is added.
  EXPECT_EQ(s.GetText([&](TObject*, TFastString&) { return ++calls < 1; }), u"a\t\tb\n");
}

TEST_F(SheetModelTest, ColumnsAndEmptiness) {
  TExcelSheet s(nullptr);
  s.FDefColWidth = 10;
  PutText(s, 0, 3, u"x");
  // The values are first column, last column, XF, width and hidden. The second range runs to
  // column 99, but applying it does not add columns: FCols stays at the four that the cell in
  // column 3 needs.
  s.FColRanges = {{0, 1, 4, 20.5f, false}, {3, 99, 7, 5, true}};
  s.ApplyColRanges();
  ASSERT_EQ(s.FCols.size(), 4u);
  // Column 2 lies in no range and takes the default 10, and hidden column 3 still adds its 5, so
  // the sum is 56. Columns past the last one add nothing, and a range whose end is before its
  // start gives 0.
  EXPECT_EQ(s.ColumnsWidth(0, 99), 20.5f + 20.5f + 10 + 5);
  EXPECT_EQ(s.ColumnsWidth(2, 1), 0.0f);
  EXPECT_EQ(s.FCols[3].FXF, 7);
  EXPECT_TRUE(s.IsColHidden(3));
  // Column 40 lies inside the hidden range 3 to 99 but has no entry in FCols, and so it does not
  // count as hidden.
  EXPECT_FALSE(s.IsColHidden(40));
  EXPECT_TRUE(s.IsColEmpty(1));
  EXPECT_FALSE(s.IsColEmpty(3));
  // A row whose only text lies in a hidden column counts as empty.
  EXPECT_TRUE(s.IsRowEmpty(0));
  // Column 2 has no text in any row; it stops being empty because of the overlay anchored in
  // column 0.
  s.Overlay(0, 0) = {u"o", 2, 0};
  EXPECT_FALSE(s.IsColEmpty(2));
}

TEST_F(SheetModelTest, BudgetBoundsModelAndOutput) {
  TExcelSheet s(nullptr);
  s.FMaxBytes = 100000;
  // The 5000 cells share 100000 bytes, so any charge above 20 bytes a cell must throw before the
  // loop ends.
  EXPECT_THROW(for (int r = 0; r < 5000; ++r) s.GetCell(r, 0), EHtOfficeException);
  // A far cell takes no more than a near one.
  TExcelSheet far(nullptr);
  far.GetCell(kExcelMaxRows - 1, kExcelMaxCols - 1);
  // The allowance is one TExcelCol for each column plus 1000 bytes, so the rows and cells skipped
  // on the way must not be charged one by one. The product is formed in Int64 to keep it from
  // overflowing.
  EXPECT_LT(far.FBytesUsed, Int64(kExcelMaxCols) * Int64(sizeof(TExcelCol)) + 1000);
  // Long texts count too.
  TExcelSheet texts(nullptr);
  texts.FMaxBytes = 100000;
  // The texts hold 100 * 1000 characters of two bytes, 200000 bytes in all, twice the limit.
  EXPECT_THROW(for (int i = 0; i < 100; ++i) texts.SpendText(String(1000, u'x')), EHtOfficeException);
  TExcelSheet t(nullptr);
  t.FMaxOutput = 50000;
  // Three cells fit the memory, but the table they span would not fit the output.
  t.GetCell(0, 0).FText = u"a";
  t.GetCell(300, 0).FText = u"b";
  t.GetCell(0, 300).FText = u"c";
  EXPECT_EQ(t.UsedCells(), 3);
  // Rows 0 to 300 and columns 0 to 300 make 301 * 301 = 90601 places to write, against an output
  // limit of 50000. The model itself holds three cells, so the throw has to come from the writer.
  EXPECT_THROW(t.GetHTML(), EHtOfficeException);
}

}  // namespace
