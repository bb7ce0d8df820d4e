// What every spreadsheet document is besides its file format: the workbook's
// sheets, its cell formats in the one cell-style model, the locale of its cell
// texts and its cell budget, and the outputs written from them (the sheets'
// HTML and text, the style sheet). The XLS, XLSX/XLSB and SXC documents fill it
// while they parse and answer their document operations from it.
#pragma once

#include <vector>

#include "core/lists.h"
#include "rtl/formatsettings.h"
#include "sheets/cellstyle.h"
#include "sheets/excelsheet.h"

class TExcelWorkbook {
 public:
  explicit TExcelWorkbook(THtOfficeDocument* Owner);
  virtual ~TExcelWorkbook();
  TExcelWorkbook(const TExcelWorkbook&) = delete;
  TExcelWorkbook& operator=(const TExcelWorkbook&) = delete;

  // The locale the cell texts are written in (United States English unless the
  // caller sets another before loading).
  TFormatSettings CellSettings;
  // Cells with a value or a format the whole workbook may hold, the memory its
  // sheets may take and the characters of its HTML; past any of them the
  // conversion fails with EHtOfficeException.
  Int64 MaxCells = kExcelDefaultCellBudget;
  Int64 MaxMemory = kExcelDefaultMemoryBudget;
  Int64 MaxOutput = kExcelDefaultOutputBudget;

  Integer SheetCount() const { return FSheets.Count(); }
  TExcelSheet* GetSheet(Integer Index) const { return static_cast<TExcelSheet*>(FSheets.Items(Index)); }
  TExcelSheet* CurrentSheet() const { return FCurrentSheet; }
  // The cell formats by XF index (empty in text-only mode).
  const std::vector<TExcelCellStyle>& CellStyles() const { return FCellStyles; }

  // The sheets' HTML, each in its part block; raises EHtOfficeException past
  // the cell budget.
  String WorkbookHTML() const;
  // The same after the style block of WorkbookCSS.
  String WorkbookStyledHTML() const;
  // Each sheet's text followed by CR LF; OnText is called after each row.
  String WorkbookText(const THtTextCallback& OnText) const;
  String WorkbookCSS() const;

 protected:
  THtObjectList FSheets{true};
  TExcelSheet* FCurrentSheet = nullptr;
  std::vector<TExcelCellStyle> FCellStyles;
  // The font of cells without a format of their own: the workbook's first font.
  TExcelFont FDefaultFont;

  // Forgets the sheets and formats of an earlier parse; the budget starts anew.
  void StartWorkbook();
  // A new current sheet, bounded by what the sheets before it left of the
  // budgets.
  TExcelSheet* AddSheet();
  // After the last sheet: each sheet's index, and the budgets checked.
  void FinishWorkbook();

 private:
  THtOfficeDocument* FOwner;
  Int64 FCellsLeft = 0;
  Int64 FBytesLeft = 0;
  // Counts the current sheet's cells and memory against what is left.
  void CloseSheet();
};
