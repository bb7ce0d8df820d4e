#include "sheets/excelworkbook.h"

#include "core/faststring.h"
#include "sheets/excelformats.h"

TExcelWorkbook::TExcelWorkbook(THtOfficeDocument* Owner)
    : CellSettings(ExcelDefaultFormatSettings()), FOwner(Owner) {}

TExcelWorkbook::~TExcelWorkbook() = default;

void TExcelWorkbook::StartWorkbook() {
  FSheets.Clear();
  FCurrentSheet = nullptr;
  FCellStyles.clear();
  FCellsLeft = MaxCells;
}

TExcelSheet* TExcelWorkbook::AddSheet() {
  if (FCurrentSheet) FCellsLeft -= FCurrentSheet->FCellsUsed;
  auto* sheet = new TExcelSheet(FOwner);
  FSheets.Add(sheet);
  FCurrentSheet = sheet;
  sheet->FMaxCells = FCellsLeft;
  return sheet;
}

void TExcelWorkbook::FinishWorkbook() {
  for (Integer i = 0; i < SheetCount(); ++i) {
    GetSheet(i)->FIndex = i;
    GetSheet(i)->FMaxCells = MaxCells;
  }
}

String TExcelWorkbook::WorkbookHTML() const { return SheetsHTML(FSheets, MaxCells); }

String TExcelWorkbook::WorkbookStyledHTML() const { return SheetsHTML(FSheets, MaxCells, WorkbookCSS()); }

String TExcelWorkbook::WorkbookText(const THtTextCallback& OnText) const {
  TFastString s(131072);
  for (Integer i = 0; i < SheetCount(); ++i) s.Add(GetSheet(i)->GetText(OnText)).Add(u"\r\n");
  return s.AsString();
}

String TExcelWorkbook::WorkbookCSS() const { return ExcelWorkbookCSS(FCellStyles); }
