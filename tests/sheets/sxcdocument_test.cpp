// The StarOffice and OpenDocument spreadsheet reader: a 1.0-layout package made
// by tools/gen/sheets_fixtures.py, and LibreOffice's OpenDocument copy of the
// three-sheet workbook against its csv.
#include "draw/docconverter.h"
#include "sheets/sxcdocument.h"
#include "sheetstest.h"

namespace {

class SXCTest : public SheetsTest {
 protected:
  static std::unique_ptr<TSXCConverter> LoadSXC(const std::string& Path) {
    auto d = std::make_unique<TSXCConverter>();
    d->LoadFromFile(UTF8ToString(Path));
    return d;
  }
  // Body goes straight into office:body of the one part, content.xml. The prefixes are not
  // declared, so these tests rely on the reader taking element names as they are written. Limits
  // cannot be set here, since the converter is made and loaded in one go.
  static std::unique_ptr<TSXCConverter> LoadContent(const std::string& Body) {
    auto d = std::make_unique<TSXCConverter>();
    d->LoadFromBytes(SheetTestPackage({{"content.xml", "<office:document-content><office:body>" + Body +
                                                           "</office:body></office:document-content>"}}));
    return d;
  }
};

// The table goes through the sheet writer of every workbook: row numbers first,
// column widths, row heights, spans.
TEST_F(SXCTest, FirstTableWithRepeatsSpansAndInchLengths) {
  auto doc = LoadSXC("tests/fixtures/sheets/tables.sxc");
  const std::string html = ToUTF8(doc->GetHTML());
  // The start of a row number cell; each expected row below begins with it, followed by the number
  // counted from 1.
  const std::string number = "<td style=\"font-size: 10px; color: gray\">";
  // The pieces are searched one by one, so their order is not checked. The merged "m & n" covers
  // two columns of rows 2 and 3, which is why row 3 goes from its number straight to d in the
  // third column.
  for (const std::string& piece : std::vector<std::string>
       {std::string("<div class=\"part sheet\"><table class=\"sheettable\""), std::string(" border=\"1\" bordercolor=\"#eee\">"),
        std::string("<colgroup><col width=\"50\"/><col width=\"86\"/><col width=\"86\"/><col width=\"86\"/>"
                    "<col width=\"120\"/></colgroup><tr style=\"height:24px\">\r\n") +
            number + "1</td><td class=\"x0\">x</td><td class=\"x0\">x</td><td class=\"x0\">x</td><td class=\"x0 xp\">x</td>",
        number + "2</td><td class=\"x0 x65535 xp\" rowspan=\"2\" colspan=\"2\">m &amp; n</td><td class=\"x0 xp\">c</td>",
        number + "3</td><td class=\"x0 xp\">d</td><td class=\"x0\"></td></tr>"})
    EXPECT_NE(html.find(piece), std::string::npos) << piece << "\n" << html;
  EXPECT_EQ(ToUTF8(doc->GetStyledHTML()), "<style>" + ToUTF8(doc->GetCSS()) + "</style>" + html);
  // The table is the document's one part.
  ASSERT_EQ(doc->GetPartCount(), 1);
  // Cuts the wrapper off the whole HTML: <div class="part sheet"> has 24 characters and </div> has
  // 6, which makes the 30 taken from the length.
  EXPECT_EQ(ToUTF8(doc->GetPart(0)->GetHTML()), html.substr(24, html.size() - 30));
}

TEST_F(SXCTest, OpenDocumentCopyMatchesLibreOffice) {
  auto doc = LoadSXC("tests/fixtures/sheets/workbook.ods");
  const auto lo = ReadSheetCSV("tests/fixtures/sheets/workbook-1.csv");
  // The document may have more rows than the csv, but not fewer, since the loop indexes Rows by
  // the csv's row numbers.
  ASSERT_GE(doc->Rows().size(), lo.size());
  for (size_t r = 0; r < lo.size(); ++r)
    for (size_t c = 0; c < lo[r].size(); ++c)
      EXPECT_EQ(ToUTF8(doc->Rows()[r].FCells[c].FText), lo[r][c]) << r << " " << c;
  // Index 4 is the fifth row of the sheet; its first cell is merged over two columns and two rows.
  EXPECT_EQ(doc->Rows()[4].FCells[0].FColSpan, 2);
  EXPECT_EQ(doc->Rows()[4].FCells[0].FRowSpan, 2);
  // Lengths other than "inch" keep the default width; empty repeated cells make no columns.
  const std::string html = ToUTF8(doc->GetHTML());
  // After the 50 for the row numbers come four columns, each with the default 120.
  EXPECT_NE(html.find("<colgroup><col width=\"50\"/><col width=\"120\"/><col width=\"120\"/><col width=\"120\"/>"
                      "<col width=\"120\"/></colgroup>"),
            std::string::npos);
  // The bound on the size would fail if long runs of repeated empty cells were written out one by
  // one.
  EXPECT_LT(html.size(), 5000u);
  EXPECT_NE(html.find(">r6c4</td>"), std::string::npos);
}

TEST_F(SXCTest, BadAndMissingTables) {
  auto none = LoadContent("<office:spreadsheet/>");
  // Without a table the document still gives a sheet table, with the row number column and no
  // rows.
  EXPECT_NE(ToUTF8(none->GetHTML()).find("<colgroup><col width=\"50\"/></colgroup></table>"), std::string::npos);
  // A repeat count that is not a number makes loading fail with the conversion error; it is not
  // read as 1.
  EXPECT_THROW(LoadContent("<table:table><table:table-row><table:table-cell table:number-columns-repeated=\"many\"/>"
                           "</table:table-row></table:table>"),
               EConvertError);
  // Repeats and spans stay within the largest sheet and the cell budget.
  auto wide = LoadContent("<table:table><table:table-column table:number-columns-repeated=\"2000000000\"/>"
                          "<table:table-row><table:table-cell table:number-columns-repeated=\"2000000000\" "
                          "table:number-rows-spanned=\"3\"><text:p>v</text:p></table:table-cell></table:table-row>"
                          "</table:table>");
  EXPECT_EQ(wide->Cols().size(), size_t(kExcelMaxCols));
  auto budget = std::make_unique<TSXCConverter>();
  // The limits must be set before loading, so this case builds its converter itself instead of
  // using LoadContent. The 5000 repeats of a cell with text exceed the 1000 cells allowed and must
  // throw.
  budget->MaxCells = 1000;
  budget->MaxMemory = 100000;
  EXPECT_THROW(budget->LoadFromBytes(SheetTestPackage(
                   {{"content.xml", "<office:document-content><office:body><table:table><table:table-row>"
                                    "<table:table-cell table:number-columns-repeated=\"5000\"><text:p>v</text:p></table:table-cell></table:table-row>"
                                    "</table:table></office:body></office:document-content>"}})),
               EHtOfficeException);
  IPtr<IHtDocumentConverter> c = THtDocumentConverter::GetConverter(u"SXC");
  // Stops the test when no converter is found, as the next line calls through the pointer.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetDocumentClass(), &TSXCConverter::ClassInfo());
}

}  // namespace
