// One cell-style model for every spreadsheet reader: font, fill, borders,
// alignment, number format and protection of a cell format, with its colours
// resolved. The XLS reader fills it from XF, FONT, FORMAT and XFEXT records, the
// XLSX and XLSB readers from the styles part; one writer turns it into CSS, so a
// workbook saved in either format gets the same style sheet.
#pragma once

#include <vector>

#include "rtl/types.h"

struct TCSSStyleSet;

// Line styles in the numbering of the binary formats (BIFF and BIFF12); the
// SpreadsheetML names map onto it.
enum TExcelLine : uint8_t {
  elNone,
  elThin,
  elMedium,
  elDashed,
  elDotted,
  elThick,
  elDouble,
  elHair,
  elMediumDashed,
  elDashDot,
  elMediumDashDot,
  elDashDotDot,
  elMediumDashDotDot,
  elSlantDashDot
};

enum TExcelHAlign : uint8_t {
  ehGeneral,
  ehLeft,
  ehCenter,
  ehRight,
  ehFill,
  ehJustify,
  ehCenterAcross,
  ehDistributed
};

enum TExcelVAlign : uint8_t { evTop, evCenter, evBottom, evJustify, evDistributed };

enum TExcelUnderline : uint8_t { euNone, euSingle, euDouble };

enum TExcelScript : uint8_t { esNone, esSuper, esSub };

enum TExcelSide : uint8_t { esLeft, esRight, esTop, esBottom };

// Colours are opaque ARGB; 0 is the automatic colour (black text and lines, no
// fill), which every format can name.
struct TExcelFont {
  String FName;
  Double FSize = 0;  // points; 0 when the format names none
  Cardinal FColor = 0;
  bool FBold = false;
  bool FItalic = false;
  bool FStrike = false;
  bool FShadow = false;
  TExcelUnderline FUnderline = euNone;
  TExcelScript FScript = esNone;
};

struct TExcelBorderLine {
  TExcelLine FLine = elNone;
  Cardinal FColor = 0;
};

struct TExcelCellStyle {
  TExcelFont FFont;
  // Fill pattern in the binary numbering: 0 none, 1 solid, 2 to 18 the shaded
  // and hatched patterns. The pattern colour is the colour of a solid fill.
  Byte FPattern = 0;
  Cardinal FPatternColor = 0;
  Cardinal FBackColor = 0;
  TExcelBorderLine FBorders[4];  // by TExcelSide
  TExcelHAlign FHAlign = ehGeneral;
  TExcelVAlign FVAlign = evBottom;
  bool FWrap = false;
  Integer FIndent = 0;  // levels
  Integer FNumFmtId = 0;
  String FNumFmtCode;  // the code of FNumFmtId: built-in or the workbook's own
  bool FLocked = true;
  bool FFormulaHidden = false;
};

// SpreadsheetML names to the model's values; unknown names give the first member.
TExcelLine ExcelLineByName(StringView Name);
Byte ExcelPatternByName(StringView Name);
// The pattern's SpreadsheetML name, "none" for numbers it does not have.
const char16_t* ExcelPatternName(Byte Pattern);
const char16_t* ExcelLineName(TExcelLine Line);
TExcelHAlign ExcelHAlignByName(StringView Name);
TExcelVAlign ExcelVAlignByName(StringView Name);

// The colour a fill paints: a solid fill its pattern colour, a shaded pattern the
// blend of both colours by its share of pattern pixels; 0 for none.
Cardinal ExcelFillColor(const TExcelCellStyle& Style);

// The declarations of a font. Complete writes the plain values too (normal
// weight and style, no decoration), as a text run inside a styled cell needs.
void ExcelFontToCSS(const TExcelFont& Font, TCSSStyleSet& Set, bool Complete = false);
// The declarations of a cell format: alignment, borders, fill and font.
void ExcelCellStyleToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set);
void ExcelAlignmentToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set);
void ExcelBordersToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set);
void ExcelFillToCSS(const TExcelCellStyle& Style, TCSSStyleSet& Set);
// A workbook's style sheet: the fixed rules of the sheet layout, cells in the
// workbook's default font (11 pt when it names no size), then
// ".sheettable .x{i}" for every format.
String ExcelWorkbookCSS(const std::vector<TExcelCellStyle>& Styles, const TExcelFont& DefaultFont);
