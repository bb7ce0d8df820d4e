// Workbooks of a few bytes whose cells lie far apart (tools/gen/sparse_sheets.py
// writes the same ones as files). A sheet holds the cells it is given, not the
// rectangle they span, and writes long empty stretches of a row or of rows as one
// spanning cell or row: each converts, its HTML and text as small as its content.
// The time of each is printed.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "hostiletest.h"
#include "sheets/xlsxdocument.h"
#include "tests/zip/textpackage.h"

namespace {

// Bare BIFF8 records of one sheet.
class TSparseBiff {
 public:
  TSparseBiff() { Rec(0x0809, {0x00, 0x06, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }
  TSparseBiff& Row(uint16_t Row, uint16_t LastCol) {
    return Rec(0x0208, {lo(Row), hi(Row), 0, 0, lo(LastCol), hi(LastCol), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  // A NUMBER record of 1.0.
  TSparseBiff& Number(uint16_t Row, uint16_t Col) {
    return Rec(0x0203, {lo(Row), hi(Row), lo(Col), hi(Col), 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  }
  // A MERGEDCELLS record of one range.
  TSparseBiff& Merged(uint16_t R1, uint16_t R2, uint16_t C1, uint16_t C2) {
    return Rec(0x00E5, {1, 0, lo(R1), hi(R1), lo(R2), hi(R2), lo(C1), hi(C1), lo(C2), hi(C2)});
  }
  TBytes End() {
    Rec(0x000A, {});
    return B;
  }

 private:
  TBytes B;
  static uint8_t lo(uint16_t V) { return uint8_t(V); }
  static uint8_t hi(uint16_t V) { return uint8_t(V >> 8); }
  TSparseBiff& Rec(uint16_t Id, std::vector<uint8_t> Data) {
    B.insert(B.end(), {lo(Id), hi(Id), lo(uint16_t(Data.size())), hi(uint16_t(Data.size()))});
    B.insert(B.end(), Data.begin(), Data.end());
    return *this;
  }
};

TBytes SparseXLSX(const std::string& Rows) {
  const std::string sheet =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + Rows +
      "</sheetData></worksheet>";
  const std::pair<const char16_t*, std::string> parts[] = {
      {u"xl/workbook.xml",
       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
      {u"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
      {u"xl/worksheets/sheet1.xml", sheet}};
  return TextPackage(parts);
}

// Rows 1 to Count, each with a number in the last column.
std::string FarColumnRows(int Count) {
  std::string rows;
  for (int r = 1; r <= Count; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"><v>" + n + "</v></c></row>";
  }
  return rows;
}

}  // namespace

TEST(SparseSheets, FarCellsConvertWithTheirStretchesAsSpans) {
  struct TCase {
    const char* What;
    const char16_t* Key;
    TBytes File;
    size_t MaxHTML;     // characters
    const char16_t* Shown;  // a piece the HTML shows
  };
  TSparseBiff farRows;
  for (uint16_t r = 0; r < 64; ++r) farRows.Row(r, 0xFFFF);
  farRows.Number(0xFFFF, 255);
  const TCase cases[] = {
      // 64 rows that claim every column to 65535, and a number in IV65536: the
      // 65,471 rows between are one row, 20 px each.
      {"far-rows.xls", u"XLS", farRows.End(), 400000, u"<tr style=\"height:1309420px\">"},
      // A1 and IV10501: no row between is written on its own.
      {"gap.xls", u"XLS", TSparseBiff().Row(0, 1).Row(10500, 256).Number(0, 0).Number(10500, 255).End(), 20000,
       u"<tr style=\"height:209980px\">"},
      // A1 and XFD1048576: the row before the far cell is one spanning cell.
      {"far.xlsx", u"XLSX",
       SparseXLSX("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>near</t></is></c></row><row r=\"1048576\">"
                  "<c r=\"XFD1048576\" t=\"inlineStr\"><is><t>far</t></is></c></row>"),
       300000, u"<td class=\"x0 xp\" colspan=\"16382\"></td><td class=\"x0\"></td><td class=\"x0 xp\">far</td>"},
      // 20,000 rows, each a number in column XFD.
      {"far-column.xlsx", u"XLSX", SparseXLSX(FarColumnRows(20000)), 2500000,
       u"<td class=\"x0 xp\" colspan=\"16382\"></td><td class=\"x0\"></td><td class=\"x0 xpr\">20000</td>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const auto start = std::chrono::steady_clock::now();
    const String html = ConvertBytes(c.Key, c.File);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(html.size(), c.MaxHTML);
    EXPECT_NE(html.find(c.Shown), String::npos);
    std::printf("%-16s %7zu bytes: %8zu characters of HTML in %7.1f ms\n", c.What, c.File.size(), html.size(), ms);
  }
}

// The text of a far cell's row is as long as its distance (a tab a column),
// and bounded as the HTML is.
TEST(SparseSheets, TextOfFarCells) {
  StartConverters();
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"XLSX");
  TBytesStream few(SparseXLSX(FarColumnRows(100)));
  const String text = c->StreamtoText(&few, nullptr, nullptr);
  EXPECT_EQ(text.substr(0, 16385), String(16383, u'\t') + u"1\n");
  EXPECT_LT(text.size(), size_t(100) * 16390);
  // 1,000 rows of 16,384 columns pass an output budget of 8 M characters.
  TXLSXDocument many;
  many.MaxOutput = 8 << 20;
  many.LoadFromBytes(SparseXLSX(FarColumnRows(1000)));
  EXPECT_THROW(many.GetText(THtTextCallback()), EHtOfficeException);
}

// A merged range far out, or a cell spanning a million rows, whose cells (each
// is made) cannot fit the memory budget stops before the first is made, not
// after filling the budget.
TEST(SparseSheets, SpansPastTheBudgetFailAtOnce) {
  const std::pair<const char16_t*, std::string> ods[] = {
      {u"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
      {u"content.xml",
       "<office:document-content><office:body><office:spreadsheet><table:table><table:table-row>"
       "<table:table-cell table:number-rows-spanned=\"1000000\" table:number-columns-spanned=\"16000\">"
       "<text:p>x</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
       "</office:document-content>"}};
  const struct {
    const char* What;
    const char16_t* Key;
    TBytes File;
  } cases[] = {
      {"merged-far.xls", u"XLS", TSparseBiff().Row(11, 1).Number(11, 0).Merged(11, 520, 18432, 27749).End()},
      {"span.ods", u"SXC", TextPackage(ods)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto start = std::chrono::steady_clock::now();
    String message;
    try {
      ConvertBytes(c.Key, c.File);
    } catch (const EHtOfficeException& e) {
      message = e.Message();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(message, u"Workbook needs more than 192 MB");
    std::printf("%-16s %7zu bytes: error after %7.1f ms\n", c.What, c.File.size(), ms);
  }
}
