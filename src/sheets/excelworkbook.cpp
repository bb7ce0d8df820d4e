/*
 * Carries a workbook's cell and memory budgets from sheet to sheet, then joins the sheets' HTML or
 * text. StartWorkbook must run first, as the remaining budgets are zero until it copies the
 * limits. AddSheet charges the previous sheet before opening the next, and FinishWorkbook charges
 * the last.
 */
#include "sheets/excelworkbook.h"

#include "core/faststring.h"
#include "sheets/excelformats.h"

TExcelWorkbook::TExcelWorkbook(THtOfficeDocument* Owner)
    : CellSettings(ExcelDefaultFormatSettings()), FOwner(Owner) {}

TExcelWorkbook::~TExcelWorkbook() = default;

void TExcelWorkbook::StartWorkbook() {
  FSheets.Clear();
  // Otherwise the next AddSheet would charge a sheet of the earlier parse to the new budgets.
  FCurrentSheet = nullptr;
  FCellStyles.clear();
  FDefaultFont = TExcelFont();
  FCellsLeft = MaxCells;
  FBytesLeft = MaxMemory;
}

void TExcelWorkbook::CloseSheet() {
  if (!FCurrentSheet) return;
  FBytesLeft -= FCurrentSheet->FBytesUsed;
  FCellsLeft -= FCurrentSheet->UsedCells();
  // Using the budget up exactly passes: with MaxCells 100, sheets of 60 and 40 cells leave 0, but
  // 60 and 41 leave -1 and throw.
  if (FCellsLeft < 0) throw EHtOfficeException(u"Sheet holds more than %d cells", {MaxCells});
}

TExcelSheet* TExcelWorkbook::AddSheet() {
  CloseSheet();
  auto* sheet = new TExcelSheet(FOwner);
  FSheets.Add(sheet);
  FCurrentSheet = sheet;
  sheet->FMaxBytes = FBytesLeft;
  sheet->FMaxOutput = MaxOutput;
  return sheet;
}

void TExcelWorkbook::FinishWorkbook() {
  CloseSheet();
  // The last sheet is counted once.
  FCurrentSheet = nullptr;
  for (Integer i = 0; i < SheetCount(); ++i) GetSheet(i)->FIndex = i;
}

String TExcelWorkbook::WorkbookHTML() const { return SheetsHTML(FSheets, MaxOutput); }

String TExcelWorkbook::WorkbookStyledHTML() const { return SheetsHTML(FSheets, MaxOutput, WorkbookCSS()); }

String TExcelWorkbook::WorkbookText(const THtTextCallback& OnText) const {
  TFastString s(131072);
  // A blank line after each sheet.
  for (Integer i = 0; i < SheetCount(); ++i) s.Add(GetSheet(i)->GetText(OnText)).AddChar(u'\n');
  return s.AsString();
}

String TExcelWorkbook::WorkbookCSS() const { return ExcelWorkbookCSS(FCellStyles, FDefaultFont); }
