// The XLSX reader: workbooks checked against LibreOffice's texts and openpyxl's
// model of the same files (tests/fixtures/sheets, made by
// tools/gen/sheets_fixtures.py), worksheet edge cases as tables of small
// packages, bad input and the document's outputs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "core/urlcoding.h"
#include "draw/docconverter.h"
#include "rtl/sysutils.h"
#include "sheetstest.h"

namespace {

// Checks the XLSX reader by loading real workbooks and small packages built from XML strings, then
// comparing the sheet model, the HTML, the CSS and the plain text with fixed expectations. Most
// tests build a map of part names to content with SheetTestParts, pass it to Load, and then look
// at rows, cells, columns and overlays by zero-based index. Limits and switches such as MaxCells
// or SetImagesEnabled are set before the document is read, since they steer the reading itself.
// Conversions measured for memory run in a forked child, so that their peak is not mixed with that
// of the other tests.
class XLSXTest : public SheetsTest {};

// Cells holding markup are reduced to plain text, so rich and plain cells can be compared with the
// same expected string.
String SheetCellText(const TExcelCell& C) { return C.FIsHTML ? TExcelSheet::HTMLToText(C.FText) : C.FText; }

// Turns zero-based indexes into an A1 reference. Column letters have no zero digit, hence the c -
// 1 in each step, and the last letter is found first, hence the insertion at the front. Column 27
// gives c = 28, letter B, then c = 1, letter A: "AB". Column 25 gives "Z" and stops, as 25 / 26 is
// 0.
std::string CellName(Integer Row, Integer Col) {
  std::string letters;
  for (Integer c = Col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(Row + 1);
}

// Cell texts are compared with one CSV file per sheet; hidden rows, merges and widths with the
// tables below, which are all indexed by the same sheet number.
TEST_F(XLSXTest, WorkbookMatchesLibreOfficeAndOpenpyxl) {
  auto doc = LoadFile("tests/fixtures/sheets/workbook.xlsx");
  ASSERT_EQ(doc->GetPartCount(), 3);
  // The sheets' hidden rows (1-based), merges and custom widths as openpyxl has them.
  const std::vector<std::vector<Integer>> hidden = {{3}, {}, {}};
  // Compared as a list with the spans gathered row by row, so several merges in one sheet would
  // have to stand here in the order of their top left cells.
  const std::vector<std::vector<std::string>> merges = {{"A5:B6"}, {"A1:C1"}, {}};
  // Keys are zero-based columns, values are widths in characters; a column left out is expected to
  // have the default width.
  const std::vector<std::map<Integer, Single>> widths = {{{0, 12}, {2, 20.5f}}, {{1, 5}}, {}};
  const char* const names[] = {"First", "Second & more", "Hundred"};
  for (Integer s = 0; s < 3; ++s) {
    TExcelSheet* sheet = doc->GetSheet(s);
    EXPECT_EQ(ToUTF8(sheet->FName), names[s]);
    // The CSV files are numbered from 1, so sheet 0 is compared with workbook-1.csv.
    const auto lo = ReadSheetCSV("tests/fixtures/sheets/workbook-" + std::to_string(s + 1) + ".csv");
    // Has to stop the test on a mismatch, because the loop below indexes FRows by the CSV's row
    // numbers.
    ASSERT_EQ(sheet->FRows.size(), lo.size()) << s;
    std::vector<std::string> spans;
    for (size_t r = 0; r < lo.size(); ++r) {
      const bool isHidden = std::find(hidden[s].begin(), hidden[s].end(), Integer(r + 1)) != hidden[s].end();
      const auto& cells = sheet->FRows[r].FCells;
      for (size_t c = 0; c < lo[r].size(); ++c) {
        // A row may hold fewer cells than its CSV line has fields; the ones beyond its end count
        // as empty.
        const std::string ours = c < cells.size() ? ToUTF8(SheetCellText(cells[c])) : "";
        EXPECT_EQ(ours, isHidden ? "" : lo[r][c]) << names[s] << " " << CellName(Integer(r), Integer(c));
      }
      // Only the top left cell of a merge carries a span above 1. The end is start plus span minus
      // 1: A5 spanning two rows and two columns ends at row index 5, column index 1, which is B6.
      for (size_t c = 0; c < cells.size(); ++c)
        if (cells[c].FColSpan > 1 || cells[c].FRowSpan > 1)
          spans.push_back(CellName(Integer(r), Integer(c)) + ":" +
                          CellName(Integer(r) + cells[c].FRowSpan - 1, Integer(c) + cells[c].FColSpan - 1));
    }
    EXPECT_EQ(spans, merges[s]) << names[s];
    for (size_t c = 0; c < sheet->FCols.size(); ++c) {
      const auto w = widths[s].find(Integer(c));
      // Widths are held in pixels at 7 per character, so 12 characters give 84 and 20.5 give
      // 143.5; 64 is the width of a column without its own setting.
      EXPECT_EQ(sheet->FCols[c].FWidth, w == widths[s].end() ? 64.0f : w->second * 7) << names[s] << " " << c;
    }
  }
  // The hidden row leaves an empty table row; its text is not in the HTML.
  const std::string html = ToUTF8(doc->GetPart(0)->GetHTML());
  // The text searched for belongs to the first sheet's hidden row 3.
  EXPECT_EQ(html.find("r3c1"), std::string::npos);
  EXPECT_NE(html.find("rowspan=\"2\" colspan=\"2\""), std::string::npos);
  EXPECT_NE(ToUTF8(doc->GetPart(1)->GetHTML()).find("<h2 class=\"sheetname\">Second &amp; more</h2>"),
            std::string::npos);
}

// With MaxRows at 10 the third sheet still ends with 12 rows, and the last of them keeps its text:
// the limit ends the reading after a row has gone past it, it does not cut the sheet to exactly
// ten.
TEST_F(XLSXTest, RowLimitKeepsTheRowThatCrossesIt) {
  auto doc = std::make_unique<TXLSXDocument>();
  // The limit works during loading, so it must be set between creating the document and
  // LoadFromFile.
  doc->MaxRows = 10;
  doc->LoadFromFile(u"tests/fixtures/sheets/workbook.xlsx");
  TExcelSheet* hundred = doc->GetSheet(2);
  ASSERT_EQ(hundred->FRows.size(), 12u);
  EXPECT_EQ(hundred->FRows[11].FCells[1].FText, u"row 12");
}

// Checks the strings twice: through the cells that refer to them, and directly in the shared
// string table with their markup.
TEST_F(XLSXTest, SharedStringsMatchOpenpyxl) {
  // openpyxl's values (strings.json) in cell order.
  const std::map<std::string, String> values = {
      {"A1", u"a<b"},         {"B1", u"Fish & chips"}, {"C1", u"Bold and plain <tag>"},
      {"A2", u"lead red"},    {"B2", u"\u6F22\u5B57"},  {"C2", u"odd font"},
      {"A3", u"a<b"},         {"B3", u"in & line"},
  };
  // Both modes must give the same visible text, whether or not the cell holds markup.
  for (bool textOnly : {false, true}) {
    auto doc = LoadFile("tests/fixtures/sheets/strings.xlsx", textOnly);
    TExcelSheet* s = doc->GetSheet(0);
    for (const auto& [ref, value] : values) {
      // The expected values are found through the reader's own reference parsing; "B2" gives row 1
      // and column 1.
      const Integer row = TXLSXDocument::RowFromRef(UTF8ToString(ref));
      const Integer col = TXLSXDocument::ColumnFromRef(UTF8ToString(ref));
      EXPECT_EQ(SheetCellText(s->FRows[size_t(row)].FCells[size_t(col)]), value) << ref << " " << textOnly;
    }
  }
  auto doc = LoadFile("tests/fixtures/sheets/strings.xlsx");
  const auto& sst = doc->SharedStrings();
  // A lower bound, not an exact size: the table can have more entries than the part has strings.
  // Indexes up to 5 are used below.
  ASSERT_GE(sst.size(), 6u);
  EXPECT_EQ(sst[0].FText, u"a<b");
  // FRich decides how FText is to be read. A plain string is kept unescaped, with its bare angle
  // bracket, while a rich one is HTML with its text already escaped, as in entry 2. Mixing the two
  // up would escape twice or not at all.
  EXPECT_FALSE(sst[0].FRich);
  EXPECT_EQ(sst[2].FText,
            u"<span style=\"font-family:'Arial';font-size:11pt;font-style:normal;font-weight:bold;text-decoration:none;\">"
            u"Bold</span><span style=\"\"> and plain &lt;tag&gt;</span>");
  EXPECT_TRUE(sst[2].FRich);
  EXPECT_EQ(sst[3].FText, u"lead <span style=\"color:#ff0000;font-style:italic;font-weight:normal;text-decoration:none;\">"
                          u"red</span>");
  EXPECT_EQ(sst[4].FText, u"\u6F22\u5B57");
  // A font name cannot close the style attribute.
  EXPECT_EQ(sst[5].FText,
            u"<span style=\"font-family:'x\\22 \\3e \\3c b\\3e ';font-size:9pt;font-style:normal;font-weight:normal;"
            u"text-decoration:none;\">odd font</span>");
}

// Item is one shared string element, Text the expected FText and Rich the expected flag that says
// whether this text is HTML.
struct TRichCase {
  const char* Item;
  const char16_t* Text;
  bool Rich;
};

// Each item becomes the only entry of a shared string table, and cell A1 refers to it as index 0.
TEST_F(XLSXTest, RichTextItems) {
  // A run with properties gets style, weight and decoration written out even when they are normal,
  // while a run without them gets an empty style. A size or colour that does not parse leaves no
  // declaration at all. White space after the text element and phonetic text are not part of the
  // string, and a run without text still gives an empty span.
  const TRichCase cases[] = {
      {"<si><t>a</t>\n  </si>", u"a", false},
      {"<si><r><rPr><sz val=\"11&quot; onmouseover\"/><color rgb=\"FF&quot;&gt;x\"/></rPr><t>t</t></r></si>",
       u"<span style=\"font-style:normal;font-weight:normal;text-decoration:none;\">t</span>", true},
      {"<si><r><t>no properties</t></r></si>", u"<span style=\"\">no properties</span>", true},
      {"<si><r><rPr><b/></rPr></r></si>",
       u"<span style=\"font-style:normal;font-weight:bold;text-decoration:none;\"></span>", true},
      // The cell fonts' writer: underline, strike-through and raised text kept, a
      // property set off is off.
      {"<si><r><rPr><u/><strike/><vertAlign val=\"superscript\"/><b val=\"0\"/><rFont val=\"Calibri\"/></rPr>"
       "<t>x</t></r></si>",
       u"<span style=\"font-family:'Calibri';font-style:normal;font-weight:normal;text-decoration:underline line-through;"
       u"vertical-align:super;\">x</span>",
       true},
      {"<si><t>x</t><rPh><t>y</t></rPh><phoneticPr fontId=\"1\"/></si>", u"x", false},
  };
  for (const TRichCase& c : cases) {
    auto doc = Load(SheetTestParts("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>",
                                   {{"xl/sharedStrings.xml", std::string("<sst uniqueCount=\"1\">") + c.Item + "</sst>"}}));
    // Stops here on an empty table, since entry 0 is read next.
    ASSERT_FALSE(doc->SharedStrings().empty()) << c.Item;
    EXPECT_EQ(doc->SharedStrings()[0].FText, c.Text) << c.Item;
    EXPECT_EQ(doc->SharedStrings()[0].FRich, c.Rich) << c.Item;
  }
}

// The table's size is that of its storage and not the number of strings: 1030 items without a
// declared count end in 1040 entries. Code that walks the table must expect unused entries at its
// end.
TEST_F(XLSXTest, SharedStringTableSize) {
  std::string items;
  for (int i = 0; i < 1030; ++i) items += "<si><t>s" + std::to_string(i) + "</t></si>";
  auto grown = Load(SheetTestParts("<sheetData/>", {{"xl/sharedStrings.xml", "<sst>" + items + "</sst>"}}));
  EXPECT_EQ(grown->SharedStrings().size(), 1040u);
  // The last item sits at its own index, so growing the table neither moved nor lost entries.
  EXPECT_EQ(grown->SharedStrings()[1029].FText, u"s1029");
  // A count the part cannot hold reserves no more than its bytes allow.
  auto claimed = Load(SheetTestParts("<sheetData/>", {{"xl/sharedStrings.xml", "<sst uniqueCount=\"2000000000\"><si><t>a</t></si></sst>"}}));
  // The part claims two billion strings in a few dozen bytes; the size must follow the bytes, or
  // this small file would reserve gigabytes.
  EXPECT_LT(claimed->SharedStrings().size(), 100u);
  EXPECT_THROW(Load(SheetTestParts("<sheetData/>", {{"xl/sharedStrings.xml", "<sst uniqueCount=\"many\"/>"}})),
               EConvertError);
}

// Body is the XML placed in the worksheet, and Check gets the sheet read from it.
struct TWorksheetCase {
  const char* Name;
  std::string Body;
  std::function<void(TExcelSheet&)> Check;
};

// Each case loads a one-sheet workbook and checks the resulting model. The positions in the checks
// are zero-based, those in the XML are one-based.
TEST_F(XLSXTest, WorksheetEdgeCases) {
  const TWorksheetCase cases[] = {
      {"rows 1 and 5 give five rows", "<sheetData><row r=\"1\"/><row r=\"5\"><c r=\"A5\"><v>1</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // The gap is filled: rows 2 to 4 are not in the XML but exist as rows without cells, so a
         // row's index stays its position in the sheet.
         EXPECT_EQ(s.FRows.size(), 5u);
         EXPECT_TRUE(s.FRows[2].FCells.empty());
       }},
      {"hidden row", "<sheetData><row r=\"1\" hidden=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         ASSERT_EQ(s.FRows.size(), 2u);
         // The cell below made an empty one above it.
         EXPECT_EQ(s.FRows[0].FCells[0].FText, u"");
         EXPECT_EQ(s.FRows[1].FCells[0].FText, u"2");
       }},
      {"C3 holds 42", "<sheetData><row r=\"3\"><c r=\"C3\"><v>42</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         EXPECT_EQ(s.FRows[2].FCells[2].FText, u"42");
         EXPECT_EQ(s.FRows[2].FCells[2].FKind, ekNumber);
       }},
      {"booleans show TRUE and FALSE", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"e\"><v>#N/A</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // The kind comes from the cell's type attribute. A boolean's 1 is turned into a word, an
         // error's code is kept as its text.
         EXPECT_EQ(s.FRows[0].FCells[0].FKind, ekBoolean);
         EXPECT_EQ(s.FRows[0].FCells[0].FText, u"TRUE");
         EXPECT_EQ(s.FRows[0].FCells[1].FKind, ekError);
         EXPECT_EQ(s.FRows[0].FCells[1].FText, u"#N/A");
       }},
      // Numbers as General shows them; text, also text that reads as a number, as written.
      {"general numbers and text", "<sheetData><row r=\"1\"><c r=\"A1\"><v>0.1234567</v></c><c r=\"B1\" t=\"str\"><v>1e400</v></c><c r=\"C1\" t=\"str\"><v>1.50</v></c><c r=\"D1\"><v>1.5E-3</v></c><c r=\"E1\"><v>123456789012345678</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // Numbers are formatted anew, so 1.5E-3 shows as 0.0015 and an 18-digit integer is
         // rounded to 15 significant digits with a three-digit exponent. Cells typed as strings
         // skip this: 1.50 keeps its zero, and 1e400, too large for a double, is never converted.
         EXPECT_EQ(s.FRows[0].FCells[0].FText, u"0.1234567");
         EXPECT_EQ(s.FRows[0].FCells[1].FText, u"1e400");
         EXPECT_EQ(s.FRows[0].FCells[2].FText, u"1.50");
         EXPECT_EQ(s.FRows[0].FCells[2].FKind, ekText);
         EXPECT_EQ(s.FRows[0].FCells[3].FText, u"0.0015");
         EXPECT_EQ(s.FRows[0].FCells[4].FText, u"1.23456789012346E+017");
       }},
      {"style index that is not a number", "<sheetData><row r=\"1\"><c r=\"A1\" s=\"abc\"><v>x</v></c></row></sheetData>",
       [](TExcelSheet& s) { EXPECT_EQ(s.FRows[0].FCells[0].FXF, 0); }},
      {"merge A1:C2", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"/></sheetData><mergeCells><mergeCell ref=\"A1:C2\"/><mergeCell ref=\"C1:A1\"/><mergeCell ref=\"A9:B9\"/></mergeCells>",
       [](TExcelSheet& s) {
         // Only the first of the three merges has an effect. The reversed C1:A1 and A9:B9, which
         // lies below the last row, leave the spans and the row count as they are.
         EXPECT_EQ(s.FRows[0].FCells[0].FColSpan, 3);
         EXPECT_EQ(s.FRows[0].FCells[0].FRowSpan, 2);
         // Every cell of the area but A1 is marked as covered. Five of the six are not in the XML,
         // so applying the merge has to create them.
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 3; ++c) EXPECT_EQ(s.FRows[r].FCells[c].FCovered, r || c) << r << c;
       }},
      {"dimension widens the columns, not the rows", "<dimension ref=\"A1:D10\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // A1:D10 gives four columns of default width, but the ten rows it announces are not made.
         EXPECT_EQ(s.FCols.size(), 4u);
         EXPECT_EQ(s.FCols[3].FWidth, 64);
         EXPECT_EQ(s.FRows.size(), 1u);
       }},
      {"default row height, custom height, column range",
       "<sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"2\" max=\"3\" width=\"10\" style=\"4\" hidden=\"true\"/></cols>"
       "<sheetData><row r=\"1\" customHeight=\"1\" ht=\"30\"><c r=\"D1\"><v>1</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // The units differ: the default height of 15 points becomes 20 pixels, while the row's
         // own 30 points are stored as 600, twenty to the point. The column width of 10 characters
         // becomes 70 pixels.
         EXPECT_EQ(s.FDefRowHeight, 20);
         ASSERT_EQ(s.FColRanges.size(), 1u);
         // Columns 2 to 3 in the file become the inclusive zero-based range 1 to 2, and the flags
         // and style of the range reach each column in it.
         EXPECT_EQ(s.FColRanges[0].FFirst, 1);
         EXPECT_EQ(s.FColRanges[0].FLast, 2);
         EXPECT_EQ(s.FColRanges[0].FWidth, 70);
         EXPECT_TRUE(s.FCols[1].FHidden);
         EXPECT_EQ(s.FCols[2].FXF, 4);
         EXPECT_EQ(s.FRows[0].FHeight, 600);
       }},
      {"equal texts in a column", "<sheetData><row r=\"1\"><c r=\"B1\" t=\"str\"><v>same</v></c></row><row r=\"2\"><c r=\"B2\" t=\"str\"><v>same</v></c></row></sheetData>",
       [](TExcelSheet& s) { EXPECT_EQ(s.FRows[1].FCells[1].FText, u"same"); }},
      {"positions before the sheet are skipped",
       "<sheetData><row r=\"0\"><c r=\"A0\"><v>1</v></c></row><row r=\"1\"><c r=\"1\"><v>2</v></c><c><v>3</v></c><c r=\"B1\"><v>4</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // Row 0 is dropped, and so is the cell whose reference has no letters, as its column is
         // -1. The next cell has no reference and takes the column after that, -1 + 1 = 0, so 3
         // lands in A1.
         ASSERT_EQ(s.FRows.size(), 1u);
         ASSERT_EQ(s.FRows[0].FCells.size(), 2u);
         EXPECT_EQ(s.FRows[0].FCells[0].FText, u"3");
         EXPECT_EQ(s.FRows[0].FCells[1].FText, u"4");
       }},
      // The reference is optional: a row without one follows the previous row
      // (hidden ones count), a cell the previous cell of its row.
      {"rows and cells without references",
       "<sheetData><row><c><v>1</v></c><c t=\"str\"><v>b</v></c></row><row r=\"4\"><c r=\"C4\"><v>3</v></c><c><v>4</v>"
       "</c></row><row hidden=\"1\"><c><v>5</v></c></row><row><c/><c><v>6</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // The rows take positions 1, 4, 5 and 6, which makes six in all. In row 4 the cell after
         // C4 becomes D4, and in the last row the empty cell uses up column A, so 6 stands in B.
         ASSERT_EQ(s.FRows.size(), 6u);
         ASSERT_EQ(s.FRows[0].FCells.size(), 2u);
         EXPECT_EQ(s.FRows[0].FCells[0].FText, u"1");
         EXPECT_EQ(s.FRows[0].FCells[1].FText, u"b");
         ASSERT_EQ(s.FRows[3].FCells.size(), 4u);
         EXPECT_EQ(s.FRows[3].FCells[2].FText, u"3");
         EXPECT_EQ(s.FRows[3].FCells[3].FText, u"4");
         for (const TExcelCell& c : s.FRows[4].FCells) EXPECT_EQ(c.FText, u"");
         ASSERT_EQ(s.FRows[5].FCells.size(), 2u);
         EXPECT_EQ(s.FRows[5].FCells[1].FText, u"6");
       }},
      {"far positions are clamped to the sheet size",
       "<dimension ref=\"A1:ZZZZ99999999\"/><sheetData><row r=\"99999999\"><c r=\"ZZZZZZ1\" t=\"str\"><v>far</v></c></row></sheetData>",
       [](TExcelSheet& s) {
         // The count comes from the position of the last row, not from the rows stored. Sheets
         // this sparse must be read through FindRow and FindCell, since FRows stays empty and
         // cannot be indexed.
         EXPECT_EQ(s.RowCount(), kExcelMaxRows);
         const TExcelRow* last = s.FindRow(kExcelMaxRows - 1);
         ASSERT_NE(last, nullptr);
         EXPECT_EQ(last->CellCount(), kExcelMaxCols);
         EXPECT_EQ(last->FindCell(kExcelMaxCols - 1)->FText, u"far");
         // The rows and cells before it are held by none of their own, and
         // written as one spanning row and cell each.
         EXPECT_TRUE(s.FRows.empty());
         const String html = s.GetHTML();
         EXPECT_LT(html.size(), 400000u);
         // The columns add up to the full width: 16,382 in the spanning cell, one empty cell and
         // the last one with the text make 16,384.
         EXPECT_NE(html.find(u"colspan=\"16382\"></td><td class=\"x0\"></td><td class=\"x0 xp\">far</td>"), String::npos);
       }},
  };
  // A failed ASSERT inside a Check only leaves that lambda, so the remaining cases still run; the
  // trace names the case that failed.
  for (const TWorksheetCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Load(SheetTestParts(c.Body));
    ASSERT_EQ(doc->SheetCount(), 1);
    c.Check(*doc->GetSheet(0));
  }
}

// Two kinds of failure are told apart: a broken structure raises EHtOfficeException with a fixed
// message, while a value that cannot be converted, such as row "x" or the string index "first",
// raises EConvertError.
TEST_F(XLSXTest, BadWorkbooksFailWithTheirMessages) {
  struct TCase {
    std::map<std::string, std::string> Parts;
    const char* Message;  // empty: any EConvertError
  } cases[] = {
      {SheetTestParts("", {{"xl/workbook.xml", "<workbook/>"}}), "Sheets node not not found in XLSX"},
      {SheetTestParts("", {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\" r:id=\"rId9\"/></sheets></workbook>"}}),
       "Relation for sheet rId9 not found"},
      {SheetTestParts("<sheetData><row r=\"x\"/></sheetData>"), ""},
      {SheetTestParts("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>first</v></c></row></sheetData>"), ""},
      {SheetTestParts("<mergeCells><mergeCell ref=\"A1\"/></mergeCells>"), ""},
  };
  for (const TCase& c : cases) {
    // The Message field also selects the exception type. A conversion error passes only where the
    // message is empty, and an office exception only where its text is equal, so the wrong type
    // fails in either direction.
    try {
      Load(c.Parts);
      ADD_FAILURE() << "no failure for " << c.Message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(c.Message, "") << e.what();
    } catch (const EHtOfficeException& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // The workbook still lists the sheet but its part is gone; any exception will do, as long as the
  // sheet is not silently left out.
  auto missing = SheetTestParts("");
  missing.erase("xl/worksheets/sheet1.xml");
  EXPECT_ANY_THROW(Load(missing));
  auto d = std::make_unique<TXLSXDocument>();
  EXPECT_ANY_THROW(d->LoadFromBytes(TBytes{'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'}));
}

TEST_F(XLSXTest, CellBudgetCoversTheWholeWorkbook) {
  // 300 cells with values, far from each other; the budget counts those, not
  // the rectangle they span.
  std::string wide = "<sheetData>";
  // Rows 50, 100 and so on up to 5000 hold one cell each in columns A, CV and ZZ: 300 cells in a
  // rectangle of 5000 rows by 702 columns, about 3.5 million positions.
  for (int r = 1; r <= 100; ++r)
    wide += "<row r=\"" + std::to_string(r * 50) + "\"><c r=\"A" + std::to_string(r * 50) + "\"><v>1</v></c><c r=\"CV" +
            std::to_string(r * 50) + "\"><v>2</v></c><c r=\"ZZ" + std::to_string(r * 50) + "\"><v>3</v></c></row>";
  wide += "</sheetData>";
  auto parts = SheetTestParts(wide);
  // Both sheets refer to the same worksheet part, which is read once for each, so the workbook
  // counts 600 cells.
  parts["xl/workbook.xml"] = "<workbook " + std::string(kSheetTestNS) +
                             "><sheets><sheet name=\"a\" r:id=\"rId1\"/><sheet name=\"b\" r:id=\"rId1\"/></sheets></workbook>";
  // 700 leaves room for the 600 cells of both sheets. The 400 below would be enough for either
  // sheet alone, so it fails only because the count carries over from the first sheet to the
  // second.
  EXPECT_NO_THROW(Load(parts, [](TXLSXDocument& d) { d.MaxCells = 700; }));
  EXPECT_THROW(Load(parts, [](TXLSXDocument& d) { d.MaxCells = 400; }), EHtOfficeException);
  // Memory is counted over both sheets: room for one and a half fails.
  const Int64 one = Load(parts)->GetSheet(0)->FBytesUsed;
  EXPECT_THROW(Load(parts, [&](TXLSXDocument& d) { d.MaxMemory = one * 3 / 2; }), EHtOfficeException);
}

// Two sheets share one worksheet part, so their texts are equal and they differ only by name and
// number.
TEST_F(XLSXTest, DocumentOutputs) {
  auto parts = SheetTestParts("<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><v>v</v></c></row></sheetData>");
  // A sheet marked as hidden is still a part of the document and appears in its HTML and text,
  // unlike a hidden row.
  parts["xl/workbook.xml"] = "<workbook " + std::string(kSheetTestNS) +
                             "><sheets><sheet name=\"a\" r:id=\"rId1\" state=\"hidden\"/><sheet name=\"b\" r:id=\"rId1\"/></sheets></workbook>";
  auto doc = Load(parts);
  ASSERT_EQ(doc->GetPartCount(), 2);
  const std::string one = ToUTF8(doc->GetSheet(1)->GetHTML());
  EXPECT_EQ(doc->GetHTML(), UTF8ToString("<div class=\"part sheet\">" +
                                         ToUTF8(doc->GetSheet(0)->GetHTML()) + "</div><div class=\"part sheet\">" + one +
                                         "</div>"));
  // The id uses the zero-based sheet index, so the second sheet is sheet1.
  EXPECT_NE(one.find("id=\"sheet1\""), std::string::npos);
  EXPECT_EQ(doc->GetText(THtTextCallback()), u"v\n\nv\n\n");
  // Searching backwards from position 0 can only match at the start, so this asks whether the CSS
  // begins with these rules. Without a font from the workbook's styles, only the size of 11 points
  // is given.
  EXPECT_EQ(ToUTF8(doc->GetCSS()).rfind(".sheettable{font-size:11pt;} .sheet {", 0), 0u);
  EXPECT_TRUE(doc->SupportsTextOnly());
  // An empty list of sheets is a valid workbook with empty output; a workbook without the list at
  // all is an error, as BadWorkbooksFailWithTheirMessages checks.
  auto empty = Load(SheetTestParts("", {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}));
  EXPECT_EQ(empty->GetPartCount(), 0);
  EXPECT_EQ(empty->GetHTML(), u"");
  EXPECT_EQ(empty->GetText(THtTextCallback()), u"");
  // Registered for the file type and found by content.
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"XLSX");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TXLSXDocument::ClassInfo());
  TBytesStream s;
  const TBytes bytes = SheetTestPackage(parts);
  s.WriteBuffer(bytes.data(), Integer(bytes.size()));
  // Writing leaves the position at the end of the stream, so it is set back before the converter
  // reads.
  s.SetPosition(0);
  EXPECT_NE(ToUTF8(c->StreamtoText(&s, THtPasswordEvent(), THtTextCallback())).find("v\n\nv"), std::string::npos);
}

TEST_F(XLSXTest, ReferencesAndDigits) {
  // Letters count in base 26 without a zero: AA is 26 + 1 - 1 = 26. Positions too far out are
  // clamped to the last row and column, and anything before the first gives -1: missing letters,
  // row 0 or a negative row. The smallest 32-bit number is among them because subtracting 1 from
  // it would overflow.
  struct TRef {
    const char16_t* Ref;
    Integer Col, Row;
  } refs[] = {{u"A1", 0, 0}, {u"Z26", 25, 25}, {u"AA3", 26, 2}, {u"XFD1048576", 16383, 1048575},
              {u"ZZZZ99999999", 16383, 1048575}, {u"12", -1, 11}, {u"A-2147483648", 0, -1}, {u"B0", 1, -1}};
  for (const TRef& r : refs) {
    EXPECT_EQ(TXLSXDocument::ColumnFromRef(r.Ref), r.Col) << ToUTF8(r.Ref);
    EXPECT_EQ(TXLSXDocument::RowFromRef(r.Ref), r.Row) << ToUTF8(r.Ref);
  }
  // A missing row number is an error, whereas missing letters merely give column -1.
  EXPECT_THROW(TXLSXDocument::RowFromRef(u"B"), EConvertError);
  // Empty text passes as digits, so a caller that needs a number has to test for emptiness itself.
  EXPECT_TRUE(TXLSXDocument::IsDigits(u""));
  EXPECT_TRUE(TXLSXDocument::IsDigits(u"0123"));
  EXPECT_FALSE(TXLSXDocument::IsDigits(u"-1"));
}

// A worksheet's drawing lands in the overlays of its anchor cells, only when
// images are read.
TEST_F(XLSXTest, DrawingsInAnchorCells) {
  // A PNG signature followed by filler is enough, as the picture is embedded byte for byte and not
  // decoded.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::string corner = "<xdr:col>%c</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%r</xdr:row>"
                             "<xdr:rowOff>0</xdr:rowOff>";
  auto at = [&](int Col, int Row) {
    std::string c = corner;
    c.replace(c.find("%c"), 2, std::to_string(Col));
    c.replace(c.find("%r"), 2, std::to_string(Row));
    return c;
  };
  // Both corners are zero-based, with the column before the row.
  auto anchor = [&](int Col, int Row, int ToCol, int ToRow, const std::string& Content) {
    return "<xdr:twoCellAnchor><xdr:from>" + at(Col, Row) + "</xdr:from><xdr:to>" + at(ToCol, ToRow) +
           "</xdr:to>" + Content + "<xdr:clientData/></xdr:twoCellAnchor>";
  };
  // The picture is anchored from B2 to C4 and the text box from D5 to F7.
  const std::string drawing =
      "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
      anchor(1, 1, 2, 3,
             "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"P\"/></xdr:nvPicPr><xdr:blipFill>"
             "<a:blip r:embed=\"rId1\"/></xdr:blipFill></xdr:pic>") +
      anchor(3, 4, 5, 6,
             "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"T\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr>"
             "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"476250\"/></a:xfrm>"
             "<a:prstGeom prst=\"rect\"/></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r><a:t>Boxed words</a:t>"
             "</a:r></a:p></xdr:txBody></xdr:sp>") +
      "</xdr:wsDr>";
  // The id rId1 occurs twice with different meanings: in the sheet it names the drawing, in the
  // drawing the image. Each part's ids are looked up in its own relationships, and the targets are
  // relative to that part's folder.
  const auto parts = SheetTestParts(
      "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>top</t></is></c></row></sheetData>"
      "<drawing r:id=\"rId1\"/>",
      {{"xl/worksheets/_rels/sheet1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
       {"xl/drawings/drawing1.xml", drawing},
       {"xl/drawings/_rels/drawing1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../media/image1.png\"/></Relationships>"},
       {"xl/media/image1.png", png}});
  auto doc = Load(parts);
  TExcelSheet* sheet = doc->GetSheet(0);
  // The sheet data holds only A1, so the rows and cells at the anchors exist because the drawing
  // made them. These checks guard the indexing below.
  ASSERT_GE(sheet->FRows.size(), 5u);
  ASSERT_GE(sheet->FRows[1].FCells.size(), 2u);
  ASSERT_GE(sheet->FRows[4].FCells.size(), 4u);
  // FindOverlay takes the row first, the reverse of the anchor helper above: the box placed at
  // column 3, row 4 is looked up as 4, 3.
  const TExcelOverlay* pic = sheet->FindOverlay(1, 1, sheet->FRows[1].FCells[1]);
  const TExcelOverlay* box = sheet->FindOverlay(4, 3, sheet->FRows[4].FCells[3]);
  ASSERT_TRUE(pic && box);
  EXPECT_EQ(ToUTF8(pic->FHTML),
            "<img style=\"width:100%; max-height:100%\" src=\"data:image/png;base64," +
                ToUTF8(BytesToBase64(TBytes(png.begin(), png.end()))) + "\">");
  // The end cell counts as covered even though its offsets are 0: columns 1 to 2 make 2, rows 1 to
  // 3 make 3.
  EXPECT_EQ(pic->FCols, 2);
  EXPECT_EQ(pic->FRows, 3);
  EXPECT_NE(ToUTF8(box->FHTML).find("Boxed words"), std::string::npos);
  EXPECT_EQ(box->FCols, 3);
  EXPECT_EQ(box->FRows, 3);
  const std::string html = ToUTF8(doc->GetPart(0)->GetHTML());
  EXPECT_NE(html.find("data:image/png;base64"), std::string::npos);
  EXPECT_NE(html.find("Boxed words"), std::string::npos);

  // Without images, and in text-only mode, the drawing is not read.
  for (const bool textOnly : {false, true}) {
    auto plain = Load(parts, [&](TXLSXDocument& d) {
      if (textOnly)
        d.SetTextOnly(true);
      else
        d.SetImagesEnabled(false);
    });
    // Both the overlay list and the flags on the cells must be untouched, as a flag without its
    // overlay would point to nothing.
    EXPECT_TRUE(plain->GetSheet(0)->FOverlays.empty()) << textOnly;
    for (const TExcelRow& row : plain->GetSheet(0)->FRows)
      for (const TExcelCell& c : row.FCells) EXPECT_FALSE(c.FOverlaid) << textOnly;
  }
}

// A renderer that only reports the length of the chart source it was given, which is enough to
// show that it was called and that its result reached the cell.
String XLSXChartEcho(const String& Source) { return u"<svg>" + IntToStr(Integer(Source.size())) + u"</svg>"; }

// Charts of a drawing are drawn by the installed renderer into their anchor
// cells; an unreadable chart part leaves its cell empty.
TEST_F(XLSXTest, ChartsInAnchorCells) {
  // Makes an anchor in the first row, two columns wide and three rows high, whose frame refers to
  // a chart by relationship id.
  auto anchor = [](int Col, const std::string& RelId) {
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + std::to_string(Col) +
           "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to>"
           "<xdr:col>" + std::to_string(Col + 1) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row>"
           "<xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"" +
           RelId + "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
  };
  // The readable chart goes to B1, the unreadable one to E1.
  const std::string drawing = "<xdr:wsDr>" + anchor(1, "rId1") + anchor(4, "rId2") + "</xdr:wsDr>";
  const std::string chart = "<c:chartSpace><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef><c:numCache>"
                            "<c:pt idx=\"0\"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:pieChart>"
                            "</c:plotArea></c:chart></c:chartSpace>";
  // Removes the 12 characters of the value element, leaving a data point without a value.
  std::string broken = chart;
  broken.replace(broken.find("<c:v>3</c:v>"), 12, "");
  const auto parts = SheetTestParts(
      "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>top</t></is></c></row></sheetData>"
      "<drawing r:id=\"rId1\"/>",
      {{"xl/worksheets/_rels/sheet1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../drawings/drawing1.xml\"/></Relationships>"},
       {"xl/drawings/drawing1.xml", drawing},
       {"xl/drawings/_rels/drawing1.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"../charts/chart1.xml\"/>"
        "<Relationship Id=\"rId2\" Target=\"../charts/chart2.xml\"/></Relationships>"},
       {"xl/charts/chart1.xml", chart},
       {"xl/charts/chart2.xml", broken}});
  // The renderer is global to the process. Charts are drawn while the document loads, so it can be
  // taken away again right after Load, before later tests could meet it.
  SetOOChartRenderer(XLSXChartEcho);
  auto doc = Load(parts);
  SetOOChartRenderer(nullptr);
  const TExcelSheet* sheet = doc->GetSheet(0);
  ASSERT_GE(sheet->FRows[0].FCells.size(), 2u);
  const TExcelOverlay* chart1 = sheet->FindOverlay(0, 1);
  ASSERT_TRUE(chart1);
  EXPECT_EQ(ToUTF8(chart1->FHTML).rfind("<svg>", 0), 0u) << ToUTF8(chart1->FHTML);
  // The failed chart leaves no overlay at all, not an empty one, and the rest of the sheet is
  // still written.
  EXPECT_EQ(sheet->FindOverlay(0, 4), nullptr);
  EXPECT_NE(ToUTF8(doc->GetPart(0)->GetHTML()).find("top"), std::string::npos);
}

}  // namespace

namespace {

// Converts Package in a child process; its exit status (3: the converter's
// error, 0: converted) and its peak resident memory in MB.
std::pair<int, long> ConvertInChild(const TBytes& Package) {
  // The peak memory of a process never goes down again, so measured in the test process itself it
  // would include whatever earlier tests had used.
  const pid_t pid = fork();
  if (pid == 0) {
    // Stays at 4 for exceptions other than the converter's own, which keeps a crash in the code
    // apart from a refused document.
    int status = 4;
    try {
      TXLSXDocument d;
      d.LoadFromBytes(Package);
      (void)d.GetStyledHTML();
      status = 0;
    } catch (const EHtOfficeException&) {
      status = 3;
    } catch (...) {
    }
    // Ends the child at once. A normal return would carry on with the remaining tests in a second
    // process, and exit would run the handlers and flush the buffers inherited from the parent.
    _exit(status);
  }
  int status = 0;
  struct rusage usage {};
  // Collects the usage of this one child, not the sum over all children so far.
  wait4(pid, &status, 0, &usage);
  // A child killed by a signal has no exit status and is reported as -1. Linux gives the peak in
  // kilobytes, hence the division.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss / 1024};
}

}  // namespace

// A few kilobytes of package whose cells stretch over the whole width of the
// sheet: rows of 16,384 columns each, or a table of millions of empty cells.
// The sheet holds only the cells given and writes the stretches between them
// as spanning cells and rows: each converts well within 256 MB.
TEST_F(XLSXTest, StretchedWorkbooksConvertWithinTheMemoryBudget) {
  // With BothEnds each row has a cell in A and one in XFD, so 1,200 rows hold 2,400 cells but span
  // 19.7 million positions. Without it only A1 and the last row's XFD cell exist, and the rows
  // between are empty.
  auto stretched = [](int Rows, bool BothEnds) {
    std::string data = "<sheetData>";
    for (int r = 1; r <= Rows; ++r) {
      const std::string n = std::to_string(r);
      data += "<row r=\"" + n + "\">";
      if (BothEnds || r == 1) data += "<c r=\"A" + n + "\"><v>1</v></c>";
      if (BothEnds || r == Rows) data += "<c r=\"XFD" + n + "\"><v>2</v></c>";
      data += "</row>";
    }
    return SheetTestPackage(SheetTestParts(data + "</sheetData>"));
  };
  const struct {
    const char* Name;
    TBytes Package;
  } cases[] = {
      {"1,200 rows across the width", stretched(1200, true)},
      {"20,000 rows across the width", stretched(20000, true)},
      {"two far corners", stretched(1000, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Confirms that the input really is small, so that the memory measured comes from the
    // conversion and not from the package.
    EXPECT_LT(c.Package.size(), 200000u);
    const auto [status, peakMB] = ConvertInChild(c.Package);
    EXPECT_EQ(status, 0);
    EXPECT_LT(peakMB, 256);
  }
}

// As LibreOffice saves a workbook: General as a workbook code on every cell,
// text cells under it and under "@", solid fills with a white background colour.
TEST_F(XLSXTest, TextStaysTextAndFillsAndAlignmentAsShown) {
  // Three cell styles are used below by index: 0 is General under the workbook's own code 164, 1
  // is the built-in text format 49, and 2 is General with the solid fill.
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"General\"/></numFmts>"
      "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font></fonts>"
      "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"solid\">"
      "<fgColor rgb=\"FFFFFF00\"/><bgColor rgb=\"FFFFFFFF\"/></patternFill></fill></fills>"
      "<cellStyleXfs><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\"/></cellStyleXfs><cellXfs>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" xfId=\"0\" applyNumberFormat=\"true\"/>"
      "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" xfId=\"0\" applyNumberFormat=\"true\"/>"
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"1\" xfId=\"0\" applyFill=\"true\"/></cellXfs></styleSheet>";
  // Each of these could be taken for a number or a percentage; as shared strings they must come
  // through unchanged.
  const std::string sst = "<sst><si><t>0.14.1-1</t></si><si><t>0.1%</t></si><si><t>1.50</t></si></sst>";
  const std::string data =
      "<sheetData><row r=\"1\"><c r=\"A1\" s=\"0\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" s=\"0\" t=\"s\"><v>2</v></c><c r=\"D1\" s=\"0\"><v>0.5</v></c><c r=\"E1\" s=\"2\"><v>44562</v></c>"
      "<c r=\"F1\" s=\"0\" t=\"b\"><v>0</v></c></row></sheetData>";
  auto doc = Load(SheetTestParts(data, {{"xl/styles.xml", styles}, {"xl/sharedStrings.xml", sst}}));
  const auto& cells = doc->GetSheet(0)->FRows[0].FCells;
  // 44562 would also be a valid date serial, but under General it stays a number, and the
  // boolean's 0 shows as a word.
  const char16_t* const texts[] = {u"0.14.1-1", u"0.1%", u"1.50", u"0.5", u"44562", u"FALSE"};
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(cells[i].FText, texts[i]) << i;
  // The class number is the cell's style index, and xr is added for the number only: A1 and D1
  // share style 0 but align differently.
  const std::string html = ToUTF8(doc->GetHTML());
  // Text aligns left (no xr), numbers right.
  EXPECT_NE(html.find("<td class=\"x0\">0.14.1-1</td><td class=\"x1\">0.1%</td><td class=\"x0\">1.50</td>"
                      "<td class=\"x0 xr\">0.5</td>"),
            std::string::npos)
      << html;
  const std::string css = ToUTF8(doc->GetCSS());
  // A solid fill is painted in its foreground colour, here yellow without the leading alpha byte;
  // taking the background colour would turn the cell white.
  EXPECT_NE(css.find(".sheettable .x2{background-color:#ffff00;"), std::string::npos) << css;
  // Cells in the workbook's first font, in points.
  EXPECT_EQ(css.rfind(".sheettable{font-family:'Arial';font-size:10pt;} ", 0), 0u) << css;
}
