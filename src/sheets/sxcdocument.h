// The StarOffice and OpenDocument spreadsheet reader: the first table of the
// package's content as one HTML table with row numbers, column widths, row
// heights, repeated and merged cells. No formatting is converted.
#pragma once

#include <memory>
#include <vector>

#include "convert/oodocument.h"
#include "sheets/excelsheet.h"

class TSXCConverter : public TOODocument {
  VM_CLASS(TSXCConverter, TOODocument)
 public:
  TSXCConverter();
  ~TSXCConverter() override;

  // Cells the table may hold; past it the conversion fails.
  Int64 MaxCells = kExcelDefaultCellBudget;

  String GetHTML() override;
  void Parse() override;
  Integer GetPartCount() override { return 1; }
  // The table is the document's one part: the document serves it itself.
  TOfficeObject* GetPart(Integer Index) override;

  // The cell, growing the rows and the row's cells (new cells have XF 0).
  TExcelCell& GetCell(Integer Row, Integer Col);
  bool IsColHidden(Integer Col) const;
  bool IsColEmpty(Integer Col) const;
  bool IsRowEmpty(Integer Row) const;
  const std::vector<TExcelCol>& Cols() const { return FCols; }
  const std::vector<TExcelRow>& Rows() const { return FRows; }

 private:
  std::unique_ptr<THtXMLNode> FStylesPart;
  THtXMLNode* FBody = nullptr;
  THtXMLNode* FAutoStyles = nullptr;
  std::vector<TExcelCol> FCols;
  std::vector<TExcelRow> FRows;
  Int64 FCellsUsed = 0;

  void Spend(Int64 Count);
  // The first child of the automatic style named Name, nil when there is none.
  THtXMLNode* StyleProperties(const String& Name);
  void ReadRow(THtXMLNode* Row, Integer Index);
};

using TSXCConverterInt = THtOfficeConverter<TSXCConverter>;
