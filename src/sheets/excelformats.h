// Excel number formats: the built-in format table, the number and date renderers
// that turn a cell value and a format code into the text a sheet shows, and the
// locale settings those renderings use (each conversion carries its own).
#pragma once

#include <vector>

#include "rtl/formatsettings.h"
#include "sheets/excelsheet.h"

struct TExcelFormatRec {
  Integer FId;
  const Char* FCode;
  TExcelCellKind FKind;
};

// United States English: "." and ",", "/" and ":", M/d/yyyy, AM/PM, English names.
const TFormatSettings& ExcelDefaultFormatSettings();
// Settings by a locale name ("en-US", "en-GB", "de-DE", "fr-FR"); false when the
// name is not one of them.
bool ExcelLocaleSettings(StringView Name, TFormatSettings& Settings);

// The built-in code of a format id (id 14 is the locale's short date); empty for
// ids without one and above 70.
String BuiltinFormat(Integer Id, const TFormatSettings& Settings);
// The table's kind for ids 0 to 70, ekText above.
TExcelCellKind BuiltinFormatKind(Integer Id);
// Whether a code renders as a date: it holds "y", "d" or "m" anywhere.
bool IsExcelDateCode(StringView Code);

// The number renderer for one section: the value's minus sign goes in front.
// Colour, condition and locale tags in brackets are not written; a currency tag
// writes its symbol. Codes over 224 characters raise EConvertError.
String ExcelFormatNumber(Double Value, StringView Code, const TFormatSettings& Settings);
// The date renderer for a date-time serial (days since 1899-12-30). "m" right
// after an hour or right before seconds is minutes; [h], [m] and [s] are elapsed
// hours, minutes and seconds; digits after "ss." are fractions of a second.
String ExcelFormatDate(Double Value, StringView Code, const TFormatSettings& Settings);

// The General rendering of a value as spreadsheets show it: whole numbers below
// 2^53 exactly, others to 15 significant digits, very large and very small ones
// in scientific notation ("1E+020", "9.9E-10").
String ExcelGeneral(Double Value, const TFormatSettings& Settings);
// A code's sections, split at the ";" outside quotes, escapes and brackets.
std::vector<String> ExcelCodeSections(StringView Code);
// A text cell through a code: its fourth section, or a single section with "@";
// other codes show the text as it stands.
String ExcelFormatText(const String& Text, StringView Code);

// The "0.##" rendering of a value.
String ExcelPlainNumber(Double Value, const TFormatSettings& Settings);
// A built-in format id resolved once for the many values that use it: its code
// (empty when none), the table's kind, and how the renderers take the code.
struct TExcelNumberFormat {
  String FCode;
  TExcelCellKind FKind = ekText;
  bool FPercent = false;  // the value is shown times 100
  bool FDate = false;     // the date renderer writes it
};
// LowerCode lower-cases the code.
TExcelNumberFormat ExcelBuiltinNumberFormat(Integer FormatId, bool LowerCode, const TFormatSettings& Settings);
// The cell's text, kind and value of Value under Format; without a code the
// value keeps the "0.##" rendering.
void ExcelApplyNumberFormat(TExcelCell& Cell, Double Value, const TExcelNumberFormat& Format,
                            const TFormatSettings& Settings);
// The text of a binary cell value through its format id: with HasXF false the
// value keeps the "0.##" rendering and the kind Kind. LowerCode lower-cases the
// code first. Returns the code used (empty when none).
String ExcelFormatCellValue(TExcelCell& Cell, Double Value, bool HasXF, Integer FormatId, bool LowerCode,
                            TExcelCellKind Kind, const TFormatSettings& Settings);

// A format code applied to a value: the section its conditions or its sign
// choose, then the date renderer or the number renderer (digit placeholders,
// grouping and scaling commas, percent, scientific and engineering exponents,
// fractions, literal text as written); an empty code or "General" gives
// ExcelGeneral.
String ExcelFormatCode(Double Value, StringView Code, const TFormatSettings& Settings);

// The number a 32-bit RK value holds: a 30-bit integer or the high bits of a
// double, either divided by 100 when bit 0 is set.
Double ExcelRKValue(Cardinal RK);
// "#DIV/0!" and the other error texts of a cell error code; empty for others.
String ExcelErrorText(Byte Code);
