// The one cell-style model and its CSS: a workbook LibreOffice saved as XLSX and
// as XLS (tools/gen/cellstyle_fixtures.py) gives every cell the same rule, and
// the writer's own cases as a table.
#include "css/stylesets.h"
#include "sheets/cellstyle.h"
#include "sheets/exceldocument.h"
#include "sheetstest.h"

namespace {

// Checks the CSS declarations written for cell styles and fonts by two routes. The first test
// loads one sheet through both readers, turns each column B cell into its rule with CellRule and
// compares them row by row, then looks for known declarations in the XLSX rules. The second builds
// styles in memory and compares the complete output, so there the order of declarations counts
// too.
class CellStyleTest : public SheetsTest {};

// The declarations of the rule that cell (Row, Col) of the first sheet uses.
std::string CellRule(const TExcelWorkbook& Book, Integer Row, Integer Col) {
  const TExcelRow& row = Book.GetSheet(0)->FRows[size_t(Row)];
  Integer xf = row.FCells[size_t(Col)].FXF;
  // 0xFFFF means the cell has no format of its own and takes the row's. This must come before the
  // range check, which would otherwise answer "(none)" for such a cell.
  if (xf == 0xFFFF) xf = TExcelSheet::RowXF(row);
  if (xf >= Integer(Book.CellStyles().size())) return "(none)";
  TCSSStyleSet set;
  ExcelCellStyleToCSS(Book.CellStyles()[size_t(xf)], set);
  return ToUTF8(set.AsString());
}

TEST_F(CellStyleTest, XLSXAndXLSSavedByLibreOfficeGiveEachCellTheSameRule) {
  auto xlsx = LoadFile("tests/fixtures/sheets/cellstyles.xlsx");
  auto xls = std::make_unique<TExcelDocument>();
  xls->LoadFromFile(u"tests/fixtures/sheets/cellstyles.xls");
  const TExcelSheet* a = xlsx->GetSheet(0);
  // Stops the test on a mismatch, because the loop indexes both workbooks by this one row count.
  ASSERT_EQ(a->FRows.size(), xls->GetSheet(0)->FRows.size());
  for (Integer r = 0; r < Integer(a->FRows.size()); ++r) {
    const std::string label = ToUTF8(a->FRows[size_t(r)].FCells[0].FText);
    // Compares the rules and not the XF indexes, as each file may number its formats differently.
    EXPECT_EQ(CellRule(*xlsx, r, 1), CellRule(*xls, r, 1)) << label;
  }
  // What the rules say, for a few rows (column A names each row).
  const std::pair<const char*, const char*> expected[] = {
      {"font 0", "font-weight:bold;"},
      {"font 6", "font-size:14.5pt;"},
      {"font 9", "color:#c00000;"},
      {"font 11", "vertical-align:super;"},
      {"fill 0", "background-color:#ffff00;"},
      {"fill 2", "background-color:#00b0f0;"},  // solid: the pattern colour, not the background
      {"border double", "border:3px double #000000;"},
      {"border sides", "border-bottom:3px solid #0000ff;border-left:1px solid #ff0000;"},
      {"align 3", "text-align:justify;white-space:pre-wrap;"},
      {"align 7", "vertical-align:middle;"},
      {"align 9", "padding-left:20px;text-align:left;"},
      {"align 10", "padding-right:10px;text-align:right;"},
      {"all", "background-color:#ffc000;border-top:2px solid #00b050;color:#7030a0;"},
  };
  // A substring search, so a rule may hold further declarations, but those listed together must be
  // adjacent and in this order.
  for (const auto& [label, decls] : expected) {
    bool found = false;
    for (Integer r = 0; r < Integer(a->FRows.size()); ++r)
      if (ToUTF8(a->FRows[size_t(r)].FCells[0].FText) == label) {
        found = true;
        EXPECT_NE(CellRule(*xlsx, r, 1).find(decls), std::string::npos) << label << ": " << CellRule(*xlsx, r, 1);
      }
    // Without this a label absent from the sheet would pass unnoticed.
    EXPECT_TRUE(found) << label;
  }
}

TEST_F(CellStyleTest, WriterCases) {
  struct TCase {
    const char* Name;
    TExcelCellStyle Style;
    const char* CSS;
  };
  // Starts from a default style, so each case sets only the fields it is about.
  auto style = [](auto&& Set) {
    TExcelCellStyle s;
    Set(s);
    return s;
  };
  const TCase cases[] = {
      {"default", TExcelCellStyle(), "white-space:pre;"},
      {"gray125 blends an eighth of black into white",
       style([](TExcelCellStyle& s) { s.FPattern = 17; }), "background-color:#dfdfdf;white-space:pre;"},
      {"a shaded pattern blends both colours",
       style([](TExcelCellStyle& s) {
         // Pattern 2 mixes the colours half and half: 255 / 2 = 127.5 comes out as 128, hex 80, in
         // both red and blue.
         s.FPattern = 2;
         s.FPatternColor = 0xFFFF0000u;
         s.FBackColor = 0xFF0000FFu;
       }),
       "background-color:#800080;white-space:pre;"},
      {"solid without a colour is black", style([](TExcelCellStyle& s) { s.FPattern = 1; }),
       "background-color:#000000;white-space:pre;"},
      {"four equal sides are one border",
       style([](TExcelCellStyle& s) {
         for (auto& b : s.FBorders) b = {elMediumDashed, 0xFF112233u};
       }),
       "border:2px dashed #112233;white-space:pre;"},
      {"sides that differ are written apart",
       style([](TExcelCellStyle& s) {
         // Colour 0 is no colour set, and the line is then written black.
         for (auto& b : s.FBorders) b = {elThin, 0};
         // One missing side is enough to rule out the short border form.
         s.FBorders[esTop].FLine = elNone;
       }),
       "border-bottom:1px solid #000000;border-left:1px solid #000000;border-right:1px solid #000000;white-space:pre;"},
      {"distributed text wraps", style([](TExcelCellStyle& s) { s.FVAlign = evDistributed; }),
       "vertical-align:middle;white-space:pre-wrap;"},
      {"font",
       style([](TExcelCellStyle& s) {
         // The quote must come out escaped, or it would end the CSS string early.
         s.FFont.FName = u"A'B";
         s.FFont.FSize = 10.5;
         s.FFont.FStrike = true;
         // A double underline is written as a plain one, and shares one declaration with the
         // strike, since a second text-decoration would replace the first.
         s.FFont.FUnderline = euDouble;
         s.FFont.FShadow = true;
       }),
       "font-family:'A\\'B';font-size:10.5pt;text-decoration:underline line-through;text-shadow:2px 2px 2px "
       "#555;white-space:pre;"},
  };
  for (const TCase& c : cases) {
    TCSSStyleSet set;
    ExcelCellStyleToCSS(c.Style, set);
    EXPECT_EQ(ToUTF8(set.AsString()), c.CSS) << c.Name;
  }
  // A text run's font writes its plain values too.
  TCSSStyleSet run;
  // With true, default values are written out, so the run can override what it inherits from its
  // cell.
  ExcelFontToCSS(TExcelFont(), run, true);
  EXPECT_EQ(ToUTF8(run.AsString()), "font-style:normal;font-weight:normal;text-decoration:none;");
  EXPECT_EQ(ExcelLineByName(u"slantDashDot"), elSlantDashDot);
  EXPECT_EQ(ExcelPatternByName(u"gray0625"), 18);
  // An unknown name falls back to bottom alignment.
  EXPECT_EQ(ExcelVAlignByName(u"sideways"), evBottom);
}

}  // namespace
