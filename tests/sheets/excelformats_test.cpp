// Excel number formats: the built-in table through the binary cell rule, the
// renderers' edge cases, locales, and the texts LibreOffice shows for the same
// workbook (tests/fixtures/sheets/formats.csv, made by tools/gen/sheets_fixtures.py).
#include <limits>
#include <utility>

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
      {37, 1234, false, u"1,234 ", ekNumber},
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
      {44, 1234.5, false, u" $1,234.50 ", ekNumber},
      // The era tag is dropped, the year of the era is the plain year.
      {27, 44562, false, u"2022/1/1", ekDate},
      // No code: General, and a number's kind.
      {49, 3.14159, false, u"3.14159", ekNumber},
      {80, 2, false, u"2", ekNumber},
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
  EXPECT_EQ(plain.FText, u"3.14159");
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
      {u";;", 5, u""},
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
    const String text = ExcelFormatCode(c.Value, code, ExcelDefaultFormatSettings());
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
  EXPECT_EQ(u[0].FText, u"0.1234567");
  EXPECT_EQ(g[0].FText, u"0,1234567");
  EXPECT_EQ(u[1].FText, u"1,234.50");
  EXPECT_EQ(g[1].FText, u"1.234,50");
  // No applyNumberFormat at all still applies the format.
  EXPECT_EQ(u[2].FText, u"1/1/2022");
  EXPECT_EQ(g[2].FText, u"01.01.2022");
}

TEST_F(ExcelFormatsTest, TextsMatchLibreOfficeAsShown) {
  const std::vector<std::vector<std::string>> lo = ReadSheetCSV("tests/fixtures/sheets/formats.csv");
  auto doc = LoadFile("tests/fixtures/sheets/formats.xlsx");
  TExcelSheet* sheet = doc->GetSheet(0);
  ASSERT_EQ(lo.size(), sheet->FRows.size());
  for (size_t r = 0; r < lo.size(); ++r) {
    ASSERT_EQ(lo[r].size(), sheet->FRows[r].FCells.size()) << r;
    for (size_t c = 0; c < lo[r].size(); ++c) {
      const std::string ours = ToUTF8(sheet->FRows[r].FCells[c].FText), theirs = lo[r][c];
      EXPECT_EQ(ours, theirs) << "row " << r + 1 << " column " << c + 1;
    }
  }
}

}  // namespace

namespace {

// Codes as workbooks carry them, with the text LibreOffice shows for the value.
TEST_F(ExcelFormatsTest, CodesShowWhatLibreOfficeShows) {
  const TCodeCase cases[] = {
      // literal text keeps its case
      {u"\"Total:\"0.00", 3, u"Total:3.00"},
      {u"0.00E+00", 1234.5, u"1.23E+03"},
      {u"h:mm AM/PM", 0.75, u"6:00 PM"},
      {u"0.0 \\m", 2, u"2.0 m"},
      // fractions of so many digits, whole numbers with blanks
      {u"# ?/?", 1234.5678, u"1234 4/7"},
      {u"# ?\?/??", 1234.5678, u"1234 46/81"},
      {u"?/8", 0.3, u"2/8"},
      {u"# ?/?", 5, u"5    "},
      {u"# #/#", 0.25, u"1/4"},
      // thousands scaling by trailing commas
      {u"0.0,,\"M\"", 1234567, u"1.2M"},
      {u"#,##0,", 1234567, u"1,235"},
      // engineering exponents
      {u"##0.0E+0", 1234.5678, u"1.2E+3"},
      {u"##0.0E+0", 12345.678, u"12.3E+3"},
      // a percent sign escaped or quoted does not scale
      {u"0\\%", 5, u"5%"},
      {u"0\"%\"", 5, u"5%"},
      {u"0%", 0.05, u"5%"},
      // conditions choose the section
      {u"[>=1000]#,##0,\"K\";0", 25000, u"25K"},
      {u"[>=1000]#,##0,\"K\";0", 12, u"12"},
      {u"[Red][<0]0.00;0.00", -1.5, u"1.50"},
      {u"[<1]0.00%;0.00", -1.5, u"-150.00%"},
      // the literal T, hours or seconds alone
      {u"yyyy-mm-ddThh:mm:ss", 44562.75, u"2022-01-01T18:00:00"},
      {u"hh", 0.75, u"18"},
      {u"ss", 0.5 + 7.0 / 86400, u"07"},
      // elapsed seconds round, a clock's are cut
      {u"[h]:mm:ss", 1234.5678, u"29629:37:38"},
      {u"h:mm:ss", 1234.5678, u"13:37:37"},
      {u"mm:ss.0", -0.000321, u"59:32.3"},
      // General, inside a code too
      {u"General", 1234.5678, u"1234.5678"},
      {u"\"x\"General", -2.5, u"-x2.5"},
      {u"General", 1e20, u"1E+020"},
      // text sections
      {u"0;-0;;@", 0, u""},
      {u"m/d/yy;@", -1.5, u"12/28/99"},
      {u"@", 12, u"12"},
      // optional decimals leave no point
      {u"#,##0.##", 3, u"3"},
      {u"000-00-0000", 123456789, u"123-45-6789"},
  };
  for (const TCodeCase& c : cases)
    EXPECT_EQ(ExcelFormatCode(c.Value, c.Code, ExcelDefaultFormatSettings()), c.Text) << ToUTF8(c.Code);
  EXPECT_EQ(ExcelFormatText(u"abc", u"0;-0;0;\"T:\"@"), u"T:abc");
  EXPECT_EQ(ExcelFormatText(u"abc", u"0.00"), u"abc");
  EXPECT_EQ(ExcelGeneral(0.1 + 0.2, ExcelDefaultFormatSettings()), u"0.3");
  EXPECT_EQ(ExcelGeneral(9.9e-10, ExcelDefaultFormatSettings()), u"9.9E-10");
  EXPECT_EQ(ExcelGeneral(123456789012345678.0, ExcelDefaultFormatSettings()), u"1.23456789012346E+017");
  // A NaN read from a damaged number record picks no section of a two-section code.
  const Double nan = std::numeric_limits<Double>::quiet_NaN();
  for (StringView code : {u"0;(0)", u"0.00;-0.00;0", u"[>1]0;0"})
    EXPECT_EQ(ExcelFormatCode(nan, code, ExcelDefaultFormatSettings()), ExcelGeneral(nan, ExcelDefaultFormatSettings()))
        << ToUTF8(String(code));
  // Fractions whose numerator would pass 10^15 (a large number over a fixed or a
  // nine-digit denominator) show General (LibreOffice: General or "#FMT"); past
  // 2^63 the numerator was garbage.
  const std::pair<StringView, Double> large[] = {{u"?/1000000000", 1e7}, {u"????????\?/?????????", 1e7 + 0.123456789},
                                                 {u"????????\?/?????????", 1e12 + 0.123456789}};
  for (const auto& [code, value] : large)
    EXPECT_EQ(ExcelFormatCode(value, code, ExcelDefaultFormatSettings()), ExcelGeneral(value, ExcelDefaultFormatSettings()))
        << ToUTF8(String(code));
}

}  // namespace
