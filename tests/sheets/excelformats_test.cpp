// Excel number formats: the built-in table through the binary cell rule, the
// renderers' edge cases, locales, and the texts LibreOffice shows for the same
// workbook (tests/fixtures/sheets/formats.csv, made by tools/gen/sheets_fixtures.py).
#include "rtl/floattext.h"
#include "rtl/sysutils.h"
#include "sheets/excelformats.h"
#include "sheetstest.h"

namespace {

class ExcelFormatsTest : public SheetsTest {};

struct TBuiltinCase {
  Integer Id;
  Double Value;
  bool Lower;
  const char16_t* Text;
  TExcelCellKind Kind;
};

TEST_F(ExcelFormatsTest, BuiltinFormatsThroughTheCellRule) {
  const TBuiltinCase cases[] = {
      {20, 0.5, false, u"12:00", ekTime},
      {18, 0.75, true, u"6:00 pm", ekTime},
      {18, 0.75, false, u"6:00 PM", ekTime},
      {9, 0.25, false, u"25%", ekNumber},
      {3, 1234567, false, u"1,234,567", ekNumber},
      {37, -1234, false, u"(1,234)", ekNumber},
      {37, 1234, false, u"1,234_)", ekNumber},
      // The colour of the negative section is not printed.
      {38, -1234, false, u"(1,234)", ekNumber},
      {40, -2.5, true, u"(2.50)", ekNumber},
      // Minutes before seconds, not the month.
      {45, 0.5, false, u"00:00", ekTime},
      {45, 0.5 + 83.0 / 86400, false, u"01:23", ekTime},
      {46, 1.5, false, u"36:00:00", ekTime},
      {47, 0.5 + 1.5 / 86400, false, u"00:01.5", ekTime},
      {59, 5, false, u"t5", ekNumber},
      {14, 44562, false, u"1/1/2022", ekDate},
      {22, 44562.75, false, u"1/1/2022 18:00", ekDateTime},
      {15, 44562, false, u"1-Jan-22", ekDate},
      {11, 1234.5, false, u"1.23E+03", ekNumber},
      {44, 1234.5, false, u"_($* 1,234.50_)", ekNumber},
      // The era tag is dropped, the year of the era is the plain year.
      {27, 44562, false, u"2022/1/1", ekDate},
      // No code: the plain rendering with the id's kind.
      {49, 3.14159, false, u"3.14", ekText},
      {80, 2, false, u"2", ekText},
  };
  for (const TBuiltinCase& c : cases) {
    TExcelCell cell;
    ExcelFormatCellValue(cell, c.Value, true, c.Id, c.Lower, ekNumber, ExcelDefaultFormatSettings());
    EXPECT_EQ(cell.FText, c.Text) << c.Id << " " << c.Value;
    EXPECT_EQ(cell.FKind, c.Kind) << c.Id;
  }
  TExcelCell pct;
  EXPECT_EQ(ExcelFormatCellValue(pct, 0.25, true, 9, false, ekNumber, ExcelDefaultFormatSettings()), u"0%");
  EXPECT_EQ(pct.FValue, 25);
  TExcelCell plain;
  EXPECT_EQ(ExcelFormatCellValue(plain, 3.14159, false, 2, false, ekText, ExcelDefaultFormatSettings()), u"");
  EXPECT_EQ(plain.FText, u"3.14");
  EXPECT_EQ(plain.FKind, ekText);
}

struct TCodeCase {
  const char16_t* Code;
  Double Value;
  const char16_t* Text;
};

TEST_F(ExcelFormatsTest, PlainNumberAgreesWithTheGeneralRenderer) {
  TFormatSettings de;
  ASSERT_TRUE(ExcelLocaleSettings(u"de-DE", de));
  const Double values[] = {0,     12,     -12.5,   0.125,   -0.375,     51.125,  1e12 + 0.5, 123456789.875,
                           0.005, -0.004, 0.0025,  1.0 / 3, 9999999.995, -0.5,    1e13,       -0.125,
                           0.01,  2.675,  1e-300,  -1e15};
  for (const TFormatSettings* fs : {&ExcelDefaultFormatSettings(), static_cast<const TFormatSettings*>(&de)})
    for (Double v : values) EXPECT_EQ(ExcelPlainNumber(v, *fs), FormatFloat(u"0.##", v, *fs)) << v;
}

TEST_F(ExcelFormatsTest, RenderersOnWorkbookCodes) {
  const TCodeCase cases[] = {
      {u"[Red]0.00;[Color10]\\(0.00\\)", -3.5, u"(3.50)"},
      {u"[$\u20AC-407] #,##0.00", 1234.5, u"\u20AC 1,234.50"},
      {u"[$-409]0.0", 2.25, u"2.3"},
      {u";;", 5, u"5"},
      {u"General", 0.1, u"0.1"},
      {u"0.00\"kg\"", 3, u"3.00kg"},
      {u"yyyy-mm-dd hh:mm", 44562.5, u"2022-01-01 12:00"},
      {u"[hh]:mm", 2.25, u"54:00"},
      {u"[mm]:ss", 0.5, u"720:00"},
      {u"[s]", 1.0 / 24, u"3600"},
      {u"dddd d mmmm yyyy", 44562, u"Saturday 1 January 2022"},
      {u"aaa d e g", 44562, u"Sat 1 2022 "},
      {u"0.0 \"days\"", 2, u"2.0 days"},
      {u"[h]:mm", -1.5, u"-36:00"},
      {u"h \"h\" m \"m\"", 0.5 + 5.0 / 1440, u"12 h 5 m"},
      {u"d.m.yy", -1.25, u"28.12.99"},
      {u"yyyy", 3000000, u"3000000"},
  };
  for (const TCodeCase& c : cases) {
    const String code = c.Code;
    const String text = IsExcelDateCode(code) ? ExcelFormatDate(c.Value, code, ExcelDefaultFormatSettings())
                                              : ExcelFormatNumber(c.Value, code, ExcelDefaultFormatSettings());
    EXPECT_EQ(text, c.Text) << ToUTF8(code);
  }
  EXPECT_THROW(ExcelFormatNumber(1, String(225, u'0'), ExcelDefaultFormatSettings()), EConvertError);
}

TEST_F(ExcelFormatsTest, LocaleSettingsOfTheConversion) {
  TFormatSettings de;
  ASSERT_TRUE(ExcelLocaleSettings(u"de-DE", de));
  EXPECT_FALSE(ExcelLocaleSettings(u"xx-YY", de = TFormatSettings()));
  ASSERT_TRUE(ExcelLocaleSettings(u"de-DE", de));
  EXPECT_EQ(ExcelFormatNumber(1234.5, u"#,##0.00", de), u"1.234,50");
  EXPECT_EQ(ExcelFormatDate(44562, BuiltinFormat(14, de), de), u"01.01.2022");
  EXPECT_EQ(ExcelFormatDate(44562, u"mmmm", de), u"Januar");
  const std::string sheet =
      "<sheetData><row r=\"1\"><c r=\"A1\"><v>0.1234567</v></c><c r=\"B1\" s=\"1\"><v>1234.5</v></c>"
      "<c r=\"C1\" s=\"2\"><v>44562</v></c></row></sheetData>";
  const std::string styles =
      "<styleSheet><cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\"/>"
      "<xf numFmtId=\"4\" applyNumberFormat=\"1\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
  auto parts = SheetTestParts(sheet, {{"xl/styles.xml", styles}});
  auto us = Load(parts);
  auto german = Load(parts, [](TXLSXDocument& d) { ExcelLocaleSettings(u"de-DE", d.CellSettings); });
  const std::vector<TExcelCell>& u = us->GetSheet(0)->FRows[0].FCells;
  const std::vector<TExcelCell>& g = german->GetSheet(0)->FRows[0].FCells;
  EXPECT_EQ(u[0].FText, u"0.12346");
  EXPECT_EQ(g[0].FText, u"0,12346");
  EXPECT_EQ(u[1].FText, u"1,234.50");
  EXPECT_EQ(g[1].FText, u"1.234,50");
  // No applyNumberFormat at all still applies the format.
  EXPECT_EQ(u[2].FText, u"1/1/2022");
  EXPECT_EQ(g[2].FText, u"01.01.2022");
}

// Where our texts and LibreOffice's differ on purpose: format codes are
// lower-cased before rendering ("e+", "am"), "_x" spacing is dropped where
// LibreOffice writes a blank, and a tenth of a second before 1899-12-30 is cut
// where LibreOffice rounds it.
enum TFormatDeviation : uint8_t { fdNone, fdLetterCase, fdNoSpacing, fdTenth };

TEST_F(ExcelFormatsTest, TextsMatchLibreOfficeAsShown) {
  const std::vector<std::vector<std::string>> lo = ReadSheetCSV("tests/fixtures/sheets/formats.csv");
  auto doc = LoadFile("tests/fixtures/sheets/formats.xlsx");
  TExcelSheet* sheet = doc->GetSheet(0);
  const std::map<size_t, TFormatDeviation> deviations = {
      {6, fdLetterCase}, {11, fdLetterCase}, {12, fdLetterCase}, {16, fdNoSpacing}, {17, fdNoSpacing}, {19, fdTenth}};
  ASSERT_EQ(lo.size(), sheet->FRows.size());
  for (size_t r = 0; r < lo.size(); ++r) {
    ASSERT_EQ(lo[r].size(), sheet->FRows[r].FCells.size()) << r;
    for (size_t c = 0; c < lo[r].size(); ++c) {
      std::string ours = ToUTF8(sheet->FRows[r].FCells[c].FText), theirs = lo[r][c];
      const auto d = deviations.find(c);
      if (r > 0 && d != deviations.end()) {
        if (d->second == fdLetterCase) theirs = ToUTF8(LowerCase(UTF8ToString(theirs)));
        if (d->second == fdNoSpacing && !theirs.empty() && theirs.back() == ' ') theirs.pop_back();
        if (d->second == fdTenth && r == 4) theirs = "22:22.0";
      }
      EXPECT_EQ(ours, theirs) << "row " << r + 1 << " column " << c + 1;
    }
  }
}

}  // namespace
